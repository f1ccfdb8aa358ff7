#!/bin/sh
# The Debian package: CPack makes it, `dpkg -x` unpacks it into a scratch
# root (no root needed), the program runs from there, and `dpkg-deb -I`
# lists the dependencies: the shared libraries' packages and the faces.
# Skipped, with status 77, where dpkg-deb or dpkg-shlibdeps is missing.
# usage: deb_test.sh BUILD_DIR APP_ID VERSION
set -eu
build=$1
app=$2
version=$3
for tool in dpkg-deb dpkg-shlibdeps dpkg; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (dpkg-dev; scripts/install-deps.sh installs it)"
    exit 77
  fi
done
. "$(dirname "$0")/common.sh"

cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
  fail "cpack failed: $(cat "$work/cpack.log")"
deb=$(ls "$work/package"/*.deb)
[ -f "$deb" ] || fail "no .deb was made"
echo "package: $(basename "$deb"), $(wc -c <"$deb") bytes"

dpkg-deb -I "$deb" >"$work/info" || fail "dpkg-deb -I failed"
sed 's/^/  /' "$work/info"
depends=$(sed -n 's/^ Depends: //p' "$work/info")
[ -n "$depends" ] || fail "the package has no Depends"
for p in libc6 libstdc++6 libsdl2-2.0-0 libfreetype6 libfontconfig1 libpng16-16 libx11-6 \
         fonts-dejavu-core culmus fonts-sil-ezra; do
  echo "$depends" | tr ',' '\n' | grep -q "^ *$p\( \|$\)" || fail "Depends lacks $p: $depends"
done
grep -q "^ Version: $version$" "$work/info" || fail "the version is not $version"

root=$work/root
dpkg -x "$deb" "$root" || fail "dpkg -x failed"
for f in usr/bin/tovanel usr/share/applications/$app.desktop usr/share/metainfo/$app.metainfo.xml \
         usr/share/icons/hicolor/256x256/apps/$app.png usr/share/man/man1/tovanel.1.gz \
         usr/share/doc/tovanel/copyright; do
  [ -f "$root/$f" ] || fail "the package lacks /$f"
done
check_version "$root/usr/bin/tovanel" "$version"
run_installed "$root/usr/bin/tovanel"
echo "ok"
