#!/usr/bin/env bash
# Runs the fuzz targets one after another, each for a time limit, on a working
# corpus under the build folder seeded from fuzz/corpus/, the example class
# files and the test fixtures. A finding stops the run with the fuzzer's
# report and leaves the failing input under BUILD/artifacts/.
#
#   fuzz/run.sh [-b BUILD] [-t SECONDS] [TARGET...] [-- FUZZER-OPTIONS...]
#
# BUILD defaults to build/fuzz (the fuzz preset), SECONDS to 30, the targets to
# all of them. Options after "--" go to every fuzzer (for example -runs=N).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/fuzz"
seconds=30
targets=()
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    -b) build="$(cd "$2" && pwd)"; shift 2 ;;
    -t) seconds="$2"; shift 2 ;;
    --) shift; extra=("$@"); break ;;
    *) targets+=("$1"); shift ;;
  esac
done

# Target, longest input, seed folders (relative to the repository).
table=(
  "KQMLParseFuzz 4096 fuzz/corpus/KQML"
  "KQMLRoundTripFuzz 4096 fuzz/corpus/KQML"
  "DataSetReaderFuzz 16384 fuzz/corpus/DataSet examples tests/data"
  "LabelListReaderFuzz 2048 fuzz/corpus/LabelList"
  "ChunkReaderFuzz 16384 fuzz/corpus/Chunk"
  "HeaderProbeFuzz 4096 fuzz/corpus/DataSet examples tests/data"
  "CommandLineFuzz 512 fuzz/corpus/CommandLine"
)

if [ ${#targets[@]} -eq 0 ]; then
  for row in "${table[@]}"; do targets+=("${row%% *}"); done
fi

mkdir -p "$build/artifacts"
passed=0
for target in "${targets[@]}"; do
  row=""
  for candidate in "${table[@]}"; do
    [ "${candidate%% *}" = "$target" ] && row="$candidate"
  done
  if [ -z "$row" ]; then echo "fuzz/run.sh: unknown target $target" >&2; exit 2; fi
  read -r _ max_len seeds <<<"$row"
  binary="$build/fuzz/$target"
  if [ ! -x "$binary" ]; then echo "fuzz/run.sh: $binary not built (cmake --build --preset fuzz)" >&2; exit 2; fi
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  seed_dirs=()
  for dir in $seeds; do
    [ -d "$root/$dir" ] && seed_dirs+=("$root/$dir")
  done
  echo "== fuzzing $target for ${seconds}s (inputs up to $max_len bytes)"
  log="$build/$target.log"
  status=0
  "$binary" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build/artifacts/$target-" -print_final_stats=1 "${extra[@]}" \
    "$corpus" "${seed_dirs[@]}" >"$log" 2>&1 || status=$?
  if [ $status -ne 0 ]; then
    grep -v "^#" "$log" | tail -n 80 >&2
    echo "fuzz/run.sh: $target failed (status $status); log $log" >&2
    echo "fuzz: $passed passed, 1 failed"
    exit 1
  fi
  grep -E '^Done' "$log" | sed "s/^/  /"
  passed=$((passed + 1))
done
echo "fuzz: $passed passed, 0 failed"
