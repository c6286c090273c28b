#!/bin/sh
# The English and the Japanese texts say the same things: every manual page
# and its twin under man/ja/ name the same options, environment variables,
# signals, codesets and numbers (the exit statuses and the limits among
# them), and README.md and README.ja.md give the same commands, the same
# pictures, the same number of sections and of table rows.  The comparison
# is shown to fail on a page with one option more.  Every Japanese page
# renders in ja_JP.UTF-8 with no warning from man but the two that groff
# gives for Japanese text, which it cannot break or adjust.
# Usage: twins_test.sh SOURCE_DIR
set -eu
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# What a page states that a translation keeps as it is, one a line: the
# macros and the names of sections (which the text may refer to) apart.
facts() {
    grep -v '^\.\(SH\|SS\|TH\|\\"\)' "$1" | sed 's/^\.[A-Za-z]* *//; s/\\-/-/g; s/\\f[BIRP]//g' > "$work/text"
    {
        grep -oE -- '--[a-z][a-z-]*' "$work/text" || true
        grep -oE '\b[A-Z][A-Z0-9_]+\b' "$work/text" | grep -vxF -f "$work/headings" || true
        grep -oE '[0-9]+(\.[0-9]+)?' "$work/text" || true
    } | sort -u
}

# Whether two pages state the same; what differs is told.
same() {
    { grep -h '^\.S[HS]' "$1" "$2" | grep -oE '[A-Z][A-Z0-9_]+'; echo NONE; } > "$work/headings"
    facts "$1" > "$work/one"
    facts "$2" > "$work/two"
    if ! cmp -s "$work/one" "$work/two"; then
        echo "$1 and $2 differ (< only in the first, > only in the second):"
        diff "$work/one" "$work/two" | grep '^[<>]' || true
        return 1
    fi
}

for page in "$source"/man/*.[56]; do
    twin="$source/man/ja/$(basename "$page")"
    [ -f "$twin" ] || { echo "$page has no Japanese twin"; failed=1; continue; }
    same "$page" "$twin" || failed=1
    report=$(LANG=ja_JP.UTF-8 MANWIDTH=80 man -l "$twin" 2>&1 >/dev/null |
             grep -v "warning.*\(can't break line\|cannot adjust line\)" || true)
    [ -z "$report" ] || { echo "man -l $twin: $report"; failed=1; }
    LANG=ja_JP.UTF-8 MANWIDTH=80 man -l "$twin" 2>/dev/null | grep -q "説明" || { echo "man -l $twin shows no 説明"; failed=1; }
done
for twin in "$source"/man/ja/*.[56]; do
    [ -f "$source/man/$(basename "$twin")" ] || { echo "$twin has no English twin"; failed=1; }
done

# The comparison itself: an option added to one page only is found.
{ cat "$source/man/chatbot.6"; printf '.TP\n.B \\-\\-louder\nLouder.\n'; } > "$work/more.6"
if same "$work/more.6" "$source/man/ja/chatbot.6" > "$work/said"; then
    echo "an option added to the English page only went unnoticed"; failed=1
fi
grep -q -- '--louder' "$work/said" || { echo "the added option is not named: $(cat "$work/said")"; failed=1; }

# The READMEs: the commands of their shell blocks (comments apart), the
# pictures, the sections and the table rows.
readme_facts() {
    awk '/^```sh/ { block = 1; next } /^```/ { block = 0 } block { sub(/ +#.*/, ""); if (length) print "command: " $0 }' "$1"
    grep -oE '!\[[^]]*\]\([^)]+\)' "$1" | sed 's/.*(/picture: /; s/)$//'
    echo "sections: $(grep -c '^##' "$1")"
    echo "table rows: $(grep -c '^|' "$1")"
}
readme_facts "$source/README.md" > "$work/en"
readme_facts "$source/README.ja.md" > "$work/ja"
if ! cmp -s "$work/en" "$work/ja"; then
    echo "README.md and README.ja.md differ (< English, > Japanese):"
    diff "$work/en" "$work/ja" | grep '^[<>]' || true
    failed=1
fi
grep -q 'README.ja.md' "$source/README.md" || { echo "README.md does not link README.ja.md"; failed=1; }
grep -q 'README.md' "$source/README.ja.md" || { echo "README.ja.md does not link README.md"; failed=1; }

[ "$failed" = 0 ] && echo "the English and Japanese texts agree"
exit "$failed"
