#!/usr/bin/env bash
# Installs what is missing and builds everything into DIR (default build/),
# configured with the cmake options given after it; the targets named after
# "--" instead of everything.
#   tools/build.sh [DIR [CMAKE_OPTION ...] [-- TARGET ...]]
# KOVANY_SETUP_DONE=1 skips the installing (set by a script that has run
# tools/setup.sh itself).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
options=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  options+=("$1")
  shift
done
targets=()
if [ $# -gt 0 ]; then
  shift
  targets=(--target "$@")
fi
[ -n "${KOVANY_SETUP_DONE:-}" ] || tools/setup.sh
# Ninja for a new build folder; an existing one keeps the generator it has.
generator=()
[ -f "$dir/CMakeCache.txt" ] || generator=(-G Ninja)
cmake -S . -B "$dir" "${generator[@]}" "${options[@]}" >/dev/null
cmake --build "$dir" "${targets[@]}"
