#!/bin/sh
# The page in headless Chromium, byte for byte against the native programs,
# and its preview server against bad requests (web/page_test.mjs,
# web/serve_test.mjs): run where Chromium is installed and the page is built
# (make test builds it where Emscripten is), skipped with the reason
# elsewhere.
# Usage: page_test.sh SOURCE_DIR BUILD_DIR SITE_DIR
set -eu
source=$1 build=$2 site=$3
command -v chromium >/dev/null || { echo "chromium is not installed"; exit 77; }
command -v node >/dev/null || { echo "node is not installed"; exit 77; }
[ -f "$site/index.html" ] || { echo "the page is not built in $site (make web; make test builds it where emcc is installed)"; exit 77; }
[ -d "$source/web/node_modules/playwright-core" ] || { echo "the page's packages are not installed (make web)"; exit 77; }
cd "$source"
node web/serve_test.mjs
node web/page_test.mjs "$site" "$build"
