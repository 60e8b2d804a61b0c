#!/usr/bin/env bash
# The Debian package on a fresh Debian 12 (run as root, with a network):
# builds it (tools/package.sh), then in a scratch root
#   - installs what it depends on (apt-get satisfy, no recommended
#     packages: its Depends alone must be enough),
#   - installs it with apt,
#   - starts the program from its desktop entry's Exec with an empty
#     environment (no PATH), calls it from a second installed copy, and
#     sees voice and video of the call arrive, in a network namespace of
#     its own,
#   - removes it with apt and finds nothing of it left: the root is then
#     file for file what it was before the package came.
# The scratch root is an overlay over a minimal Debian 12 that debootstrap
# makes once and keeps, with apt's downloads, in CACHE (default
# ~/.cache/kovany-phone); every run starts from that untouched root.
#   tools/package_test.sh [CACHE]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cache=$(realpath -m "${1:-${XDG_CACHE_HOME:-$HOME/.cache}/kovany-phone}")
mirror=${KOVANY_DEBIAN_MIRROR:-http://deb.debian.org/debian}
fail() { echo "package_test: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap, chroot, mounts)"

if [ -z "${KOVANY_PACKAGE_TEST_INSIDE:-}" ]; then
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  "$here/tools/package.sh" "$scratch/deb"
  mkdir -p "$cache/archives/partial"
  if [ ! -d "$cache/bookworm" ]; then
    rm -rf "$cache/bookworm.new"
    debootstrap --variant=minbase bookworm "$cache/bookworm.new" "$mirror" >"$scratch/debootstrap.log" 2>&1 ||
      { tail -20 "$scratch/debootstrap.log" >&2; fail "debootstrap failed"; }
    mv "$cache/bookworm.new" "$cache/bookworm"
  fi
  # The mounts live in a mount namespace of their own and go with it.
  KOVANY_PACKAGE_TEST_INSIDE=1 unshare -m --propagation private "$0" "$cache" "$scratch"
  exit
fi
scratch=$2
root=$scratch/root
mkdir -p "$scratch/upper" "$scratch/work" "$root"
mount -t overlay overlay -o "lowerdir=$cache/bookworm,upperdir=$scratch/upper,workdir=$scratch/work" "$root"
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount -t tmpfs tmpfs "$root/tmp"
mount --bind "$cache/archives" "$root/var/cache/apt/archives"
cp /etc/resolv.conf "$root/etc/resolv.conf"
echo "deb $mirror bookworm main" >"$root/etc/apt/sources.list"
deb=$(basename "$scratch"/deb/kovany-phone_*_amd64.deb)
cp "$scratch/deb/$deb" "$root/tmp/"

in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }
apt_quiet() { in_root env DEBIAN_FRONTEND=noninteractive apt-get -q -y -o Dpkg::Use-Pty=0 "$@" >>"$scratch/apt.log" 2>&1 ||
  { tail -30 "$scratch/apt.log" >&2; fail "apt-get $* failed"; }; }
# Every path of the root but the package manager's own records and logs.
files() {
  (cd "$root" && find . -xdev \( -path ./var/lib/dpkg -o -path ./var/lib/apt -o -path ./var/cache/apt \
    -o -path ./var/cache/debconf -o -path ./var/log -o -path ./etc/resolv.conf \) -prune -o -print | sort)
}

apt_quiet update
apt_quiet satisfy --no-install-recommends "$(dpkg-deb -f "$scratch/deb/$deb" Depends)"
files >"$scratch/before"
apt_quiet install --no-install-recommends "/tmp/$deb"
echo "package_test: installed $deb into a fresh Debian 12 root"

# The menu's command, as the desktop runs it: the Exec line, no PATH.
entry=$root/usr/share/applications/kovany-phone.desktop
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[ "${exec_line:0:1}" = / ] || fail "the desktop entry's Exec is no full path: $exec_line"
[ -x "$root$exec_line" ] || fail "the desktop entry's Exec is not installed: $exec_line"

# Two installed copies call each other: the callee started by the menu's
# command waits on 127.0.0.3 and accepts; the caller on 127.0.0.2 calls it
# from its command line and speaks a tone.
sox -n -r 8000 -c 1 -b 16 "$root/tmp/tone.wav" synth 20 sine 440 vol 0.5 2>/dev/null
home() {  # NAME ADDRESS
  mkdir -p "$root/tmp/$1/RezureZezi" "$root/tmp/$1/run"
  chmod 700 "$root/tmp/$1/run"
  printf '%s\n' '[USERINFO]' RunCount=1 'CAPTUREDRIVER=Test pattern' UseAudio=0 UseVideo=0 \
    '[NETWORKINFO]' "LocalAddress=$2" InternetSpeed=4 \
    '[AUDIOINFO]' InputDevice=wav:/tmp/tone.wav "OutputDevice=wav:/tmp/$1/heard.wav" >"$root/tmp/$1/RezureZezi/qeb.ini"
}
home callee 127.0.0.3
home caller 127.0.0.2
copy() {  # NAME PROGRAM [ARGUMENT]: one copy with an otherwise empty environment
  local name=$1
  shift
  exec chroot "$root" env -i HOME="/tmp/$name" XDG_CONFIG_HOME="/tmp/$name" XDG_RUNTIME_DIR="/tmp/$name/run" \
    QT_QPA_PLATFORM=offscreen KOVANY_MESSAGE_ANSWER=yes KOVANY_TRACE=1 "$@" 2>"$root/tmp/$name/trace.txt"
}
wait_trace() {  # NAME TEXT
  for _ in $(seq 300); do grep -q "$2" "$root/tmp/$1/trace.txt" 2>/dev/null && return 0; sleep 0.05; done
  fail "$1 never traced '$2': $(tail -5 "$root/tmp/$1/trace.txt")"
}
call() {
  ip link set lo up
  trap 'kill -KILL $(jobs -p) 2>/dev/null || true' EXIT
  copy callee "$exec_line" &
  local callee=$!
  wait_trace callee "control listening"
  copy caller /usr/bin/kovany-phone x,127.0.0.3 &
  local caller=$!
  for side in caller callee; do
    wait_trace $side "display state 3"
    wait_trace $side "video first peer frame decoded"
  done
  sleep 2  # two seconds of voice
  kill -TERM "$caller"
  # The callee tells its user that the peer hung up, and ends.
  wait "$caller" || true
  for _ in $(seq 100); do kill -0 "$callee" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$callee" 2>/dev/null && { kill -KILL "$callee"; fail "the callee did not end after the hang-up"; }
  wait "$callee" || true
}
export -f copy wait_trace call fail
export root exec_line
unshare -n bash -c call
heard=$(sox "$root/tmp/callee/heard.wav" -n stat 2>&1 | sed -n 's/^RMS *amplitude: *//p')
awk -v rms="$heard" 'BEGIN { exit !(rms > 0.05) }' || fail "the callee heard no tone (RMS $heard)"
echo "package_test: a call between two installed copies: video both ways, the callee heard the tone (RMS $heard)"

apt_quiet remove kovany-phone
files >"$scratch/after"
left=$(comm -13 "$scratch/before" "$scratch/after")
gone=$(comm -23 "$scratch/before" "$scratch/after")
[ -z "$left$gone" ] || fail "apt remove left the root changed: left ${left:-nothing}; gone ${gone:-nothing}"
echo "package_test: apt remove left the root as it was before the package"
