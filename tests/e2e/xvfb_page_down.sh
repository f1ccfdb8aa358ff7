#!/bin/sh
# The reader in a real SDL window on a virtual X display: Page Down pressed
# through the X server changes what the window shows, the pointer resting on
# a toolbar button brings up its tip, and `--close` ends it with its position
# saved.
# usage: xvfb_page_down.sh PROGRAM
set -eu

program=$1
. "$(dirname "$0")/xvfb_common.sh"

"$program" 2>"$work/reader.err" &
reader_pid=$!
window=$(reader_window) || fail "no reader window appeared"
# Let the first page be presented before taking the picture.
sleep 1
xwd -root -silent >"$work/before.xwd"
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key --window "$window" Next
sleep 1
xwd -root -silent >"$work/after.xwd"
cmp -s "$work/before.xwd" "$work/after.xwd" && fail "Page Down left the screen as it was"

# Resting the pointer on the first toolbar button shows its tip after a
# moment: the SDL loop wakes for it without any input.
xdotool mousemove --window "$window" 75 12
xwd -root -silent >"$work/hover.xwd"
sleep 1.5
xwd -root -silent >"$work/tip.xwd"
cmp -s "$work/hover.xwd" "$work/tip.xwd" && fail "no tool tip appeared over a toolbar button"

close_reader
grep -q '"LastPosition"=dword:0000000[1-9a-f]\|"LastPosition"=dword:000000[1-9a-f]' "$TOVANEL_REGISTRY" ||
  fail "the position after Page Down was not saved: $(cat "$TOVANEL_REGISTRY")"
echo "ok"
