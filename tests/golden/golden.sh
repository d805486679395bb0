#!/usr/bin/env bash
# Golden reports: every example of examples/ run as a user runs it (the kalp
# program in a scratch directory beside the default data file), its report
# (FORT.3), console output and results tape (FORT.9, as a hex listing so that a
# review shows which bytes moved) compared byte for byte with the expected files
# in tests/golden/NAME/. The run date and the SECONDS figure are masked: they
# are the only parts of a report that change from one run to the next.
#
#   tests/golden/golden.sh check NAME      compare one example (the ctest)
#   tests/golden/golden.sh bless [NAME...] rewrite the expected files (all
#                                          examples when none is named)
#
# KALP names the program (default build/release/kalp).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
kalp="${KALP:-$root/build/release/kalp}"
golden="$root/tests/golden"

# The run's outputs, masked, into directory $2 for example $1.
produce() {
  local name="$1" out="$2" run
  run="$(mktemp -d "${TMPDIR:-/tmp}/kalp_golden_${name}_XXXXXX")"
  cp "$root/examples/$name"/*.DAT "$run"/
  cp "$root/data/PYRCAL.DAT" "$run"/
  local status=0
  (cd "$run" && "$kalp" >console.txt 2>diagnostics.txt) || status=$?
  mkdir -p "$out"
  for f in FORT.3 console.txt; do
    [ -f "$run/$f" ] || continue
    sed -E -e 's#(COMPUTER RUN DATE  )[0-9]{2}/[0-9]{2}/[0-9]{4}#\1MM/DD/YYYY#' \
      -e 's#(SECONDS = +)[0-9.]+#\1SSSSSS#' "$run/$f" >"$out/$f"
  done
  if [ -f "$run/FORT.9" ]; then od -A d -v -t x1 "$run/FORT.9" >"$out/FORT.9.hex"; fi
  if [ -s "$run/diagnostics.txt" ] || [ "$status" -ne 0 ]; then
    { echo "exit status $status"; cat "$run/diagnostics.txt"; } >"$out/diagnostics.txt"
  fi
  rm -rf "$run"
}

examples() {
  local d
  for d in "$root"/examples/*/; do
    [ -f "$d/INPUT.DAT" ] && basename "$d"
  done
}

case "${1:-}" in
check)
  name="${2:?usage: golden.sh check NAME}"
  [ -d "$golden/$name" ] || { echo "no expected files for $name: run tests/golden/golden.sh bless $name" >&2; exit 1; }
  got="$(mktemp -d "${TMPDIR:-/tmp}/kalp_golden_got_XXXXXX")"
  trap 'rm -rf "$got"' EXIT
  produce "$name" "$got"
  if ! diff -r -u "$golden/$name" "$got"; then
    echo "$name: the run differs from tests/golden/$name (re-bless after an intended change: tests/golden/golden.sh bless $name)" >&2
    exit 1
  fi
  ;;
bless)
  shift
  names=("$@")
  [ ${#names[@]} -gt 0 ] || mapfile -t names < <(examples)
  for name in "${names[@]}"; do
    rm -rf "${golden:?}/$name"
    produce "$name" "$golden/$name"
    echo "blessed tests/golden/$name"
  done
  ;;
list) examples ;;
*)
  echo "usage: golden.sh check NAME | bless [NAME...] | list" >&2
  exit 2
  ;;
esac
