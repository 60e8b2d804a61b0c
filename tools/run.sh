#!/usr/bin/env bash
# Installs what building and running need (tools/setup.sh run), builds the
# phone alone and runs it, waiting for calls. Without a display it runs
# headless (Qt's offscreen platform), where nobody could answer a message
# box: boxes are then written to stderr and questions answered no. Any
# arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -n "${KOVANY_SETUP_DONE:-}" ] || tools/setup.sh run
KOVANY_SETUP_DONE=1 tools/build.sh build -DBUILD_TESTING=OFF -- kovany-phone kxvc
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
  export KOVANY_MESSAGE_ANSWER="${KOVANY_MESSAGE_ANSWER:-no}"
  echo "kovany-phone: no display; running headless, waiting for calls (Ctrl-C ends it)" >&2
fi
exec build/app/kovany-phone "$@"
