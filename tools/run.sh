#!/usr/bin/env bash
# Builds the phone and runs it, waiting for calls. Without a display it runs
# headless (Qt's offscreen platform); any arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
fi
exec build/app/kovany-phone "$@"
