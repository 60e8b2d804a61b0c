#!/usr/bin/env bash
# Installs what building, running and testing need (tools/setup.sh test),
# builds everything and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -n "${KOVANY_SETUP_DONE:-}" ] || tools/setup.sh test
KOVANY_SETUP_DONE=1 tools/build.sh build -DBUILD_TESTING=ON
cd build
ctest --output-on-failure -j "$(nproc)" --timeout 600
