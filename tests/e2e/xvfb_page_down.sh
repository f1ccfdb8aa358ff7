#!/bin/sh
# The reader in a real SDL window on a virtual X display: Page Down pressed
# through the X server changes what the window shows, the pointer resting on
# a toolbar button brings up its tip, and `--close` ends it with its position
# saved. The window's class is the launcher's StartupWMClass, so the desktop
# groups it under the launcher.
# usage: xvfb_page_down.sh PROGRAM WINDOW_CLASS
set -eu

program=$1
window_class=$2
. "$(dirname "$0")/xvfb_common.sh"

"$program" 2>"$work/reader.err" &
reader_pid=$!
window=$(reader_window) || fail "no reader window appeared"
# WM_CLASS: xdotool matches a pattern, so the class's dots are escaped.
pattern="^$(printf '%s' "$window_class" | sed 's/\./\\./g')\$"
[ "$(xdotool search --class "$pattern" | head -n 1)" = "$window" ] ||
  fail "the window's class is not $window_class"
[ "$(xdotool search --classname "$pattern" | head -n 1)" = "$window" ] ||
  fail "the window's class name is not $window_class"
settled_screen "$work/before.xwd" || fail "the window never stopped changing"
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key --window "$window" Next
wait_until screen_differs "$work/before.xwd" "$work/after.xwd" || fail "Page Down left the screen as it was"
settled_screen "$work/after.xwd" || fail "the window never stopped changing"

# Resting the pointer on the first toolbar button shows its tip after a
# moment: the SDL loop wakes for it without any input.
xdotool mousemove --window "$window" 75 12
xwd -root -silent >"$work/hover.xwd"
wait_until screen_differs "$work/hover.xwd" "$work/tip.xwd" || fail "no tool tip appeared over a toolbar button"

close_reader
grep -q '"LastPosition"=dword:0000000[1-9a-f]\|"LastPosition"=dword:000000[1-9a-f]' "$TOVANEL_REGISTRY" ||
  fail "the position after Page Down was not saved: $(cat "$TOVANEL_REGISTRY")"
echo "ok"
