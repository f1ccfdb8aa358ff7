# Sourced by the Xvfb tests: a scratch folder, the reader's settings and
# instance folder in it, a virtual X display, and cleanup at exit. Sets
# work, xvfb_pid, reader_pid (for the caller to fill) and DISPLAY; fail()
# ends the test with the reader's error output.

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
# Settings of a reader that has run before (a face chosen), so that no font
# chooser comes up; a test may write its own.
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Corvanta\\Tovanel (Vowels)]\n"FontName"="DejaVu Sans"\n' \
  >"$TOVANEL_REGISTRY"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER || true

# Xvfb picks a free display itself and writes its number to descriptor 3.
Xvfb -displayfd 3 -screen 0 800x900x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.err" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.err")"
export DISPLAY=":$(cat "$work/display")"

# Waits for the reader's window and prints its id.
reader_window() {
  timeout 20 xdotool search --sync --name '^Tovanel \(Vowels\)$' | head -n 1
}

# Asks the running reader to close and waits until it has, with status 0.
close_reader() {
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
}
