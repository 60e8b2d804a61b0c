#!/usr/bin/env bash
# Takes screenshots of the phone's windows under a private Xvfb, in a private
# network namespace (run as root): the main window waiting for calls, the
# connect dialog with an address history (closed and dropped down), the
# settings dialog (closed and with its size list dropped down), both windows
# of a call between two copies (127.0.0.2 calls 127.0.0.3, each with the test
# pattern camera), the status after the settings are confirmed mid-call, the
# notice of "연결" during a call, and the boxes of a copy that cannot wait for
# calls: its port taken, its local address gone; and every other box a
# user meets: the first-run question, the call-request question, the
# refusal, a connection that failed and a peer that hung up. All of it
# twice: on a Korean desktop into OUTDIR (default build/screenshots), on an
# English one into OUTDIR/en.
#
#   tools/screenshots.sh [OUTDIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/build/screenshots}")
phone=${KOVANY_PHONE:-$root/build/app/kovany-phone}
[ -x "$phone" ] || { echo "screenshots: build the phone first ($phone)" >&2; exit 1; }

if [ -z "${KOVANY_SHOTS_LANGUAGE:-}" ]; then
  KOVANY_SHOTS_LANGUAGE=ko "$0" "$out"
  exec env KOVANY_SHOTS_LANGUAGE=en "$0" "$out/en"
fi
if [ -z "${KOVANY_SHOTS_INSIDE:-}" ]; then
  exec env KOVANY_SHOTS_INSIDE=1 unshare -n "$0" "$out"
fi
# t KOREAN ENGLISH: a window title in the desktop's language.
t() { if [ "$KOVANY_SHOTS_LANGUAGE" = en ]; then echo "$2"; else echo "$1"; fi; }
desktop_language=$(t ko en_US)  # LANGUAGE, over a locale this machine has
ip link set lo up
mkdir -p "$out"
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  sleep 1
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  for name in caller callee taken gone first asker lone; do [ -f "$work/$name/trace.txt" ] && cp "$work/$name/trace.txt" "$out/$name-trace.txt"; done
  rm -rf "$work"
}
trap cleanup EXIT

# A free display: Xvfb writes the number it took.
Xvfb -displayfd 3 -screen 0 1024x700x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"
unset QT_QPA_PLATFORM

# Something to say: a tone sweep (the voice path needs a real WAV file).
sox -n -r 8000 -c 1 -b 16 "$work/speech.wav" synth 30 sine 300-900 vol 0.3 2>/dev/null

# home NAME ADDRESS: a settings folder for one copy.
home() {
  mkdir -p "$work/$1/RezureZezi" "$work/$1/run"
  chmod 700 "$work/$1/run"
  cat >"$work/$1/RezureZezi/qeb.ini" <<INI
[USERINFO]
RunCount=1
CAPTUREDRIVER=Test pattern
UseAudio=0
UseVideo=0
[NETWORKINFO]
LocalAddress=$2
InternetSpeed=3
[AUDIOINFO]
InputDevice=wav:$work/speech.wav
OutputDevice=wav:$work/$1/played.wav
[CALLINFO]
Address00=127.0.0.3
Address01=192.0.2.7
Address02=phone.example.org
INI
}

# start NAME [ARGUMENT]: runs one copy with its own settings and runtime folder.
start() {
  local name=$1
  shift
  (cd "$work/$name" && XDG_CONFIG_HOME="$work/$name" XDG_RUNTIME_DIR="$work/$name/run" KOVANY_TRACE=1 \
    LANGUAGE="$desktop_language" LC_ALL= LC_MESSAGES= LANG=C.UTF-8 exec "$phone" "$@" 2>"$work/$name/trace.txt") &
  pids+=($!)
}

# wait_trace NAME TEXT: until the copy's trace holds TEXT (at most 15 s).
wait_trace() {
  for _ in $(seq 300); do grep -q "$2" "$work/$1/trace.txt" 2>/dev/null && return 0; sleep 0.05; done
  echo "screenshots: $1 never traced '$2'" >&2
  return 1
}

# window_id TITLE [PID]: the first mapped window with that title, of that
# process when given (at most 15 s).
window_id() {
  for _ in $(seq 300); do
    local id
    if [ -n "${2:-}" ]; then
      id=$(xdotool search --all --onlyvisible --pid "$2" --name "^$1\$" 2>/dev/null | head -1 || true)
    else
      id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)
    fi
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.05
  done
  echo "screenshots: no window '$1'" >&2
  return 1
}

# shot FILE [WINDOW]: the whole screen, or one window, as PNG.
shot() {
  sleep 0.7  # let the last paint land; nothing here asserts on timing
  if [ -n "${2:-}" ]; then
    import -window "$2" "$out/$1"
  else
    import -window root "$out/$1"
  fi
  echo "$out/$1"
}

home callee 127.0.0.3
home caller 127.0.0.2
start callee
callee_pid=${pids[-1]}
wait_trace callee "display state 0"
shot main-waiting.png "$(window_id 'Kovany Video Phone')"

