#!/bin/sh
# Builds the Debian package with `make package`, lists it, checks it with
# lintian where lintian is installed, unpacks it into a scratch folder and
# holds a conversation with the unpacked chatbot, and with chatterbot and
# the example persona.
# Usage: package_test.sh SOURCE_DIR
set -eu
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
make -s -C "$source" package BUILD="$work/build" >/dev/null
deb=$(ls "$work"/build-package/*.deb)
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort | tr '\n' ' ')
want=$(awk '!/^#/ && NF { print "./usr/games/" $1; print "./usr/share/man/man6/" $1 ".6.gz"
                          print "./usr/share/man/ja/man6/" $1 ".6.gz" }' "$source/programs/list"
       for f in changelog.gz copyright examples/mike.persona examples/mike.ja.persona; do echo "./usr/share/doc/chatterbots/$f"; done
       echo ./usr/share/man/man5/chatterbot-persona.5.gz; echo ./usr/share/man/ja/man5/chatterbot-persona.5.gz
       echo ./usr/share/vim/vimfiles/ftdetect/chatterbot-persona.vim; echo ./usr/share/vim/vimfiles/syntax/chatterbot-persona.vim)
want=$(echo "$want" | sort | tr '\n' ' ')
[ "$files" = "$want" ] || { echo "package holds: $files"; exit 1; }
dpkg-deb -f "$deb" Section | grep -qx games || { echo "section is not games"; exit 1; }
dpkg-deb -f "$deb" Depends | grep -q libc6 || { echo "no shared-library dependencies"; exit 1; }
dpkg-deb -f "$deb" Maintainer | grep -q . || { echo "no maintainer"; exit 1; }
if command -v lintian >/dev/null 2>&1; then
    report=$(lintian "$deb" 2>/dev/null | grep -E '^(E|W):' || true)
    [ -z "$report" ] || { echo "lintian: $report"; exit 1; }
else
    echo "lintian is not installed: the package is not checked with it"
fi
dpkg-deb -x "$deb" "$work/root"
gzip -t "$work/root/usr/share/man/man6/chatbot.6.gz"
gzip -t "$work/root/usr/share/man/ja/man6/chatbot.6.gz"
case $(LANG=ja_JP.UTF-8 "$work/root/usr/games/chatterbot" --help) in
"使い方: "*|"usage: "*) ;; *) echo "packaged chatterbot --help says nothing"; exit 1 ;; esac
out=$(printf 'たろう\nすき\nq\ny\n' | LC_ALL=C.UTF-8 "$work/root/usr/games/chatbot" || true)
case "$out" in
*"ふーんたろうっていうのか。"*"(^^)/") echo "packaged chatbot talks: $deb" ;;
*) echo "packaged chatbot said: $out"; exit 1 ;;
esac
out=$(printf 'たろう\nごはん\n' | LC_ALL=C.UTF-8 "$work/root/usr/games/chatterbot" "$work/root/usr/share/doc/chatterbots/examples/mike.persona" || true)
case "$out" in
*"たろう……ふーん。"*) echo "packaged chatterbot talks with the example" ;;
*) echo "packaged chatterbot said: $out"; exit 1 ;;
esac
