#!/bin/sh
# Every manual page is clean man(7): groff reports nothing, and man shows
# it; the example persona file of chatterbot-persona(5) passes the check.
# Usage: manpage_test.sh MAN_DIR CHATTERBOT
set -eu
for page in "$1"/*.[56]; do
    report=$(groff -man -ww -z "$page" 2>&1)
    if [ -n "$report" ]; then
        echo "$page: $report"
        exit 1
    fi
    if command -v man >/dev/null 2>&1; then
        MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "DESCRIPTION" || { echo "man -l $page shows nothing"; exit 1; }
    fi
done
example=$(mktemp)
trap 'rm -f "$example"' EXIT
sed -n '/^\.SH EXAMPLE/,/^\.EE/p' "$1/chatterbot-persona.5" | sed '1,/^\.EX/d; /^\.EE/d; s/\\e/\\/g; s/\\-/-/g' > "$example"
[ -s "$example" ] || { echo "chatterbot-persona.5 has no example"; exit 1; }
"$2" --check "$example" || { echo "the example of chatterbot-persona.5 does not pass the check"; exit 1; }
echo "manual pages clean"
