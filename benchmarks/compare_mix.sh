#!/usr/bin/env bash
# Times "dataset mix", the one command from a CSV to the CSVs of a mix and
# its held-out rows, against the three commands it stands for (dataset
# import, blendrows, dataset export of both files) run one after another, and
# against pandas with imbalanced-learn doing the same task, side by side in
# one run:
#   hold out 20% of each class (stratified) as the test set, draw the
#   smallest class's count of the rows left from each class for training,
#   write both as CSV with the table's column names.
# The CSV is compare_pandas.sh's (the same awk program, the same bytes):
# ROWS rows (default 1000000) of 10 numbers and a class column "kind" of two
# values. Each side runs RUNS times (default 5), the rounds interleaved, each
# run after an untimed sync; wall time and peak resident memory come from GNU
# time (the three commands: the sum of their times, the largest of their
# peaks). The one command's files must be byte for byte the three commands'.
#
#   benchmarks/compare_mix.sh [--runs N] [--build DIR] [--python PY] [ROWS [WORKDIR]]
#
# PY defaults to /usr/bin/python3 (Debian's python3-pandas and
# python3-imblearn); the build folder to build/dev of this checkout.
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
    -h|--help) sed -n '2,21p' "$0"; exit 0 ;;
    *) args+=("$1"); shift ;;
  esac
done
[ ${#args[@]} -ge 1 ] && rows="${args[0]}"
[ ${#args[@]} -ge 2 ] && work="${args[1]}"
dataset="$build/dataset"
blendrows="$build/blendrows"
[ -x "$dataset" ] && [ -x "$blendrows" ] || { echo "build the tools first (cmake --workflow --preset dev)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time is needed (Debian: time)" >&2; exit 1; }
"$python" -c 'import pandas, imblearn, sklearn' 2>/dev/null ||
  { echo "$python cannot import pandas and imblearn (Debian: python3-pandas python3-imblearn)" >&2; exit 1; }
if [ -z "$work" ]; then
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
cd "$work"

echo "== making data.csv: $rows rows of 10 numbers and a class column"
"$root/benchmarks/make_table.sh" "$rows" > data.csv
ls -l data.csv | awk '{ printf "   %d bytes\n", $5 }'

cat > pandas_mix.py <<'PY'
import pandas as pd
from sklearn.model_selection import train_test_split
from imblearn.under_sampling import RandomUnderSampler
frame = pd.read_csv("data.csv")
rest, test = train_test_split(frame, test_size=0.2, stratify=frame["kind"], random_state=1)
train, _ = RandomUnderSampler(random_state=1).fit_resample(rest, rest["kind"])
train.to_csv("pd_train.csv", index=False)
test.to_csv("pd_test.csv", index=False)
PY

# One timed command: its seconds and peak kilobytes appended to the files
# named.
timed() {
  local times="$1" peaks="$2"
  shift 2
  sync
  /usr/bin/time -f '%e %M' -o timing.txt "$@" > /dev/null
  read -r seconds peak < timing.txt
  echo "$seconds" >> "$times"
  echo "$peak" >> "$peaks"
}

# The class files in the order import lists them, the order their values
# first come in the table, which the one command draws them in.
classes=$(awk -F, 'NR > 1 && !seen[$NF]++ { printf "classes/%s.dat ", $NF }' data.csv)

run_one() {
  timed one.t one.m "$dataset" mix --seed 1 --label kind --hold-out 20% --rows min data.csv one_train.csv one_test.csv
}
run_three() {
  rm -rf classes step.t step.m
  timed step.t step.m "$dataset" import --label kind data.csv classes
  # shellcheck disable=SC2086
  timed step.t step.m "$blendrows" --seed 1 --rest rest.dat --hold-out 20% 2 $classes min mix.dat
  timed step.t step.m "$dataset" export --names-from data.csv --label kind mix.dat three_train.csv
  timed step.t step.m "$dataset" export --names-from data.csv --label kind rest.dat three_test.csv
  awk '{ s += $1 } END { print s }' step.t >> three.t
  sort -n step.m | tail -1 >> three.m
}
run_pandas() { timed pandas.t pandas.m "$python" pandas_mix.py; }

rm -f ./*.t ./*.m
for ((round = 1; round <= runs; round++)); do
  run_one
  run_three
  run_pandas
done

cmp -s one_train.csv three_train.csv && cmp -s one_test.csv three_test.csv ||
  { echo "the one command's files differ from the three commands'" >&2; exit 1; }
for side in one pd; do
  [ "$(($(wc -l < ${side}_train.csv) - 1))" -gt 0 ] && [ "$(($(wc -l < ${side}_test.csv) - 1))" -gt 0 ] ||
    { echo "$side wrote no rows" >&2; exit 1; }
done

median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo
echo "$rows rows, medians of $runs interleaved runs; rows written: train $(($(wc -l < one_train.csv) - 1)), test $(($(wc -l < one_test.csv) - 1)) (pandas: $(($(wc -l < pd_train.csv) - 1)), $(($(wc -l < pd_test.csv) - 1)))"
printf '| %-36s | %-8s | %-13s |\n' "side" "time (s)" "peak memory (MB)"
printf '|--------------------------------------|----------|---------------|\n'
for side in one three pandas; do
  case $side in
    one) name="dataset mix" ;;
    three) name="import + blendrows + export x2" ;;
    pandas) name="pandas + imbalanced-learn" ;;
  esac
  printf '| %-36s | %-8s | %-13s |\n' "$name" "$(median $side.t)" "$(awk -v k="$(median $side.m)" 'BEGIN { printf "%.0f", k / 1024 }')"
done
for side in one three pandas; do echo "   $side: seconds [$(tr '\n' ' ' < $side.t)] peak KB [$(tr '\n' ' ' < $side.m)]"; done
