#!/usr/bin/env bash
# Runs the fuzz targets one after another, each for a time limit, on a working
# corpus under the build folder seeded from the folders the target names. A
# finding stops the run with the fuzzer's report and leaves the failing input
# under BUILD/artifacts/.
#
#   fuzz/run.sh [-b BUILD] [-t SECONDS] [TARGET...] [-- FUZZER-OPTIONS...]
#
# BUILD defaults to build/fuzz (the fuzz preset), SECONDS to 30, the targets to
# all of them. Options after "--" go to every fuzzer (for example -runs=N).
#
# The targets are found, as fuzz/CMakeLists.txt builds them: every *Fuzz.cpp
# under fuzz/ is one, named after its file. Each states its longest input and
# its seed folders (relative to the repository; each must exist) in
# one line of its own near the top:
#   // Fuzz: max_len=16384 seeds=fuzz/corpus/DataSet examples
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

# The targets' sources, in a fixed order.
sources=()
while IFS= read -r source; do sources+=("$source"); done < <(find "$root/fuzz" -name '*Fuzz.cpp' | LC_ALL=C sort)
source_of() {
  local source
  for source in "${sources[@]}"; do
    [ "$(basename "$source" .cpp)" = "$1" ] && { echo "$source"; return 0; }
  done
  return 1
}

if [ ${#targets[@]} -eq 0 ]; then
  for source in "${sources[@]}"; do targets+=("$(basename "$source" .cpp)"); done
fi
# Every name and every line is checked before the first target runs.
declare -A max_lens seed_lists
for target in "${targets[@]}"; do
  if ! source="$(source_of "$target")"; then echo "fuzz/run.sh: unknown target $target" >&2; exit 2; fi
  line="$(grep -m1 '^// Fuzz: ' "$source" || true)"
  if ! [[ "$line" =~ ^//\ Fuzz:\ max_len=([0-9]+)(\ seeds=(.*))?$ ]]; then
    echo "fuzz/run.sh: ${source#"$root"/} has no line \"// Fuzz: max_len=N seeds=FOLDER...\"" >&2
    exit 2
  fi
  max_lens[$target]="${BASH_REMATCH[1]}"
  seed_lists[$target]="${BASH_REMATCH[3]}"
  for dir in ${seed_lists[$target]}; do
    if [ ! -d "$root/$dir" ]; then echo "fuzz/run.sh: ${source#"$root"/} names a seed folder $dir that does not exist" >&2; exit 2; fi
  done
done

mkdir -p "$build/artifacts"
passed=0
for target in "${targets[@]}"; do
  max_len="${max_lens[$target]}"
  seeds="${seed_lists[$target]}"
  binary="$build/fuzz/$target"
  if [ ! -x "$binary" ]; then echo "fuzz/run.sh: $binary not built (cmake --build --preset fuzz)" >&2; exit 2; fi
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  seed_dirs=()
  for dir in $seeds; do seed_dirs+=("$root/$dir"); done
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
