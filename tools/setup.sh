#!/usr/bin/env bash
# Installs the Debian packages the phone needs, by purpose:
#   tools/setup.sh run     building and running the phone
#   tools/setup.sh test    that and what the test suite and the demo need
#   tools/setup.sh         everything: that, the sanitizer builds and the package
set -euo pipefail
purpose=${1:-all}
# Building and running.
run_packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-l10n-tools qt6-translations-l10n libgl1-mesa-dev
  libasound2-dev libgsm1-dev libwebrtc-audio-processing-dev libspeexdsp-dev libv4l-dev libvpx-dev libyuv-dev
  fonts-nanum
)
# The test suite, tools/demo.sh and tools/screenshots.sh.
test_packages=(
  libgtest-dev libgmock-dev
  xvfb xauth xdotool sox espeak-ng ffmpeg imagemagick iproute2 nftables dbus
  pulseaudio pulseaudio-utils libasound2-plugins
)
# The sanitizer and fuzzing builds of CI, and tools/package.sh with its test.
ci_packages=(
  clang-14 libclang-rt-14-dev
  dpkg-dev debhelper fakeroot lintian debootstrap desktop-file-utils appstream man-db
)
case $purpose in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  all) packages=("${run_packages[@]}" "${test_packages[@]}" "${ci_packages[@]}") ;;
  *) echo "usage: tools/setup.sh [run|test]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
