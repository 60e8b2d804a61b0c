#!/bin/bash
# Glass to glass at line speeds 0, 2 and 4 (see bench/glass_to_glass.py), in
# a private network namespace (needs root, as the tests do).
# Usage: bench/glass_to_glass.sh [snapshots per speed] [speeds...]
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
if [ -z "${G2G_IN_NETNS:-}" ]; then exec env G2G_IN_NETNS=1 unshare -n "$0" "$@"; fi
ip link set lo up
exec python3 "$HERE/glass_to_glass.py" "$@"
