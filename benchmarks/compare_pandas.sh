#!/usr/bin/env bash
# Times the dataset tool against pandas on the same CSV file, side by side in
# one run, and prints the medians and their ratios:
#   import   dataset import --label kind data.csv classes
#            against read_csv and a to_csv per class (one process)
#   export   dataset export --names-from data.csv of each class file
#            against read_csv and to_csv of each class's CSV that pandas wrote
#            (one process for all of them)
# The CSV has ROWS rows (default 1000000) of 10 numbers of mixed magnitude,
# at most 7 significant digits (a few in exponent form), and a class column
# "kind" of two values, made once with awk before any timing. Each command
# runs RUNS times (default 5), the rounds interleaved so that a shared
# machine's changing pace falls on both alike, each after an untimed sync.
#
#   benchmarks/compare_pandas.sh [--runs N] [--build DIR] [--python PY] [ROWS [WORKDIR]]
#
# PY defaults to /usr/bin/python3 (Debian's python3-pandas); the build folder
# to build/dev of this checkout. WORKDIR defaults to a new temporary folder,
# removed at the end.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/dev"
python=/usr/bin/python3
runs=5
rows=1000000
work=""
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --python) python="$2"; shift 2 ;;
    -h|--help) sed -n '2,22p' "$0"; exit 0 ;;
    *) args+=("$1"); shift ;;
  esac
done
[ ${#args[@]} -ge 1 ] && rows="${args[0]}"
[ ${#args[@]} -ge 2 ] && work="${args[1]}"
tool="$build/dataset"
[ -x "$tool" ] || { echo "no $tool: build it first (cmake --workflow --preset dev)" >&2; exit 1; }
"$python" -c 'import pandas' 2>/dev/null || { echo "$python cannot import pandas (Debian: python3-pandas)" >&2; exit 1; }
if [ -z "$work" ]; then
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
cd "$work"

echo "== making data.csv: $rows rows of 10 numbers and a class column"
"$root/benchmarks/make_table.sh" "$rows" > data.csv
ls -l data.csv | awk '{ printf "   %d bytes\n", $5 }'

cat > pandas_import.py <<'PY'
import os, sys
import pandas as pd
frame = pd.read_csv("data.csv")
os.makedirs("pd_classes", exist_ok=True)
for value, part in frame.groupby("kind", sort=False):
    part.to_csv(os.path.join("pd_classes", f"{value}.csv"), index=False)
PY
cat > pandas_export.py <<'PY'
import pandas as pd
for value in ("alpha", "beta"):
    pd.read_csv(f"pd_classes/{value}.csv").to_csv(f"pd_{value}.csv", index=False)
PY

run_import_dataset() { "$tool" import --label kind data.csv classes > /dev/null; }
run_import_pandas() { "$python" pandas_import.py; }
run_export_dataset() {
  "$tool" export --names-from data.csv classes/alpha.dat ds_alpha.csv > /dev/null
  "$tool" export --names-from data.csv classes/beta.dat ds_beta.csv > /dev/null
}
run_export_pandas() { "$python" pandas_export.py; }

# Seconds of one run, to the millisecond.
timed() {
  sync
  local start end
  start=$(date +%s%N)
  "$@"
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 ))
}

names=(import_dataset import_pandas export_dataset export_pandas)
declare -A times
for name in "${names[@]}"; do times[$name]=""; done
for ((round = 1; round <= runs; round++)); do
  for name in "${names[@]}"; do
    times[$name]+="$(timed "run_$name") "
  done
  echo "   round $round: ${times[import_dataset]##* }" >/dev/null
done

median() { tr ' ' '\n' | grep -v '^$' | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
declare -A med
for name in "${names[@]}"; do med[$name]=$(echo "${times[$name]}" | median); done

# The two sides hold the same rows.
ds_rows=$(( $(wc -l < ds_alpha.csv) + $(wc -l < ds_beta.csv) - 2 ))
pd_rows=$(( $(wc -l < pd_alpha.csv) + $(wc -l < pd_beta.csv) - 2 ))
[ "$ds_rows" -eq "$rows" ] && [ "$pd_rows" -eq "$rows" ] || { echo "row counts differ: $ds_rows, $pd_rows" >&2; exit 1; }

echo
echo "$rows rows, medians of $runs runs (ms), all runs in brackets"
printf '| %-8s | %-10s | %-10s | %-14s |\n' "workload" "dataset" "pandas" "pandas/dataset"
printf '|----------|------------|------------|----------------|\n'
for work_name in import export; do
  d=${med[${work_name}_dataset]}
  p=${med[${work_name}_pandas]}
  printf '| %-8s | %-10s | %-10s | %-14s |\n' "$work_name" "$d" "$p" "$(awk -v p="$p" -v d="$d" 'BEGIN { printf "%.1f", p / d }')"
done
for name in "${names[@]}"; do echo "   $name: [${times[$name]% }]"; done
