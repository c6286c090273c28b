#!/bin/sh
# The systemd units as committed: systemd-analyze verifies them, scores each
# service's exposure at 2.0 or below, the sockets listen on loopback only,
# status 1 is a success, and no burst of connections stops a socket.
# Usage: units_test.sh UNIT_DIR PROGRAM   (PROGRAM stands in for /usr/games/chatbot)
set -eu
units=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$1"/*.socket "$1"/*.service "$work"/
sed -i "s|/usr/games/chatbot|$2|" "$work"/*.service
cd "$work"
for socket in chatbot chatbot-telnet; do
    service=$socket@.service
    case $socket in chatbot-telnet) /bin/busybox telnetd --help >/dev/null 2>&1 || { echo "no busybox telnetd (busybox-static): $service not checked"; continue; } ;; esac
    said=$(systemd-analyze verify --man=no "./$socket.socket" "./$service" 2>&1) || true
    [ -z "$said" ] || { echo "systemd-analyze verify $socket: $said"; exit 1; }
    score=$(systemd-analyze security --offline=true "./$service" 2>&1 |
        sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
    [ -n "$score" ] || { echo "no exposure score for $service"; exit 1; }
    awk -v s="$score" 'BEGIN { exit !(s <= 2.0) }' || { echo "$service: exposure $score is above 2.0"; exit 1; }
    grep -q '^ListenStream=127\.0\.0\.1:[0-9]*$' "$socket.socket" || { echo "$socket.socket does not listen on loopback only"; exit 1; }
    grep -qx 'SuccessExitStatus=1' "$service" || { echo "a goodbye would fail $service"; exit 1; }
    grep -qx 'TriggerLimitIntervalSec=0' "$socket.socket" || { echo "a burst of connections would stop $socket.socket"; exit 1; }
    echo "$socket units sound; exposure $score"
done
# The socket as a balancer's backend: with its drop-in, no limit for one
# address, and the limit for all at once kept.
override=$(sed -n '/^\[Socket\]/,$p' "$units/chatbot.socket.d/behind-balancer.conf" | sed 1d | grep -v '^#')
awk -v o="$override" '/^\[Install\]/ { print o } { print }' chatbot.socket > balanced.socket
sed 's/chatbot@/balanced@/' chatbot@.service > balanced@.service
said=$(systemd-analyze verify --man=no ./balanced.socket ./balanced@.service 2>&1) || true
[ -z "$said" ] || { echo "systemd-analyze verify with behind-balancer.conf: $said"; exit 1; }
[ "$(sed -n 's/^MaxConnectionsPerSource=//p' balanced.socket | tail -1)" = 0 ] || { echo "behind-balancer.conf keeps the limit for one address"; exit 1; }
grep -qx 'MaxConnections=32' balanced.socket || { echo "behind-balancer.conf drops the limit of 32"; exit 1; }
echo "the backend's drop-in is sound"
