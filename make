#!/bin/sh
# `./make TARGET` is `make TARGET` on a machine that may not have make yet:
# make itself (with cmake and g++) is installed first, as tools/ensure-deps
# does for every target, and then make runs.  `./make run` and
# `./make run-baby` have make build the program and then run it here, so
# that nothing but the conversation is seen, a Ctrl-C included (make would
# report the interrupted recipe).
set -eu
cd "$(dirname "$0")"
command -v make >/dev/null 2>&1 || tools/ensure-deps build
case "${1:-}" in
run|run-baby)
    program=chatbot
    [ "$1" = run-baby ] && program=babybot
    shift
    build=build
    for argument in "$@"; do
        case $argument in BUILD=*) build=${argument#BUILD=} ;; esac
    done
    make -s program PROGRAM="$program" "$@"
    status=0
    "$build/$program" || status=$?
    [ "$status" -eq 1 ] && status=0  # both ways out of a conversation
    exit "$status"
    ;;
esac
exec make "$@"
