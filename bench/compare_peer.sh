#!/bin/bash
# This phone beside baresip (Debian's package) at equal work, each making a
# call between two copies on this machine (127.0.0.2 and 127.0.0.3) in the
# same run, both painting on one Xvfb; see bench/compare_peer.py for what is
# measured. Installs baresip and vpxenc when they are missing and runs in a
# private network namespace (needs root, as the tests).
#
# Usage: [COMPARE_DISPLAY=:N] bench/compare_peer.sh [seconds per call, default 20]
#        [repetitions, default 3] [this phone's VideoQuality, default: the step(s) nearest baresip's bytes]
# COMPARE_DISPLAY is the X display number the bench's own Xvfb takes (default :95).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
if [ -z "${COMPARE_IN_NETNS:-}" ]; then
    if ! command -v baresip vpxenc >/dev/null || [ ! -e /usr/lib/baresip/modules/avformat.so ] ||
        [ ! -e /usr/lib/baresip/modules/x11.so ]; then
        echo "installing baresip and vpxenc from Debian's packages" >&2
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends baresip-core baresip-ffmpeg \
            baresip-x11 vpx-tools >&2
    fi
    exec env COMPARE_IN_NETNS=1 unshare -n "$0" "$@"
fi
ip link set lo up
# baresip takes the first address of the interface it is told to bind to
ip addr add 127.0.0.2/8 dev lo 2>/dev/null || true
exec python3 "$HERE/compare_peer.py" "$@"
