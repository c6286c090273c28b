#!/bin/sh
# Installs into a scratch prefix as `make install` does and checks that
# exactly the three programs, stripped, their four manual pages and the example persona arrive, and
# that the installed programs talk.
# Usage: install_test.sh BUILD_DIR
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" --strip >/dev/null
found=$(cd "$prefix" && find . -type f | sort | tr '\n' ' ')
want="./bin/babybot ./bin/chatbot ./bin/chatterbot ./share/doc/chatterbots/examples/mike.persona ./share/man/man5/chatterbot-persona.5 ./share/man/man6/babybot.6 ./share/man/man6/chatbot.6 ./share/man/man6/chatterbot.6 "
if [ "$found" != "$want" ]; then
    echo "installed: $found"
    echo "expected:  $want"
    exit 1
fi
for program in chatbot babybot chatterbot; do
    case $(file -b "$prefix/bin/$program") in
    *", stripped"*) ;;
    *) echo "$program is installed with its symbols: $(file -b "$prefix/bin/$program")"; exit 1 ;;
    esac
done
out=$(printf 'たろう\nくそ\nq\ny\n' | LC_ALL=C.UTF-8 "$prefix/bin/chatbot" || true)
case "$out" in
*"下品な言葉遣いは止め賜え。"*"(^^)/") echo "installed chatbot talks" ;;
*) echo "installed chatbot said: $out"; exit 1 ;;
esac
out=$(printf 'たろう\nぽにちゃん\n' | LC_ALL=C.UTF-8 "$prefix/bin/babybot" || true)
case "$out" in
*"は～い！"*) echo "installed babybot talks" ;;
*) echo "installed babybot said: $out"; exit 1 ;;
esac
"$prefix/bin/chatterbot" --dump baby > "$prefix/baby.persona"
out=$(printf 'たろう\nぽにちゃん\n' | LC_ALL=C.UTF-8 "$prefix/bin/chatterbot" "$prefix/baby.persona" || true)
case "$out" in
*"は～い！"*) echo "installed chatterbot talks" ;;
*) echo "installed chatterbot said: $out"; exit 1 ;;
esac
