#!/bin/sh
# Every message the programs can print has a translation in each catalogue
# (po/LANGUAGE.po), which gettext's own tools find sound: the texts marked
# N_ in the sources, as xgettext takes them, are all in it (msgcmp), none
# fuzzy, and msgfmt --check passes.  That each translation holds the same
# numbered arguments is messages_test's.
# Usage: catalogue_test.sh SOURCE_DIR
set -eu
for tool in xgettext msgcmp msgfmt; do
    command -v "$tool" >/dev/null || { echo "gettext ($tool) is not installed"; exit 77; }
done
cd "$1"
pot=$(mktemp)
trap 'rm -f "$pot"' EXIT
find dos host messages persona_file programs terminal -name '*.cpp' -o -name '*.hpp' | sort |
    xargs xgettext --language=C++ --from-code=UTF-8 --keyword= --keyword=N_ --output="$pot"
sed -i "s/charset=CHARSET/charset=UTF-8/" "$pot"
for po in po/*.po; do
    msgcmp "$po" "$pot"
    msgfmt --check --output-file=/dev/null "$po"
    if grep -q '^#, .*fuzzy' "$po"; then echo "$po: a fuzzy translation"; exit 1; fi
done
echo "every message has its translation: $(grep -c '^msgid ' "$pot") texts"
