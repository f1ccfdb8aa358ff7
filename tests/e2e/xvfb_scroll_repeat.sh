#!/bin/sh
# The scroll bar in a real SDL window on a virtual X display: a click on the
# down arrow steps one line; held, the arrow steps again after a moment and
# then steadily, until the button is let go.
# usage: xvfb_scroll_repeat.sh PROGRAM
set -eu

program=$1
. "$(dirname "$0")/xvfb_common.sh"

saved_position() {
  sed -n 's/^"LastPosition"=dword:\([0-9a-f]*\).*/\1/p' "$TOVANEL_REGISTRY" | head -n 1
}

# Holds the button on the down arrow for $1 seconds and sets `moved` to the
# lines the reader saved. The reader's window is 480 x 800; the arrow is the
# 16 x 16 square at its bottom right.
fresh_settings=$(cat "$TOVANEL_REGISTRY")
hold_down_arrow() {
  printf '%s\n' "$fresh_settings" >"$TOVANEL_REGISTRY"  # each run from the top
  "$program" 2>"$work/reader.err" &
  reader_pid=$!
  window=$(reader_window) || fail "no reader window appeared"
  settled_screen "$work/start.xwd" || fail "the window never stopped changing"
  xdotool mousemove --window "$window" 472 792
  xdotool mousedown 1
  sleep "$1"
  xdotool mouseup 1
  # The last step drawn before the reader is asked to close.
  settled_screen "$work/end.xwd" || fail "the window never stopped changing"
  close_reader
  moved=$(printf '%d' "0x$(saved_position)")
}

hold_down_arrow 0
clicked=$moved
[ "$clicked" -eq 1 ] || fail "a click on the down arrow moved $clicked lines, not 1"
hold_down_arrow 1.5
held=$moved
# 1.5 s held: the press, then a step every 50 ms after the first 400 ms
# (about 23 in all); a loaded machine delivers fewer.
[ "$held" -ge 8 ] || fail "holding the down arrow for 1.5 s moved only $held lines"
echo "ok (click: $clicked line, held 1.5 s: $held lines)"
