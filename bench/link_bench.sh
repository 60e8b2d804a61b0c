#!/bin/bash
# The link benchmark (see bench/link_bench.py) in a private network
# namespace, whose loopback it shapes and cuts (needs root, as the tests do;
# tc from iproute2, nft from nftables).
# Usage: bench/link_bench.sh [--quick] [width height]
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
if [ -z "${LINK_BENCH_IN_NETNS:-}" ]; then exec env LINK_BENCH_IN_NETNS=1 unshare -n "$0" "$@"; fi
ip link set lo up
# A bucket smaller than lo's usual 64 KiB segments would hold them for ever.
ip link set lo mtu 1500
exec python3 "$HERE/link_bench.py" "$@"
