#!/usr/bin/env bash
# Installs the Debian packages the phone needs to build, run and test.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev
  libasound2-dev libgsm1-dev libwebrtc-audio-processing-dev libspeexdsp-dev libv4l-dev libvpx-dev libyuv-dev
  fonts-nanum
  libgtest-dev libgmock-dev
  xvfb xauth xdotool sox espeak-ng ffmpeg imagemagick iproute2
  clang-14 libclang-rt-14-dev
  baresip-core baresip-ffmpeg baresip-x11 vpx-tools  # bench/compare_peer.sh's opponent and reference coder
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
