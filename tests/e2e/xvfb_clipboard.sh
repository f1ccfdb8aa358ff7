#!/bin/sh
# The clipboard on X: a probe of the platform puts rich text and a large
# Hebrew text on it; xclip, another program, gets the targets, the rich
# text, the text whole (by INCR) and its Latin-1 form; a requester of
# several targets at once gets those it may have, refusals for malformed
# lists. Then xclip owns a document, and the probe reads it and a text back.
# Last, the probe offers its own again and ends: a clipboard manager keeps it.
# usage: xvfb_clipboard.sh PROBE MULTIPLE_REQUESTER MANAGER
set -eu

probe=$1
multiple=$2
manager=$3
. "$(dirname "$0")/xvfb_common.sh"

# SDL's X11 driver and its session bus connection keep allocations for the
# life of the process, with no frames to tell them by: the probe is checked
# for memory errors here, the clipboard's blocks for leaks by its unit tests.
export ASAN_OPTIONS="detect_leaks=0"

command -v xclip >/dev/null || fail "xclip is missing (scripts/install-deps.sh)"

dir="$work/probe"
mkdir "$dir"
printf '{\\rtf1\\ansi{\\fonttbl\\f0 Arial;}\\f0 Shalom\\par}' >"$dir/offer.rtf"
# A Hebrew line, then well over a megabyte: more than one request carries.
{
  printf '\327\251\327\234\327\225\327\235 Shalom\n'
  i=0
  while [ $i -lt 20000 ]; do
    printf 'line %05d of a text too long for one request, sixty-four bytes\n' $i
    i=$((i + 1))
  done
} >"$dir/offer.txt"
[ "$(wc -c <"$dir/offer.txt")" -gt 1048576 ] || fail "the text is not large enough"

wait_file() {
  for _ in $(seq 200); do
    [ -e "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

"$probe" "$dir" 2>"$work/reader.err" &
reader_pid=$!
wait_file "$dir/ready" || fail "the probe did not start"
window_titled 'Clipboard probe' >/dev/null || fail "no probe window appeared"

clip() { timeout 10 xclip -selection clipboard -o "$@"; }
# The clipboard's target $1 holds the text $2.
clip_has() { clip -t "$1" 2>/dev/null | grep -qF "$2"; }

wait_until clip_has TARGETS text/rtf || fail "the probe's clipboard never came"
targets=$(clip -t TARGETS) || fail "no TARGETS"
for t in TARGETS TIMESTAMP MULTIPLE text/rtf text/richtext application/rtf UTF8_STRING \
  'text/plain;charset=utf-8' STRING; do
  printf '%s\n' "$targets" | grep -qxF "$t" || fail "TARGETS lacks $t: $targets"
done

clip -t text/rtf >"$work/rtf" || fail "no text/rtf"
cmp -s "$work/rtf" "$dir/offer.rtf" || fail "text/rtf differs: $(cat "$work/rtf")"
clip -t application/rtf >"$work/rtf2" && cmp -s "$work/rtf2" "$dir/offer.rtf" || fail "application/rtf differs"

clip -t UTF8_STRING >"$work/text" || fail "no UTF8_STRING"
cmp -s "$work/text" "$dir/offer.txt" ||
  fail "UTF8_STRING differs: $(wc -c <"$work/text") bytes of $(wc -c <"$dir/offer.txt")"
clip -t 'text/plain;charset=utf-8' | cmp -s - "$dir/offer.txt" || fail "text/plain;charset=utf-8 differs"
[ "$(clip -t STRING | head -n 1)" = '???? Shalom' ] || fail "STRING is not Latin-1: $(clip -t STRING | head -n 1)"

result=$(timeout 20 "$multiple" "$dir/offer.rtf") || fail "MULTIPLE: $result"
clip -t text/rtf | cmp -s - "$dir/offer.rtf" || fail "no answer after the MULTIPLE requests"

# Another program copies: the probe reads its document and, as its text,
# nothing (that program offers none) until one copies text.
printf '{\\rtf1 from elsewhere}\000' >"$work/doc.rtf"
xclip -selection clipboard -t text/rtf -i "$work/doc.rtf" 2>/dev/null
wait_until clip_has text/rtf 'from elsewhere' || fail "xclip did not take the clipboard"
: >"$dir/read"
wait_file "$dir/read.done" || fail "the probe did not read"
printf '{\\rtf1 from elsewhere}' | cmp -s - "$dir/got.rtf" ||
  fail "the probe read $(cat "$dir/got.rtf" 2>/dev/null || echo nothing) as rich text"
[ -e "$dir/got.txt" ] && fail "the probe still had its own text: $(head -c 80 "$dir/got.txt")"

rm -f "$dir/read.done" "$dir/got.rtf"
printf 'copied \327\220 elsewhere' | xclip -selection clipboard -t UTF8_STRING -i 2>/dev/null
wait_until clip_has UTF8_STRING 'copied' || fail "xclip did not take the clipboard"
: >"$dir/read"
wait_file "$dir/read.done" || fail "the probe did not read again"
[ "$(cat "$dir/got.txt")" = "$(printf 'copied \327\220 elsewhere')" ] ||
  fail "the probe read $(cat "$dir/got.txt" 2>/dev/null || echo nothing) as text"
[ -e "$dir/got.rtf" ] && fail "the probe read rich text nobody offered"

# A large text from another program arrives whole (xclip sends over a
# megabyte by INCR).
rm -f "$dir/read.done" "$dir/got.txt"
xclip -selection clipboard -t UTF8_STRING -i "$dir/offer.txt" 2>/dev/null
wait_until clip_has UTF8_STRING 'Shalom' || fail "xclip did not take the clipboard"
: >"$dir/read"
wait_file "$dir/read.done" || fail "the probe did not read the large text"
cmp -s "$dir/got.txt" "$dir/offer.txt" ||
  fail "the probe read $(cat "$dir/got.txt" 2>/dev/null | wc -c) bytes of $(wc -c <"$dir/offer.txt")"

: >"$dir/offer"
wait_file "$dir/offer.done" || fail "the probe did not offer again"
"$manager" "$work/manager.ready" "$work/saved.rtf" &
manager_pid=$!
wait_file "$work/manager.ready" || fail "the clipboard manager did not start"
: >"$dir/quit"
manager_status=0
wait "$manager_pid" || manager_status=$?
[ "$manager_status" -eq 0 ] || fail "the clipboard manager was not handed the data at exit"
cmp -s "$work/saved.rtf" "$dir/offer.rtf" || fail "the clipboard manager kept $(cat "$work/saved.rtf")"
for _ in $(seq 100); do
  kill -0 "$reader_pid" 2>/dev/null || break
  sleep 0.1
done
status=0
wait "$reader_pid" || status=$?
reader_pid=""
[ "$status" -eq 0 ] || fail "the probe ended with status $status"
echo "ok"
