#!/bin/sh
# Installs the Debian 12 packages the project needs, when any of them is
# missing, through sudo when not root.
#   scripts/install-deps.sh run    what building and running the reader needs
#   scripts/install-deps.sh test   that and what the tests, the benchmarks and
#                                  the fuzzers need (the default)
set -eu

# The compiler and the build, the libraries the program links (HarfBuzz is
# opened at run time, its headers are needed to build), FriBidi for the text
# packer that makes the embedded texts at build time, and the faces the
# reader draws with.
RUN_PACKAGES="
  build-essential
  cmake
  pkg-config
  libfreetype-dev
  libfontconfig-dev
  libharfbuzz-dev
  libpng-dev
  libsdl2-dev
  libx11-dev
  libfribidi-dev
  fonts-dejavu-core
  culmus
  fonts-sil-ezra
"

# GoogleTest and Google Benchmark; the benchmarks' and tests' references
# (libmobi's decoder, Pango's layout, ICU's search); clang and its runtime for
# the fuzzers; a virtual X display, xdotool, xwd and xclip for the end-to-end
# tests; pandoc to read the clipboard's Rich Text; the desktop's validators
# and dpkg's tools for the package tests.
TEST_PACKAGES="
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  libmobi-dev
  libpango1.0-dev
  libicu-dev
  clang
  libclang-rt-14-dev
  xvfb
  xauth
  xdotool
  x11-apps
  xclip
  pandoc
  desktop-file-utils
  appstream
  dpkg-dev
"

case "${1:-test}" in
  run) PACKAGES=$RUN_PACKAGES ;;
  test) PACKAGES="$RUN_PACKAGES $TEST_PACKAGES" ;;
  *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

[ -z "$missing" ] && exit 0

echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=""
else
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO apt-get install -y -q --no-install-recommends $missing