# press WINDOW KEY: without a window manager the keyboard follows the
# pointer, unless a window has taken the focus: the key goes to WINDOW.
press() {
  xdotool mousemove --window "$1" 5 5 windowfocus --sync "$1" key "$2"
}

# command ID NAME [ADDRESS]: a command to a running copy, as another program sends it.
command() {
  (XDG_CONFIG_HOME="$work/$2" XDG_RUNTIME_DIR="$work/$2/run" "$phone" --command "$1" ${3:+"$3"} >/dev/null 2>&1 &)
}

# The connect dialog with the history, closed and dropped down (F4), then
# the settings dialog, closed and with its size list dropped down; the
# whole screen shows where they open.
command 1016 callee
dialog=$(window_id "$(t 통신접속 Connect)")
shot connect-dialog.png "$dialog"
press "$dialog" F4
shot connect-dialog-history.png
press "$dialog" Escape
press "$dialog" Escape
command 1009 callee
dialog=$(window_id "$(t '환경설정 - 화상통신' 'Settings - Video Phone')")
shot settings-dialog.png "$dialog"
# The size list's arrow, 269 x 275 pixels into the dialog with its font.
xdotool mousemove --window "$dialog" 269 275 click 1
shot settings-size-list.png
press "$dialog" Escape
press "$dialog" Escape
sleep 0.5


# A copy whose port 6100 is taken by the waiting callee: a box says so and
# its status does not read as waiting. It goes before the call.
home taken 127.0.0.3
start taken
taken_pid=${pids[-1]}
window_id "$(t 에러 Error)" "$taken_pid" >/dev/null
shot port-taken.png
press "$(window_id "$(t 에러 Error)" "$taken_pid")" Return
shot port-taken-status.png "$(window_id 'Kovany Video Phone' "$taken_pid")"
kill "$taken_pid"
sleep 0.5

# A copy's first run asks to make the settings first.
home first 127.0.0.5
sed -i 's/^RunCount=1$/RunCount=0/' "$work/first/RezureZezi/qeb.ini"
start first
first_pid=${pids[-1]}
shot box-first-run.png "$(window_id "$(t 알림 Notice)" "$first_pid")"
kill "$first_pid"

# A dial where nothing waits fails with a box.
home lone 127.0.0.6
start lone
lone_pid=${pids[-1]}
wait_trace lone "display state 0"
command 1003 lone 127.0.0.9
shot box-connect-failed.png "$(window_id "$(t 에러 Error)" "$lone_pid")"
kill "$lone_pid"

# A call the callee is asked about and refuses (Escape is "no"): the
# caller is told.
home asker 127.0.0.4
start asker
asker_pid=${pids[-1]}
wait_trace asker "display state 0"
command 1003 asker 127.0.0.3
question=$(window_id "$(t '통화 요청' 'Call request')" "$callee_pid")
shot box-call-request.png "$question"
press "$question" Escape
shot box-call-refused.png "$(window_id "$(t 에러 Error)" "$asker_pid")"
kill "$asker_pid"
sleep 0.5

# The caller dials at once from its command line, in auto mode, so the
# callee accepts without asking.
start caller "0,127.0.0.3"
caller_pid=${pids[-1]}
# Where descriptor 0 is no launcher's pipe the call is not in auto mode and
# the callee asks: it answers yes.
for _ in $(seq 100); do
  grep -q "display state 3" "$work/caller/trace.txt" && break
  XDG_CONFIG_HOME="$work/callee" XDG_RUNTIME_DIR="$work/callee/run" "$phone" --answer yes >/dev/null 2>&1 || true
  sleep 0.1
done
wait_trace caller "display state 3"
wait_trace caller "video first peer frame decoded"
wait_trace callee "video first peer frame decoded"
# Both copies put their windows at the same place: the callee's go to the
# right half of the screen.
xdotool windowmove "$(window_id 'Kovany Video Phone' "$callee_pid")" 560 200
xdotool windowmove "$(window_id "$(t '내 비디오' 'My Video')" "$callee_pid")" 790 200
sleep 1.5
shot call-two-copies.png

# The settings confirmed mid-call: the status still tells of the call.
command 1009 caller
press "$(window_id "$(t '환경설정 - 화상통신' 'Settings - Video Phone')" "$caller_pid")" Return
sleep 0.5
shot call-after-settings.png "$(window_id 'Kovany Video Phone' "$caller_pid")"

# "연결" during the call opens no dialog: a notice says why.
command 1016 caller
notice=$(window_id "$(t 알림 Notice)" "$caller_pid")
shot connect-during-call.png
press "$notice" Return

# A copy whose local address this machine does not have: the box of the
# waiting that failed, then those of a dial from it.
home gone 192.0.2.1
start gone
gone_pid=${pids[-1]}
window_id "$(t 에러 Error)" "$gone_pid" >/dev/null
shot address-gone.png
command 1003 gone 127.0.0.3
sleep 1
shot address-gone-dial.png
kill "$gone_pid"

# The caller ends the call (as its exit button does): the callee is told.
kill -TERM "$caller_pid"
shot box-peer-hung-up.png "$(window_id "$(t 알림 Notice)" "$callee_pid")"
