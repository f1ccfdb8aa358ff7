#!/bin/sh
# Copy and Append to ClipBoard on a real X display, read back by real
# clients: xclip lists the reader's targets and fetches the Rich Text and the
# plain text; pandoc turns the Rich Text back into the article in reading
# order; Append adds an article after the reader's own document and after
# a document another program owns.
# usage: xvfb_clipboard.sh PROGRAM
set -eu

program=$1
. "$(dirname "$0")/xvfb_common.sh"

printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Corvanta\\Tovanel (Vowels)]\n"Lesson"=dword:00000005\n"FontName"="Frank Ruehl CLM"\n"FontSize"=dword:00000014\n' \
  >"$TOVANEL_REGISTRY"

# Letters only: letters with points taken apart (the plain text keeps the
# presentation forms), hyphens and maqaf made spaces and the points taken
# out, so that words can be looked for whatever points they carry.
letters() {
  perl -CSD -MUnicode::Normalize -pe '$_ = NFKD($_); s/[-\x{05BE}]/ /g; s/[\x{0591}-\x{05C7}]//g'
}
clip() {
  timeout 10 xclip -selection clipboard -o -t "$1"
}

"$program" --screen 480x800 2>"$work/reader.err" &
reader_pid=$!
window=$(reader_window) || fail "no reader window appeared"
settled_screen "$work/start.xwd" || fail "the window never stopped changing"
xdotool windowfocus --sync "$window" 2>/dev/null || true

# The Rich Text on the clipboard holds the text $1 (the copy has landed).
rtf_has() {
  clip text/rtf 2>/dev/null | grep -q "$1"
}

# The Rich Text on the clipboard is longer than $1 bytes.
rtf_longer_than() {
  [ "$(clip text/rtf 2>/dev/null | wc -c)" -gt "$1" ]
}

# Copy: Jonah.
xdotool key --window "$window" ctrl+c
wait_until clip TARGETS >"$work/targets" || fail "no targets from the reader"
for t in TARGETS text/rtf UTF8_STRING; do
  grep -qx "$t" "$work/targets" || fail "target $t missing: $(tr '\n' ' ' <"$work/targets")"
done
clip text/rtf >"$work/jonah.rtf" || fail "no Rich Text"
head -c 6 "$work/jonah.rtf" | grep -q '{\\rtf1' || fail "not a Rich Text document: $(head -c 60 "$work/jonah.rtf")"
pandoc -f rtf -t plain --wrap=none "$work/jonah.rtf" | letters >"$work/jonah.txt"
# Jonah 1:1, read right to left: "the word of the Lord came to Jonah son of Amittai".
grep -q 'יונה בן אמתי' "$work/jonah.txt" || fail "pandoc did not read Jonah 1:1 in reading order: $(head -c 300 "$work/jonah.txt")"
clip UTF8_STRING | letters >"$work/plain.txt" || fail "no plain text"
grep -q 'יונה בן אמתי' "$work/plain.txt" || fail "the plain text is not Jonah in reading order"

# Append after Right: Jonah, the separator, Micah, in one document.
xdotool key --window "$window" Right
wait_until screen_differs "$work/start.xwd" "$work/micah.xwd" || fail "Right did not turn to the next article"
xdotool key --window "$window" ctrl+e
wait_until rtf_has '\*  \*  \*' || fail "no separator after Append"
clip text/rtf >"$work/two.rtf" || fail "no Rich Text after Append"
grep -q '\*  \*  \*  \*  \*' "$work/two.rtf" || fail "no separator between the articles"
[ "$(grep -o '\\rtf1' "$work/two.rtf" | wc -l)" -eq 1 ] || fail "Append made a second document"
pandoc -f rtf -t plain --wrap=none "$work/two.rtf" | letters >"$work/two.txt"
grep -q 'יונה בן אמתי' "$work/two.txt" || fail "Jonah is gone after Append"
grep -q 'מיכה המרשתי' "$work/two.txt" || fail "Micah 1:1 was not appended"

# Another program's document: Append goes after it.
printf '{\\rtf1\\ansi Before the reader.\\par}\r\n' | xclip -selection clipboard -t text/rtf -i
wait_until rtf_has 'Before the reader' || fail "xclip did not take the clipboard"
xdotool key --window "$window" ctrl+e
wait_until rtf_longer_than 1000 || fail "nothing was appended to the other program's document"
clip text/rtf >"$work/after.rtf" || fail "no Rich Text after appending to another program's"
head -c 40 "$work/after.rtf" | grep -q 'Before the reader' || fail "the other document is not first: $(head -c 80 "$work/after.rtf")"
pandoc -f rtf -t plain --wrap=none "$work/after.rtf" | letters >"$work/after.txt"
grep -q 'מיכה המרשתי' "$work/after.txt" || fail "Micah was not appended to the other document"

close_reader
echo "ok"
