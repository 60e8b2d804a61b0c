#!/usr/bin/env bash
# Two copies of the phone on this screen call each other: one waits on
# 127.0.0.3, the other calls it from 127.0.0.2, each with its own settings
# folder, both with the "Test pattern" camera. Sound comes from the sound
# card when there is one; otherwise each copy speaks a sentence made with
# espeak-ng (wav:) and writes what it hears beside its settings. The call is
# answered at once; closing either window ends the call: the other copy
# says that the peer hung up and closes when its user has read it. The
# callee's windows go on the left half of the screen, the caller's on the
# right (xdotool), so both calls' pictures are seen at once.
#
# Usage: tools/demo.sh   (builds first when needed; needs a display and
# what tools/setup.sh test installs)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo: no display to show the two copies on (try: xvfb-run -a tools/demo.sh)" >&2
  exit 1
fi
[ -x build/app/kovany-phone ] || tools/build.sh
PHONE=$PWD/build/app/kovany-phone
WORK=$(mktemp -d /tmp/kovany-demo.XXXXXX)

# Real sound devices when the machine has a card for both ways (an ALSA
# playback and a capture device node), else files.
has_pcm() { compgen -G "/dev/snd/pcmC*D*$1" >/dev/null; }
if has_pcm p && has_pcm c; then
  sound_in() { echo ""; }
  sound_out() { echo ""; }
  echo "demo: sound through the sound card" >&2
else
  sound_in() { echo "wav:$WORK/$1-says.wav"; }
  sound_out() { echo "wav:$WORK/$1-heard.wav"; }
  for side in caller callee; do
    espeak-ng -w "$WORK/$side-raw.wav" "Hello from the $side. This is the Kovany video phone demo." 2>/dev/null
    sox "$WORK/$side-raw.wav" -r 8000 -c 1 -b 16 "$WORK/$side-once.wav"
    sox "$WORK/$side-once.wav" "$WORK/$side-says.wav" repeat 40
  done
  echo "demo: no sound card; speech from espeak-ng, what each side hears goes to $WORK/*-heard.wav" >&2
fi

settings() {  # side address
  mkdir -p "$WORK/$1/RezureZezi"
  cat >"$WORK/$1/RezureZezi/qeb.ini" <<INI
[USERINFO]
CAPTUREDRIVER=Test pattern
UseVideo=0
UseAudio=0
VideoQuality=7
RunCount=1
ImageWidth=176
ImageHeight=144
[NETWORKINFO]
InternetSpeed=4
LocalAddress=$2
[AUDIOINFO]
InputDevice=$(sound_in "$1")
OutputDevice=$(sound_out "$1")
INI
}
settings callee 127.0.0.3
settings caller 127.0.0.2

# place PID LEFT: the copy's main window at LEFT, its own picture's window
# beside it on the right (every copy opens at one spot of its own choosing).
place() {
  local main
  main=$(xdotool search --all --sync --onlyvisible --pid "$1" --name '^Kovany Video Phone$' | head -1)
  xdotool windowmove "$main" "$2" 60
  eval "$(xdotool getwindowgeometry --shell "$main")"
  local own=""
  for _ in $(seq 30); do
    own=$(xdotool search --all --onlyvisible --pid "$1" --name '^내 비디오$' 2>/dev/null | head -1) && break
    sleep 0.1
  done
  [ -n "$own" ] && xdotool windowmove "$own" $((2 + $2 + WIDTH)) 60
}
eval "$(xdotool getdisplaygeometry --shell)"
HALF=$((WIDTH / 2))

XDG_CONFIG_HOME=$WORK/callee KOVANY_TRACE=1 "$PHONE" 2>"$WORK/callee.log" &
CALLEE=$!
for _ in $(seq 100); do grep -q "control listening" "$WORK/callee.log" 2>/dev/null && break; sleep 0.1; done
# Its own picture opens with the device, after the main window shows.
for _ in $(seq 100); do grep -q "display state 0" "$WORK/callee.log" 2>/dev/null && break; sleep 0.1; done
place "$CALLEE" 0
# A launcher-less command line with an address: call at once, end after the call.
XDG_CONFIG_HOME=$WORK/caller KOVANY_TRACE=1 "$PHONE" "x,127.0.0.3" 2>"$WORK/caller.log" &
CALLER=$!
for _ in $(seq 100); do grep -q "display state 3" "$WORK/caller.log" 2>/dev/null && break; sleep 0.1; done
place "$CALLER" "$HALF"
trap 'kill -TERM "$CALLER" "$CALLEE" 2>/dev/null || true' INT TERM
echo "demo: calling; close either window to hang up (logs in $WORK)" >&2
wait -n "$CALLER" "$CALLEE" || true
echo "demo: call ended; the other copy tells its user the peer hung up and closes after OK" >&2
wait || true
