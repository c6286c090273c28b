#!/bin/sh
# Both manual pages are clean man(7): groff reports nothing, and man shows them.
# Usage: manpage_test.sh MAN_DIR
set -eu
for page in "$1"/chatbot.6 "$1"/babybot.6; do
    report=$(groff -man -ww -z "$page" 2>&1)
    if [ -n "$report" ]; then
        echo "$page: $report"
        exit 1
    fi
    if command -v man >/dev/null 2>&1; then
        MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "EXIT STATUS" || { echo "man -l $page shows nothing"; exit 1; }
    fi
done
echo "manual pages clean"
