#!/usr/bin/env bash
# Line coverage of src/: the test suite, then every seed of the fuzz corpora
# (fuzz/corpus/run: answer file, card file, data file and results tape split
# at "@@@@" lines; fuzz/corpus/data: a data file for the fixed data-fuzzing run) through
# the program binary, measured with clang's source-based coverage.
#   tools/coverage.sh            # prints the per-file table and the total
# Further corpus directories (a fuzzing campaign's, say) are run too when named
# in KALP_COVERAGE_RUN_DIRS and KALP_COVERAGE_DATA_DIRS (colon-separated).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
build=build/coverage
prof="$build/profiles"
cmake --preset coverage >/dev/null
cmake --build --preset coverage -j"$(nproc)" --target kalp kalp_tests >/dev/null
rm -rf "$prof" && mkdir -p "$prof"
export LLVM_PROFILE_FILE="$root/$prof/%p-%m.profraw"
ctest --test-dir "$build" -j"$(nproc)" >/dev/null || echo "coverage: some tests failed" >&2

# The seeds as the fuzz targets run them, each on a scratch directory.
python3 - "$root" "$build/kalp" <<'PY'
import os, subprocess, sys, tempfile, glob
root, kalp = sys.argv[1], os.path.abspath(sys.argv[2])
default = open(os.path.join(root, 'data/PYRCAL.DAT'), 'rb').read()
src = open(os.path.join(root, 'fuzz/fuzz_data.cpp')).read()
def literal(name):
    import re
    body = re.search(name + r' =\s*((?:\s*"[^"]*"\s*)+);', src).group(1)
    return ''.join(re.findall(r'"([^"]*)"', body)).encode().decode('unicode_escape').encode()
def run(inp, cards, data, tape=None):
    with tempfile.TemporaryDirectory() as d:
        files = [('INPUT.DAT', inp), ('FOR002.DAT', cards), ('PYRCAL.DAT', data)]
        if tape is not None:
            files.append(('FORT.9', tape))
        for name, text in files:
            open(os.path.join(d, name), 'wb').write(text)
        try:
            subprocess.run([kalp], cwd=d, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=120)
        except subprocess.TimeoutExpired:
            pass
def files(kind, env):
    dirs = [os.path.join(root, 'fuzz/corpus', kind)] + [d for d in os.environ.get(env, '').split(':') if d]
    return sorted(f for d in dirs for f in glob.glob(os.path.join(d, '*')) if os.path.isfile(f))
for f in files('run', 'KALP_COVERAGE_RUN_DIRS'):
    b = open(f, 'rb').read()
    parts = []
    while len(parts) < 3 and b'\n@@@@\n' in b:
        at = b.index(b'\n@@@@\n')
        parts.append(b[:at + 1])
        b = b[at + 6:]
    parts.append(b)
    run(parts[0], parts[1] if len(parts) > 1 else b'', parts[2] if len(parts) > 2 else default,
        parts[3] if len(parts) > 3 else None)
for f in files('data', 'KALP_COVERAGE_DATA_DIRS'):
    run(literal('kAnswers'), literal('kCards'), open(f, 'rb').read())
PY

llvm-profdata merge -sparse "$prof"/*.profraw -o "$build/kalp.profdata"
llvm-cov report "$build/kalp" -object "$build/tests/kalp_tests" \
  -instr-profile "$build/kalp.profdata" "$root/src"
