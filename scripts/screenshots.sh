#!/bin/sh
# Draws the README's pictures: the reader headless at 480 x 800, with
# settings of its own (article 1 in Frank Ruehl CLM at 24 pixels), into
# OUT_DIR:
#   article.png    the first article
#   contents.png   "Choose Section" (command 119)
#   search.png     a search with a hit (command 116, a word, Enter)
#   fonts.png      the font chooser (command 40006), previewing the face
# Run it again whenever a screen changes (`make screenshots`); each new
# dialog gets its picture here, in the README and in the metadata
# (dist/tovanel.metainfo.xml.in).
# usage: scripts/screenshots.sh [PROGRAM [OUT_DIR]]
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$here/build/tovanel}
out=${2:-$here/docs}
[ -x "$program" ] || { echo "screenshots: $program is not built (make build)" >&2; exit 1; }
mkdir -p "$out"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/run"
# A reader that has run before: a first start would open the font chooser.
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Corvanta\\Tovanel (Vowels)]\n%s\n%s\n' \
  '"FontName"="Frank Ruehl CLM"' '"FontSize"=dword:00000018' >"$work/registry.reg"

# Nineveh, first met in Jonah 1:2; typed without points, as the search
# ignores them.
word="נינוה"
cat >"$work/script.txt" <<SCRIPT
screenshot $work/article.png
command 119
screenshot $work/contents.png
key Escape
command 116
text $word
key Enter
screenshot $work/search.png
command 40006
key Down
key Up
screenshot $work/fonts.png
key Escape
SCRIPT

env TOVANEL_REGISTRY="$work/registry.reg" XDG_RUNTIME_DIR="$work/run" \
  "$program" --headless --screen 480x800 --script "$work/script.txt" ||
  { echo "screenshots: the reader failed" >&2; exit 1; }

for shot in article contents search fonts; do
  cp "$work/$shot.png" "$out/$shot.png"
  echo "screenshots: $out/$shot.png"
done
