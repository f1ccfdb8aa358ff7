#!/bin/sh
# A second start while the reader is the window in front: the running copy
# opens its contents, the second copy ends with status 0, and a click on the
# seventh title there shows article 7, which `--close` saves.
# usage: xvfb_second_start.sh PROGRAM
set -eu

program=$1
. "$(dirname "$0")/xvfb_common.sh"

# Rows 20 pixels tall, so that the seventh title's place is known.
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Corvanta\\Tovanel (Vowels)]\n"Lesson"=dword:00000002\n"FontName"="Frank Ruehl CLM"\n"FontSize"=dword:00000014\n' \
  >"$TOVANEL_REGISTRY"

"$program" --screen 480x800 2>"$work/reader.err" &
reader_pid=$!
window=$(reader_window) || fail "no reader window appeared"
xdotool windowfocus --sync "$window" 2>/dev/null || true
settled_screen "$work/before.xwd" || fail "the window never stopped changing"

status=0
timeout 20 "$program" 2>"$work/second.err" || status=$?
[ "$status" -eq 0 ] || fail "the second start ended with status $status: $(cat "$work/second.err")"
wait_until screen_differs "$work/before.xwd" "$work/contents.xwd" || fail "the running copy showed nothing new"
settled_screen "$work/contents.xwd" || fail "the window never stopped changing"

# The dialog fills the window under its 24-pixel caption (and a 1-pixel
# border); titles end 13 pixels left of the scroll bar. Joel, the current
# book, is open over its four chapters, so the seventh title is the
# eleventh row; the click lands at the title's right end, just short of
# its icon (a click on a book's icon opens its chapters).
xdotool mousemove --window "$window" 446 235 click 1
wait_until screen_differs "$work/contents.xwd" "$work/article.xwd" || fail "the click changed nothing"

close_reader
grep -q '"Lesson"=dword:00000007' "$TOVANEL_REGISTRY" ||
  fail "the click on the seventh title did not open article 7: $(cat "$TOVANEL_REGISTRY")"
echo "ok"
