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

# Waits for the reader's window to be mapped and prints its id.
# A visible window whose title matches the shell pattern $1, waited for. The
# titles are UTF-8 (the reader's names its place in Hebrew), which xdotool's
# name search does not match: every window is asked for its name instead.
window_titled() {
  for _ in $(seq 200); do
    for w in $(xdotool search --onlyvisible --classname '.' 2>/dev/null); do
      # shellcheck disable=SC2254  # $1 is a pattern on purpose
      case "$(xdotool getwindowname "$w" 2>/dev/null)" in
        $1) echo "$w"; return 0 ;;
      esac
    done
    sleep 0.1
  done
  return 1
}

# The reader's window: its title ends in the program's name, after the
# place of the top line.
reader_window() { window_titled '*Tovanel (Vowels)'; }

# Runs a command until it succeeds, for at most 10 seconds: the tests wait
# for what they look for, not for a time that a loaded machine may exceed.
wait_until() {
  for _ in $(seq 100); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# Whether the screen now differs from the picture in $1; the new one is $2.
screen_differs() {
  xwd -root -silent >"$2"
  ! cmp -s "$1" "$2"
}

# A picture of the screen, in $1, once it has stayed the same for 0.3 s
# (the window is drawn and presented); fails after 10 seconds.
settled_screen() {
  xwd -root -silent >"$1.last"
  for _ in $(seq 33); do
    sleep 0.3
    xwd -root -silent >"$1"
    cmp -s "$1.last" "$1" && return 0
    mv "$1" "$1.last"
  done
  return 1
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
