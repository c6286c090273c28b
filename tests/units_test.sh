#!/bin/sh
# The systemd units as committed: systemd-analyze verifies them, scores the
# service's exposure at 2.0 or below, the socket listens on loopback only,
# and status 1 is a success.
# Usage: units_test.sh UNIT_DIR PROGRAM   (PROGRAM stands in for ExecStart's)
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$1"/chatbot.socket "$1"/chatbot@.service "$work"/
sed -i "s|^ExecStart=.*|ExecStart=$2|" "$work"/chatbot@.service
cd "$work"
said=$(systemd-analyze verify --man=no ./chatbot.socket ./chatbot@.service 2>&1) || true
[ -z "$said" ] || { echo "systemd-analyze verify: $said"; exit 1; }
score=$(systemd-analyze security --offline=true ./chatbot@.service 2>&1 | sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
[ -n "$score" ] || { echo "no exposure score"; exit 1; }
awk -v s="$score" 'BEGIN { exit !(s <= 2.0) }' || { echo "exposure $score is above 2.0"; exit 1; }
grep -qx 'ListenStream=127.0.0.1:7000' chatbot.socket || { echo "the socket does not listen on loopback only"; exit 1; }
grep -qx 'SuccessExitStatus=1' chatbot@.service || { echo "a goodbye would fail the unit"; exit 1; }
echo "units sound; exposure $score"
