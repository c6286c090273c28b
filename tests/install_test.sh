#!/bin/sh
# Installs into a scratch prefix as `make install` does and checks that
# exactly the programs of programs/list, stripped, their manual pages, the
# persona file's page, the Japanese twins of them and the example persona
# arrive, and that the installed programs talk; chatterbot's usage is
# Japanese in a Japanese locale (its messages are compiled in: the locale
# need not be generated) and English in C.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -eu
build=$1
programs=$(awk '!/^#/ && NF { print $1 }' "$2/programs/list")
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" --strip >/dev/null
found=$(cd "$prefix" && find . -type f | sort | tr '\n' ' ')
want=$(for p in $programs; do echo "./bin/$p"; echo "./share/man/man6/$p.6"; echo "./share/man/ja/man6/$p.6"; done
       echo ./share/doc/chatterbots/examples/mike.persona; echo ./share/doc/chatterbots/examples/mike.ja.persona; echo ./share/man/man5/chatterbot-persona.5
       echo ./share/man/ja/man5/chatterbot-persona.5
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
ja=$(LANG=ja_JP.UTF-8 "$prefix/bin/chatterbot" --help)
case "$ja" in "使い方: chatterbot "*"ファイルの形式は chatterbot-persona(5) にある。") ;;
*) echo "chatterbot --help in ja_JP.UTF-8 said: $ja"; exit 1 ;; esac
ja=$(LANG=ja_JP.UTF-8 "$prefix/bin/chatterbot" --at 2>&1 || true)
case "$ja" in "chatterbot: --at には 12:34:56 のような時刻が要ります"*"使い方: "*) ;;
*) echo "chatterbot --at in ja_JP.UTF-8 said: $ja"; exit 1 ;; esac
ja=$(LANG=ja_JP.UTF-8 "$prefix/bin/chatterbot" --louder x 2>&1 || true)
case "$ja" in "chatterbot: 不明なオプション '--louder'"*) ;;
*) echo "chatterbot --louder in ja_JP.UTF-8 said: $ja"; exit 1 ;; esac
echo "installed chatterbot tells its usage in Japanese"
en=$(LANG=C "$prefix/bin/chatterbot" --help)
case "$en" in "usage: chatterbot "*) ;; *) echo "chatterbot --help in C said: $en"; exit 1 ;; esac
