#!/bin/sh
# tests/fuzz/fuzz.sh BUILD SECONDS: fuzzes every target of the table the
# build wrote (BUILD/tests/fuzz/fuzz-targets.txt) for SECONDS each, from its
# seeds and what earlier runs kept in BUILD/fuzz/corpus/NAME. An input that
# crashes is kept in BUILD/fuzz/artifacts/NAME/, where `make test` replays it
# from then on; copy it to tests/fuzz/crashes/NAME/ with the fix.
set -eu
build=$1
seconds=$2
fuzz=$build/fuzz

"$build/tests/fuzz/fuzz_make_seeds" "$build/res" "$build/tests/fuzz" >/dev/null
grep -v '^#' "$build/tests/fuzz/fuzz-targets.txt" | while read -r name target seeds; do
  mkdir -p "$fuzz/corpus/$name" "$fuzz/artifacts/$name"
  # libFuzzer stops at a folder that is not there; a target may have none.
  folders=""
  for seed in $seeds; do
    [ -e "$seed" ] && folders="$folders $seed"
  done
  echo "== $name: $seconds s"
  status=0
  # shellcheck disable=SC2086
  "$fuzz/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$fuzz/artifacts/$name/" "$fuzz/corpus/$name" $folders || status=$?
  if [ "$status" -ne 0 ]; then
    echo "== $name stopped with status $status; what it found is in $fuzz/artifacts/$name/" >&2
    exit 1
  fi
done
