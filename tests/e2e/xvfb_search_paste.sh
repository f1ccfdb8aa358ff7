#!/bin/sh
# The search box on a real X display takes a word another program copied:
# xclip owns Nineveh with its points, Alt+F3 opens the search dialog in
# Micah, Ctrl+V pastes, Enter searches, and Nahum, which opens with the word,
# is on screen: Copy puts its first verse on the clipboard.
# usage: xvfb_search_paste.sh PROGRAM
set -eu

program=$1
. "$(dirname "$0")/xvfb_common.sh"

command -v xclip >/dev/null || fail "xclip is missing (scripts/install-deps.sh)"
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Corvanta\\Tovanel (Vowels)]\n"Lesson"=dword:00000006\n"FontName"="Frank Ruehl CLM"\n"FontSize"=dword:00000014\n' \
  >"$TOVANEL_REGISTRY"

# The letters of the clipboard's text, points and maqaf taken out.
clip_letters() {
  timeout 10 xclip -selection clipboard -o -t UTF8_STRING 2>/dev/null |
    perl -CSD -MUnicode::Normalize -pe '$_ = NFKD($_); s/[-\x{05BE}]/ /g; s/[\x{0591}-\x{05C7}]//g'
}
clip_has() { clip_letters | grep -q "$1"; }

"$program" --screen 480x800 2>"$work/reader.err" &
reader_pid=$!
window=$(reader_window) || fail "no reader window appeared"
settled_screen "$work/micah.xwd" || fail "the window never stopped changing"
xdotool windowfocus --sync "$window" 2>/dev/null || true

# Nineveh, pointed, in UTF-8.
printf '\327\240\326\264\327\231\327\240\326\260\327\225\326\265\327\224' | xclip -selection clipboard -t UTF8_STRING -i
wait_until clip_has 'נינוה' || fail "xclip did not take the clipboard"

xdotool key --window "$window" alt+F3
wait_until screen_differs "$work/micah.xwd" "$work/dialog.xwd" || fail "Alt+F3 opened no search dialog"
settled_screen "$work/dialog.xwd" || fail "the dialog never stopped changing"
xdotool key --window "$window" ctrl+v
wait_until screen_differs "$work/dialog.xwd" "$work/pasted.xwd" || fail "Ctrl+V pasted nothing into the box"
settled_screen "$work/pasted.xwd" || fail "the box never stopped changing"
xdotool key --window "$window" Return
wait_until screen_differs "$work/pasted.xwd" "$work/found.xwd" || fail "Enter did not search"
settled_screen "$work/found.xwd" || fail "the found page never stopped changing"
cmp -s "$work/micah.xwd" "$work/found.xwd" && fail "the reader shows Micah as before"

xdotool key --window "$window" ctrl+c
wait_until clip_has 'משא נינוה' || fail "Nahum is not on screen: Copy gave $(clip_letters | head -c 200)"

close_reader
echo "ok"
