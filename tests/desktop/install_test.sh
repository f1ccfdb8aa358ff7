#!/bin/sh
# `cmake --install` into a scratch prefix: every file is where the launcher,
# the metadata and the icon theme look for it, the program runs from there
# headless on a one-line script, and DESTDIR puts the same tree under it.
# usage: install_test.sh BUILD_DIR APP_ID VERSION
set -eu
build=$1
app=$2
version=$3
. "$(dirname "$0")/common.sh"

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$work/install.log")"

# Exactly these files, nothing else.
cat >"$work/expected" <<LIST
bin/tovanel
share/applications/$app.desktop
share/doc/tovanel/copyright
share/icons/hicolor/128x128/apps/$app.png
share/icons/hicolor/256x256/apps/$app.png
share/icons/hicolor/32x32/apps/$app.png
share/icons/hicolor/64x64/apps/$app.png
share/man/man1/tovanel.1.gz
share/metainfo/$app.metainfo.xml
LIST
(cd "$prefix" && find . -type f -o -type l | sed 's:^\./::' | LC_ALL=C sort) >"$work/installed"
diff -u "$work/expected" "$work/installed" >&2 || fail "the installed files differ from the list"

# The launcher: its program is the installed one, its icon is in the theme at
# every size, its window class is the program's.
desktop=$prefix/share/applications/$app.desktop
exec_name=$(desktop_value "$desktop" Exec)
[ "$exec_name" = "tovanel" ] || fail "Exec is '$exec_name'"
[ -x "$prefix/bin/$exec_name" ] || fail "Exec=$exec_name is not in bin/"
[ "$(desktop_value "$desktop" TryExec)" = "$exec_name" ] || fail "TryExec differs from Exec"
icon=$(desktop_value "$desktop" Icon)
[ "$icon" = "$app" ] || fail "Icon is '$icon'"
[ "$(desktop_value "$desktop" StartupWMClass)" = "$app" ] || fail "StartupWMClass is not $app"
[ "$(desktop_value "$desktop" Name)" = "Tovanel (Vowels)" ] || fail "Name is not 'Tovanel (Vowels)'"
for n in 32 64 128 256; do
  png=$prefix/share/icons/hicolor/${n}x$n/apps/$icon.png
  [ "$(png_size "$png")" = "${n}x$n" ] || fail "$png is $(png_size "$png"), not ${n}x$n"
done

# The metadata: the same id, the launcher it names is installed, the same
# icon, the installed program.
meta=$prefix/share/metainfo/$app.metainfo.xml
[ "$(xml_text "$meta" id)" = "$app" ] || fail "the metadata's id is not $app"
[ "$(xml_text "$meta" launchable)" = "$app.desktop" ] || fail "the metadata's launchable is not $app.desktop"
[ -f "$prefix/share/applications/$(xml_text "$meta" launchable)" ] || fail "the launchable is not installed"
[ "$(xml_text "$meta" icon)" = "$icon" ] || fail "the metadata's icon is not the launcher's"
[ -x "$prefix/bin/$(xml_text "$meta" binary)" ] || fail "the metadata's binary is not installed"
grep -q 'CC-BY-4.0' "$meta" || fail "the metadata does not name the text's licence"

# The manual page reads and has its sections.
gzip -dc "$prefix/share/man/man1/tovanel.1.gz" >"$work/tovanel.1" || fail "the manual page is not gzip"
for s in NAME SYNOPSIS OPTIONS KEYS ENVIRONMENT FILES; do
  grep -q "^\.SH $s" "$work/tovanel.1" || fail "the manual page has no $s"
done
for v in TOVANEL_REGISTRY XDG_CONFIG_HOME XDG_RUNTIME_DIR SDL_VIDEODRIVER; do
  grep -q "^\.B $v" "$work/tovanel.1" || fail "the manual page's ENVIRONMENT lacks $v"
done

# The program itself, from the prefix.
program=$prefix/bin/tovanel
check_version "$program" "$version"
"$program" --help >"$work/help" || fail "--help ended with status $?"
for o in --screen --headless --script --close --help --version /today Page Ctrl+D registry.reg \
         TOVANEL_REGISTRY; do
  grep -q -- "$o" "$work/help" || fail "--help does not mention $o"
done
status=0
"$program" --no-such-option >"$work/bad.out" 2>"$work/bad.err" || status=$?
[ "$status" -eq 2 ] || fail "an unknown option ended with status $status"
[ "$(head -n 1 "$work/bad.err")" = "tovanel: unknown option '--no-such-option'" ] ||
  fail "an unknown option said: $(head -n 1 "$work/bad.err")"
grep -q -- "--help" "$work/bad.err" || fail "an unknown option gave no usage hint"
[ -s "$work/bad.out" ] && fail "an unknown option printed on standard output"
run_installed "$program"

# DESTDIR: the same tree under it, the prefix as given.
DESTDIR=$work/dest cmake --install "$build" --prefix /opt/tovanel-test >"$work/destdir.log" 2>&1 ||
  fail "cmake --install with DESTDIR failed: $(cat "$work/destdir.log")"
(cd "$work/dest/opt/tovanel-test" && find . -type f -o -type l | sed 's:^\./::' | LC_ALL=C sort) >"$work/dest.list"
diff -u "$work/expected" "$work/dest.list" >&2 || fail "DESTDIR installed other files"
echo "ok: $(wc -l <"$work/expected") files under the prefix"
