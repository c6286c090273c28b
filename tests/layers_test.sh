#!/bin/sh
# No include runs up: every file of a layer includes only headers of its
# own layer and of the layers below it.  The layers, from the top; the
# persona file's reader lies under the personas, beside the engine it reads
# into; the CP932 tables, the PC-9801's sequences and the texts told to
# people lie at the bottom.
# Usage: layers_test.sh SOURCE_DIR
set -eu
cd "$1"
layers="programs personas persona_file engine console dos terminal host pc9801:cp932:messages"

rank() {  # the place of a folder among the layers, from the top, or nothing
    n=0
    for layer in $layers; do
        n=$((n + 1))
        case ":$layer:" in *":$1:"*) echo "$n"; return ;; esac
    done
}

bad=0
for layer in $(echo "$layers" | tr ':' ' '); do
    mine=$(rank "$layer")
    for file in "$layer"/*.cpp "$layer"/*.hpp "$layer"/*/*.cpp "$layer"/*/*.hpp; do
        [ -f "$file" ] || continue
        for header in $(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file"); do
            folder=${header%%/*}
            theirs=$(rank "$folder")
            if [ -z "$theirs" ] || [ "$theirs" -lt "$mine" ]; then
                echo "$file includes $header, from above its layer"
                bad=1
            fi
        done
    done
done
[ "$bad" = 0 ] && echo "every include runs down or stays in its layer"
exit "$bad"
