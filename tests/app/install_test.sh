#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what a desktop gets: the
# program, the desktop entry and the theme icons, and that the installed
# program loads its codec module from the prefix without any variable.
#   install_test.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
home=$(mktemp -d)
trap 'rm -rf "$prefix" "$home"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "install_test: $*" >&2; exit 1; }
[ -x "$prefix/bin/kovany-phone" ] || fail "no program in bin/"
[ -f "$prefix/lib/kovany-phone/libkxvc.so" ] || fail "no codec module in lib/kovany-phone/"
entry="$prefix/share/applications/kovany-phone.desktop"
[ -f "$entry" ] || fail "no desktop entry"
grep -qx 'Categories=Network;Telephony;AudioVideo;' "$entry" || fail "desktop entry categories"
grep -qx 'Name\[ko\]=코바니 화상전화' "$entry" || fail "no Korean name"
grep -qx 'Exec=kovany-phone' "$entry" || fail "desktop entry Exec"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry"; fi
for size in 16 32 48 64 128; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/kovany-phone.png"
  [ -f "$icon" ] || fail "no ${size}x${size} icon"
  [ "$(od -An -tu1 -j16 -N8 "$icon" | tr -s ' ')" = " 0 0 0 $size 0 0 0 $size" ] || fail "icon $icon is not ${size}x${size}"
done

# The installed program, headless, on the test address; the dynamic loader
# reports every library it initialises.
mkdir -p "$home/RezureZezi"
printf '[USERINFO]\nRunCount=1\nUseAudio=1\nUseVideo=1\n[NETWORKINFO]\nLocalAddress=127.0.0.2\n' >"$home/RezureZezi/qeb.ini"
env -u KOVANY_CODEC_MODULE XDG_CONFIG_HOME="$home" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=offscreen \
  KOVANY_MESSAGE_ANSWER=yes KOVANY_TRACE=1 LD_DEBUG=libs "$prefix/bin/kovany-phone" 2>"$home/log" &
phone=$!
for _ in $(seq 200); do grep -q "display state 0" "$home/log" && break; sleep 0.05; done
kill -TERM "$phone"
wait "$phone" || true
grep -q "display state 0" "$home/log" || fail "the installed program did not start: $(tail -5 "$home/log")"
grep -q "calling init: $prefix/bin/../lib/kovany-phone/libkxvc.so" "$home/log" || fail "the codec module was not loaded from the prefix"
echo "install_test: ok"
