#!/bin/bash
# A call's CPU and task switches thread by thread (see bench/call_threads.py),
# in a private network namespace (needs root, as the tests do).
# Usage: [THREADS_DISPLAY=:N] bench/call_threads.sh [seconds per call] [repetitions] [VideoQuality]
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
if [ -z "${THREADS_IN_NETNS:-}" ]; then exec env THREADS_IN_NETNS=1 unshare -n "$0" "$@"; fi
ip link set lo up
exec python3 "$HERE/call_threads.py" "$@"
