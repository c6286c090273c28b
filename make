#!/bin/sh
# `./make TARGET` is `make TARGET` on a machine that may not have make yet:
# make itself (with cmake and g++) is installed first, as tools/ensure-deps
# does for every target, and then make runs.
set -eu
cd "$(dirname "$0")"
command -v make >/dev/null 2>&1 || tools/ensure-deps build
exec make "$@"
