#!/bin/sh
# The manifests of contrib/kubernetes, checked offline by
# tests/kubernetes/check.mjs with the packages pinned in
# tests/kubernetes/package-lock.json, installed once into BUILD_DIR.
# Without node and npm, or the npm registry, it is skipped (status 77).
# Usage: kubernetes_test.sh SOURCE_DIR BUILD_DIR
set -eu
source=$1
check=$2/kubernetes-check
skip() {
    printf 'kubernetes_test.sh: Skipped\n%s\n[  SKIPPED ] Kubernetes.TheManifestsValidateOffline\n' "$1"
    exit 77
}
command -v node >/dev/null && command -v npm >/dev/null || skip "node and npm are not installed"
if ! cmp -s "$source/tests/kubernetes/package-lock.json" "$check/package-lock.json" 2>/dev/null; then
    rm -rf "$check" && mkdir -p "$check"
    cp "$source/tests/kubernetes/package.json" "$source/tests/kubernetes/package-lock.json" "$check/"
    (cd "$check" && npm ci --ignore-scripts --no-audit --no-fund >/dev/null 2>&1) ||
        { rm -f "$check/package-lock.json"; skip "npm could not install tests/kubernetes/package-lock.json's packages"; }
fi
cp "$source/tests/kubernetes/check.mjs" "$check/"
node "$check/check.mjs" "$source/contrib/kubernetes/chatbot.yaml"
