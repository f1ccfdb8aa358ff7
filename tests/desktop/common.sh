# Sourced by the install and package tests: a scratch folder removed at
# exit, fail(), and the checks both make of an installed tree.

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The width and height of a PNG file, from its header.
png_size() {
  [ "$(od -An -c -j1 -N3 "$1" | tr -d ' ')" = "PNG" ] || { echo "not-a-png"; return; }
  od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d\n", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'
}

# The value of KEY in a .desktop file's [Desktop Entry].
desktop_value() {
  sed -n "s/^$2=//p" "$1" | head -n 1
}

# The text of the first <TAG ...>text</TAG> in an XML file.
xml_text() {
  sed -n "s:.*<$2[^>]*>\([^<]*\)</$2>.*:\1:p" "$1" | head -n 1
}

# Runs PROGRAM headless from a folder of its own, with settings in the
# scratch folder and nothing of the build in its environment, on a one-line
# script that takes a picture; checks the picture.
run_installed() {
  mkdir -p "$work/elsewhere" "$work/home"
  mkdir -m 700 "$work/run"
  echo "screenshot $work/shot.png" >"$work/one-line.txt"
  (cd "$work/elsewhere" && env -i PATH=/usr/bin:/bin HOME="$work/home" LANG=C.UTF-8 \
     TOVANEL_REGISTRY="$work/registry.reg" XDG_RUNTIME_DIR="$work/run" \
     "$1" --headless --script "$work/one-line.txt") >"$work/run.out" 2>&1 ||
    fail "the installed program failed: $(cat "$work/run.out")"
  [ -f "$work/shot.png" ] || fail "the installed program took no picture"
  [ "$(png_size "$work/shot.png")" = "480x800" ] ||
    fail "the picture is $(png_size "$work/shot.png"), not 480x800"
}

# VERSION: what --version says, exactly.
check_version() {
  out=$("$1" --version) || fail "--version ended with status $?"
  [ "$out" = "Tovanel (Vowels) $2" ] || fail "--version said '$out'"
}
