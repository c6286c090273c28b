#!/bin/sh
# Builds the Debian package as `make package` does, lists it, unpacks it into
# a scratch folder and holds one conversation with the unpacked chatbot.
# Usage: package_test.sh SOURCE_DIR
set -eu
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -S "$source" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DCHATTERBOTS_TESTS=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games -DCHATTERBOTS_GZIP_MANPAGES=ON >/dev/null
cmake --build "$work/build" -j 4 >/dev/null
(cd "$work/build" && cpack -G DEB >/dev/null)
deb=$(ls "$work"/build/*.deb)
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort | tr '\n' ' ')
want="./usr/games/babybot ./usr/games/chatbot ./usr/share/man/man6/babybot.6.gz ./usr/share/man/man6/chatbot.6.gz "
[ "$files" = "$want" ] || { echo "package holds: $files"; exit 1; }
dpkg-deb -f "$deb" Section | grep -qx games || { echo "section is not games"; exit 1; }
dpkg-deb -f "$deb" Depends | grep -q libc6 || { echo "no shared-library dependencies"; exit 1; }
dpkg-deb -f "$deb" Maintainer | grep -q . || { echo "no maintainer"; exit 1; }
dpkg-deb -x "$deb" "$work/root"
gzip -t "$work/root/usr/share/man/man6/chatbot.6.gz"
out=$(printf 'たろう\nすき\nq\ny\n' | LC_ALL=C.UTF-8 "$work/root/usr/games/chatbot" || true)
case "$out" in
*"ふーんたろうっていうのか。"*"(^^)/") echo "packaged chatbot talks: $deb" ;;
*) echo "packaged chatbot said: $out"; exit 1 ;;
esac
