#!/bin/sh
# Every manual page is clean man(7): groff reports nothing, and man shows
# it; the example persona file of chatterbot-persona(5) passes the check
# without a warning, and with a draw_scale of 2.5 (and three idle remarks)
# is warned of the two replies of its three that no draw then picks; the
# Japanese page's own example, a persona in Japanese, passes the check too.
# Usage: manpage_test.sh MAN_DIR CHATTERBOT
set -eu
export LC_ALL=C.UTF-8 LANGUAGE=  # the messages compared are the English ones
for page in "$1"/*.[56]; do
    report=$(groff -t -man -ww -z "$page" 2>&1)
    if [ -n "$report" ]; then
        echo "$page: $report"
        exit 1
    fi
    if command -v man >/dev/null 2>&1; then
        MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "DESCRIPTION" || { echo "man -l $page shows nothing"; exit 1; }
    fi
done
example=$(mktemp)
trap 'rm -f "$example" "$example.small" "$example.ja"' EXIT
sed -n '/^\.SH EXAMPLE/,/^\.EE/p' "$1/chatterbot-persona.5" | sed '1,/^\.EX/d; /^\.EE/d; s/\\e/\\/g; s/\\-/-/g' > "$example"
[ -s "$example" ] || { echo "chatterbot-persona.5 has no example"; exit 1; }
"$2" --check --strict "$example" || { echo "the example of chatterbot-persona.5 does not pass the check"; exit 1; }
sed -n '/^\.SH 例/,/^\.EE/p' "$1/ja/chatterbot-persona.5" | sed '1,/^\.EX/d; /^\.EE/d; s/\\e/\\/g; s/\\-/-/g' > "$example.ja"
grep -q 'こんにちは' "$example.ja" || { echo "the Japanese chatterbot-persona.5 has no Japanese example"; exit 1; }
"$2" --check --strict "$example.ja" || { echo "the example of the Japanese chatterbot-persona.5 does not pass the check"; exit 1; }
sed 's/^draw_scale .*/draw_scale 2.5/' "$example" |
    awk '/^idle_remarks/ { print; in_list = 1; next } in_list && /^    / { if (kept++ < 3) print; next } { in_list = 0; print }' > "$example.small"
awk '/^idle_remarks/ { seen = 1; next } seen && /^    / { n++ } END { exit n != 3 }' "$example.small" ||
    { echo "the example's idle remarks were not cut to three"; exit 1; }
hello=$(grep -n '^rule "hello"' "$example.small" | cut -d: -f1)
want="$example.small:$((hello + 1)):5: warning: this reply is never said: no draw under draw_scale 2.5 picks it; under draw_scale 10.1 it is, with 11 idle remarks, one for each draw (see DRAWS in chatterbot-persona(5))
$example.small:$((hello + 2)):5: warning: this reply is never said: no draw under draw_scale 2.5 picks it; under draw_scale 20.1 it is, with 21 idle remarks, one for each draw (see DRAWS in chatterbot-persona(5))"
said=$("$2" --check "$example.small" 2>&1) || { echo "warnings failed the check: $said"; exit 1; }
[ "$said" = "$want" ] || { echo "under draw_scale 2.5 the example's check said:"; echo "$said"; exit 1; }
echo "manual pages clean"
