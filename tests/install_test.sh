#!/bin/sh
# Installs into a scratch prefix as `make install` does and checks that
# exactly the programs of programs/list, stripped, their manual pages, the
# persona file's page and the example persona arrive, and that the
# installed programs talk.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -eu
build=$1
programs=$(awk '!/^#/ && NF { print $1 }' "$2/programs/list")
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" --strip >/dev/null
found=$(cd "$prefix" && find . -type f | sort | tr '\n' ' ')
want=$(for p in $programs; do echo "./bin/$p"; echo "./share/man/man6/$p.6"; done
       echo ./share/doc/chatterbots/examples/mike.persona; echo ./share/man/man5/chatterbot-persona.5
       echo ./share/vim/vimfiles/ftdetect/chatterbot-persona.vim; echo ./share/vim/vimfiles/syntax/chatterbot-persona.vim)
want=$(echo "$want" | sort | tr '\n' ' ')
if [ "$found" != "$want" ]; then
    echo "installed: $found"
    echo "expected:  $want"
    exit 1
fi
for program in $programs; do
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
