#!/bin/sh
# Runs a desktop validator (desktop-file-validate, appstreamcli) on a file
# and fails on anything it reports. The validators come with
# scripts/install-deps.sh.
# usage: validate.sh VALIDATOR [ARG...] FILE
set -eu
if ! command -v "$1" >/dev/null 2>&1; then
  echo "FAIL: $1 is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
out=$("$@" 2>&1) || { echo "$out" >&2; echo "FAIL: $*" >&2; exit 1; }
echo "$out"
# desktop-file-validate ends with 0 after hints and warnings too: only
# silence passes.
case "$1" in
  desktop-file-validate) [ -z "$out" ] || { echo "FAIL: $1 reported the above" >&2; exit 1; } ;;
esac
echo "ok"
