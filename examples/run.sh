#!/usr/bin/env bash
# Runs one example with the default data file: examples/run.sh lox-lh2
# The run happens in build/examples/NAME (a copy of the example's INPUT.DAT and
# FOR002.DAT beside data/PYRCAL.DAT); the report is FORT.3 there.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
name="${1:?usage: examples/run.sh NAME (a directory of examples/)}"
src="$root/examples/$name"
[ -f "$src/INPUT.DAT" ] || { echo "no example $name" >&2; exit 2; }
kalp="${KALP:-$root/build/release/kalp}"
run="$root/build/examples/$name"
rm -rf "$run" && mkdir -p "$run"
cp "$src"/*.DAT "$run"/
cp "$root/data/PYRCAL.DAT" "$run"/
(cd "$run" && "$kalp" >console.txt)
echo "$run/FORT.3"
