#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what a desktop gets: the
# program, the desktop entry (starting the program by its installed path),
# the theme icons, the AppStream metainfo and the manual page, and that the
# installed program loads its codec module from the prefix without any
# variable.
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
grep -qx "Exec=$prefix/bin/kovany-phone" "$entry" || fail "desktop entry Exec: $(grep Exec "$entry")"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry"; fi
for size in 16 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/kovany-phone.png"
  [ -f "$icon" ] || fail "no ${size}x${size} icon"
  [ "$(od --endian=big -An -tu4 -j16 -N8 "$icon" | tr -s ' ')" = " $size $size" ] || fail "icon $icon is not ${size}x${size}"
done
grep -q '<svg ' "$prefix/share/icons/hicolor/scalable/apps/kovany-phone.svg" || fail "no scalable icon"
metainfo="$prefix/share/metainfo/org.kovany.VideoPhone.metainfo.xml"
[ -f "$metainfo" ] || fail "no AppStream metainfo"
if command -v appstreamcli >/dev/null; then appstreamcli validate --no-net "$metainfo" >/dev/null || fail "metainfo: $(appstreamcli validate --no-net "$metainfo")"; fi
man -l "$prefix/share/man/man1/kovany-phone.1" 2>/dev/null | grep -q 'point-to-point desktop video phone' || fail "no manual page"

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
