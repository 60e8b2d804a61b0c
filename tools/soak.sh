#!/usr/bin/env bash
# The long soak: CALLS calls in a row (default 200) between two copies of the
# phone, placed with command 1003, answered with "answer yes", hung up by each
# side in turn, each carrying voice and video; then the descriptors, threads
# and memory of each copy after the last call against after the tenth.
#   tools/soak.sh [CALLS]
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh
export KOVANY_SOAK_CALLS=${1:-200}
# In a network namespace of its own: the copies use the call's fixed ports.
exec tools/in_namespace.sh build/tests/e2e/e2e_soak_test
