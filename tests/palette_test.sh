#!/bin/sh
# Runs palette_test.mjs with node, or is skipped (status 77) without it.
command -v node >/dev/null 2>&1 || {
    printf 'palette_test.sh: Skipped\n%s\n[  SKIPPED ] Page.EveryColourCanBeRead\n' "node is not installed (Debian's nodejs)"
    exit 77
}
exec node "$(dirname "$0")/palette_test.mjs" "$1"
