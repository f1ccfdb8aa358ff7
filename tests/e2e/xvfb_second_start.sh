#!/bin/sh
# A second start while the reader is the window in front: the running copy
# opens its contents, the second copy ends with status 0, and a click on the
# seventh title there shows article 7, which `--close` saves.
# usage: xvfb_second_start.sh PROGRAM
set -eu

program=$1
work=$(mktemp -d)
xvfb_pid=""
reader_pid=""
cleanup() {
  [ -n "$reader_pid" ] && kill "$reader_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/reader.err" ] && sed 's/^/reader: /' "$work/reader.err" >&2
  exit 1
}

mkdir -m 700 "$work/run"
export TOVANEL_REGISTRY="$work/registry.reg"
export XDG_RUNTIME_DIR="$work/run"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER || true
# Rows 20 pixels tall, so that the seventh title's place is known.
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Corvanta\\Tovanel (Vowels)]\n"Lesson"=dword:00000002\n"FontName"="Frank Ruehl CLM"\n"FontSize"=dword:00000014\n' \
  >"$TOVANEL_REGISTRY"

Xvfb -displayfd 3 -screen 0 800x900x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.err" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.err")"
export DISPLAY=":$(cat "$work/display")"

"$program" --screen 480x800 2>"$work/reader.err" &
reader_pid=$!
window=$(timeout 20 xdotool search --sync --name '^Tovanel \(Vowels\)$' | head -n 1) ||
  fail "no reader window appeared"
sleep 1
xdotool windowfocus --sync "$window" 2>/dev/null || true
xwd -root -silent >"$work/before.xwd"

status=0
timeout 20 "$program" 2>"$work/second.err" || status=$?
[ "$status" -eq 0 ] || fail "the second start ended with status $status: $(cat "$work/second.err")"
sleep 1
xwd -root -silent >"$work/contents.xwd"
cmp -s "$work/before.xwd" "$work/contents.xwd" && fail "the running copy showed nothing new"

# The dialog fills the window under its 24-pixel caption (and a 1-pixel
# border); titles end 13 pixels left of the scroll bar. The click lands
# between the seventh title and its icon.
xdotool mousemove --window "$window" 446 155 click 1
sleep 1

"$program" --close || fail "--close found no running reader"
for _ in $(seq 100); do
  kill -0 "$reader_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$reader_pid" 2>/dev/null && fail "the reader did not close"
status=0
wait "$reader_pid" || status=$?
reader_pid=""
[ "$status" -eq 0 ] || fail "the reader ended with status $status"
grep -q '"Lesson"=dword:00000007' "$TOVANEL_REGISTRY" ||
  fail "the click on the seventh title did not open article 7: $(cat "$TOVANEL_REGISTRY")"
echo "ok"
