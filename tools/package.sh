#!/usr/bin/env bash
# Builds the Debian package kovany-phone_<version>_amd64.deb and its
# kovany-phone-dbgsym package (the debug information) into OUTDIR (default
# build/package) from the build folder build/, and checks both with
# lintian. Debhelper packs the tree the install rules give (no second
# build); packaging/debian/ holds what it reads.
#   tools/package.sh [OUTDIR]
# Install it with: apt install ./kovany-phone_<version>_amd64.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/build/package}")
"$root/tools/build.sh" build
mkdir -p "$out"
rm -f "$out"/kovany-phone*.deb
# Debhelper works in the folder that holds debian/ and writes its state
# there: a scratch copy keeps the source tree clean.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$root/packaging/debian" "$work/debian"
fakeroot=()
[ "$(id -u)" -eq 0 ] || fakeroot=(fakeroot)
(cd "$work" && KOVANY_BUILD="$root/build" KOVANY_PACKAGE_OUT="$out" "${fakeroot[@]}" debian/rules binary) >"$work/log" 2>&1 ||
  { cat "$work/log" >&2; exit 1; }
deb=$(ls "$out"/kovany-phone_*_amd64.deb)
echo "package: $deb ($(du -k "$deb" | cut -f1) KiB; installed $(dpkg-deb -f "$deb" Installed-Size) KiB)"
echo "depends: $(dpkg-deb -f "$deb" Depends)"
# Errors fail; warnings and notes are printed.
lintian --fail-on error "$out"/kovany-phone*.deb
