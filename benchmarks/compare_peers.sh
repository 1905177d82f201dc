#!/usr/bin/env bash
# The project against Polars (nodejs-polars 0.25.2) and DuckDB (@duckdb/node-api)
# on the same machine, side by side in one run, the rounds interleaved, and
# the project's own scaling over its threads. Prints two tables: the
# targets, each as a ratio of medians, and the scaling (1, 2, 4, 8 and all
# threads) of every workload of the project.
#
#   benchmarks/compare_peers.sh [--runs N] [--build DIR] [--peers DIR] [--rows R] [--only LIST] [WORKDIR]
#
# It installs the peers from the npm registry into a scratch folder (PEERS,
# default WORKDIR/peers; node and npm must be on the machine), makes the
# inputs once before any timing, then runs every command RUNS times (default
# 5), each round going through all of them in turn, each run after an
# untimed sync, and reports medians in milliseconds:
#
#   import   CSV (R rows, default 1,000,000, of 10 numbers of 15 digits and a
#            class column, 70/30; about 190 MB) to one class file per class:
#            dataset import --label cls / DuckDB COPY ... (PARTITION_BY (cls)),
#            all cores and one thread / Polars partitionBy and writeCSV
#   balance  the same CSV to one balanced, shuffled CSV of R/5 rows (200,000)
#            per class: dataset mix (the one command, the target), and
#            dataset import, blendrows, dataset export / one DuckDB query /
#            Polars sample per class, concat, sample with shuffle
#   export   a labelled class file of R rows (every row one class) to CSV:
#            dataset export --names-from / Polars reading the same rows' CSV
#            and writing it
#   load     FileTools::LoadDataSet of a W1 class file (MakeClassFile R a.dat,
#            timed inside the process: LoadClassFile --times) / wc -w of it
#   mix      the W1 mix of two class files of R rows, R/2 drawn from each, to
#            /dev/null, and the W1 and W1L mixes to a file / the durable-write
#            floor of as many bytes (head -c BYTES > f && sync f)
#   gzip     the W1 mix of a gzip class file (gzip -6) and a plain one / the
#            plain mix
#
# Peak memory (GNU time's %M) of the W1 mix to a file is told as a share of
# its inputs' size. --only takes a comma-separated list of the workloads
# above. WORKDIR defaults to a new temporary folder, removed at the end; it
# needs about 2 GB.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/dev"
runs=5
rows=1000000
peers=""
only="import,balance,export,load,mix,gzip"
work=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --build) build="$(cd "$2" && pwd)"; shift 2 ;;
    --peers) peers="$2"; shift 2 ;;
    --rows) rows="$2"; shift 2 ;;
    --only) only="$2"; shift 2 ;;
    -h|--help) sed -n '2,38p' "$0"; exit 0 ;;
    *) work="$1"; shift ;;
  esac
done
dataset="$build/dataset"
blendrows="$build/blendrows"
make_class="$build/benchmarks/MakeClassFile"
load_class="$build/benchmarks/LoadClassFile"
for tool in "$dataset" "$blendrows" "$make_class" "$load_class"; do
  [ -x "$tool" ] || { echo "no $tool: build it first (cmake --workflow --preset dev)" >&2; exit 1; }
done
command -v node > /dev/null && command -v npm > /dev/null || { echo "node and npm are needed" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time is needed (Debian: time)" >&2; exit 1; }
if [ -z "$work" ]; then
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
work="$(cd "$work" && pwd)"
[ -n "$peers" ] || peers="$work/peers"
mkdir -p "$peers"
peers="$(cd "$peers" && pwd)"
cd "$work"
wanted() { case ",$only," in *",$1,"*) return 0 ;; esac; return 1; }
cores=$("$blendrows" --help > /dev/null; nproc)
half=$((rows / 2))
per_class=$((rows / 5))

echo "== the peers, from the npm registry, into $peers"
if [ ! -d "$peers/node_modules/nodejs-polars" ] || [ ! -d "$peers/node_modules/@duckdb/node-api" ]; then
  (cd "$peers" && { [ -f package.json ] || npm init -y > /dev/null; } &&
    npm install --no-audit --no-fund nodejs-polars@0.25.2 nodejs-polars-linux-x64-gnu@0.25.2 @duckdb/node-api > /dev/null)
fi
echo "   nodejs-polars $(node -p "require('$peers/node_modules/nodejs-polars/package.json').version")," \
  "@duckdb/node-api $(node -p "require('$peers/node_modules/@duckdb/node-api/package.json').version")"

echo "== the inputs: $rows rows"
awk -v rows="$rows" -v one=0 'BEGIN {
  srand(1)
  print "f0,f1,f2,f3,f4,f5,f6,f7,f8,f9,cls"
  split("1 10 100 1000 0.01 1 1 5 0.5 10000", scale, " ")
  for (r = 0; r < rows; r++) {
    line = ""
    for (c = 1; c <= 10; c++) line = line sprintf("%.15g,", (rand() - 0.5) * 2 * scale[c])
    print line (rand() < 0.7 ? "alpha" : "beta")
  }
}' > data.csv
# The rows of one class: a labelled class file of every row, and its CSV.
sed '2,$ s/,beta$/,alpha/' data.csv > one.csv
rm -rf one && "$dataset" import --header --label cls one.csv one > /dev/null
"$make_class" "$rows" a.dat --seed 1 > /dev/null
"$make_class" "$rows" b.dat --seed 2 > /dev/null
"$make_class" "$rows" la.dat --seed 1 --label cls_1 --label w > /dev/null
"$make_class" "$rows" lb.dat --seed 2 --label cls_2 --label w > /dev/null
gzip -6 -c a.dat > a.dat.gz
ls -l data.csv one/alpha.dat a.dat la.dat a.dat.gz | awk '{ printf "   %-14s %d bytes\n", $9, $5 }'

cat > "$peers/polars_import.js" <<'JS'
const pl = require('nodejs-polars');
const fs = require('fs');
fs.mkdirSync('pl_classes', { recursive: true });
const df = pl.readCSV('data.csv');
for (const part of df.partitionBy('cls')) {
  part.writeCSV(`pl_classes/${part.getColumn('cls').get(0)}.csv`);
}
JS
cat > "$peers/polars_balance.js" <<'JS'
const pl = require('nodejs-polars');
const df = pl.readCSV('data.csv');
const n = Number(process.argv[2]);
const parts = ['alpha', 'beta'].map((v) => df.filter(pl.col('cls').eq(pl.lit(v))).sample({ n }));
pl.concat(parts).sample({ frac: 1, shuffle: true }).writeCSV('pl_balanced.csv');
JS
cat > "$peers/polars_export.js" <<'JS'
const pl = require('nodejs-polars');
pl.readCSV('one.csv').writeCSV('pl_one.csv');
JS
cat > "$peers/duckdb_run.mjs" <<'JS'
import { DuckDBInstance } from '@duckdb/node-api';
const [threads, what, perClass] = process.argv.slice(2);
const instance = await DuckDBInstance.create(':memory:', threads === 'all' ? {} : { threads });
const db = await instance.connect();
if (what === 'import') {
  await db.run("COPY (SELECT * FROM read_csv('data.csv')) TO 'duck_classes' (FORMAT CSV, PARTITION_BY (cls), OVERWRITE)");
} else {
  await db.run(`COPY (SELECT * EXCLUDE (r) FROM (SELECT *, row_number() OVER (PARTITION BY cls ORDER BY random()) AS r
                FROM read_csv('data.csv')) WHERE r <= ${Number(perClass)} ORDER BY random()) TO 'duck_balanced.csv' (FORMAT CSV)`);
}
JS
node_run() { node "$peers/$1" "${@:2}"; }

# The workloads, each a command: name and words.
declare -A cmd
names=()
add() { names+=("$1"); cmd[$1]="${*:2}"; }
thread_counts=(1 2 4 8 "$cores")
if wanted import; then
  for t in "${thread_counts[@]}"; do add "import_t$t" run_import "$t"; done
  add import_polars node_run polars_import.js
  add import_duckdb node_run duckdb_run.mjs all import
  add import_duckdb1 node_run duckdb_run.mjs 1 import
fi
if wanted balance; then
  for t in "${thread_counts[@]}"; do add "onecmd_t$t" run_onecmd "$t"; done
  for t in "${thread_counts[@]}"; do add "balance_t$t" run_balance "$t"; done
  add balance_polars node_run polars_balance.js "$per_class"
  add balance_duckdb node_run duckdb_run.mjs all balance "$per_class"
fi
if wanted export; then
  for t in "${thread_counts[@]}"; do add "export_t$t" run_export "$t"; done
  add export_polars node_run polars_export.js
fi
if wanted load; then
  for t in "${thread_counts[@]}"; do add "load_t$t" run_load "$t"; done
  add load_wc run_wc
fi
if wanted mix; then
  for t in "${thread_counts[@]}"; do add "mixnull_t$t" run_mix "$t" a.dat b.dat /dev/null; done
  for t in "${thread_counts[@]}"; do add "mixfile_t$t" run_mix "$t" a.dat b.dat mix.dat; done
  for t in "${thread_counts[@]}"; do add "mixlfile_t$t" run_mix "$t" la.dat lb.dat mixl.dat; done
  add floor_w1 run_floor a.dat
  add floor_w1l run_floor la.dat
fi
if wanted gzip; then
  for t in "${thread_counts[@]}"; do add "gzip_t$t" run_mix "$t" a.dat.gz b.dat /dev/null; done
  for t in "${thread_counts[@]}"; do add "plain_t$t" run_mix "$t" a.dat b.dat /dev/null; done
fi

run_import() { rm -rf classes; "$dataset" import --threads "$1" --header --label cls data.csv classes > /dev/null; }
# The experiments' one command: CSV in, the balanced, shuffled CSV out.
run_onecmd() { "$dataset" mix --threads "$1" --header --label cls --rows "$per_class" --seed 7 data.csv onecmd.csv; }
run_balance() {
  rm -rf bal_classes
  "$dataset" import --threads "$1" --header --label cls data.csv bal_classes > /dev/null
  "$blendrows" --threads "$1" --seed 7 2 bal_classes/alpha.dat bal_classes/beta.dat "$per_class" "$per_class" bal_mix.dat
  "$dataset" export --threads "$1" --names-from data.csv bal_mix.dat balanced.csv > /dev/null
}
run_export() { "$dataset" export --threads "$1" --names-from one.csv one/alpha.dat one_back.csv > /dev/null; }
# The load as timed inside the process, in milliseconds.
run_load() { "$load_class" a.dat --times --threads "$1" | awk '/^load/ { printf "%d", $2 * 1000 }' > load_ms; }
run_wc() { wc -w a.dat > /dev/null; }
run_mix() { "$blendrows" --threads "$1" --seed 1 2 "$2" "$3" "$half" "$half" "$4"; }
# The bytes the mix of $1 writes, written and flushed to disk.
run_floor() {
  local bytes
  bytes=$(cat "floor_$1.bytes")
  head -c "$bytes" "$1" > floor.dat && sync floor.dat
}
if wanted mix; then
  run_mix 1 a.dat b.dat mix.dat && stat -c %s mix.dat > floor_a.dat.bytes
  run_mix 1 la.dat lb.dat mixl.dat && stat -c %s mixl.dat > floor_la.dat.bytes
fi

# Milliseconds of one run, after an untimed sync (the load's own, inside).
timed() {
  sync
  local start end
  start=$(date +%s%N)
  "$@" || return 1
  end=$(date +%s%N)
  if [ "$1" = run_load ]; then cat load_ms; else echo $(( (end - start) / 1000000 )); fi
}

echo "== $runs rounds of ${#names[@]} commands (machine: $cores cores usable, load $(cut -d' ' -f1-3 /proc/loadavg))"
declare -A times
for name in "${names[@]}"; do times[$name]=""; done
for ((round = 1; round <= runs; round++)); do
  for name in "${names[@]}"; do
    # shellcheck disable=SC2086
    if ! took=$(timed ${cmd[$name]}); then echo "failed: ${cmd[$name]}" >&2; exit 1; fi
    times[$name]+="$took "
  done
  echo "   round $round done, load $(cut -d' ' -f1-3 /proc/loadavg)"
done
median() { tr ' ' '\n' | grep -v '^$' | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
declare -A med
for name in "${names[@]}"; do med[$name]=$(echo "${times[$name]}" | median); done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
all=$cores

# What each side wrote holds the rows it should.
if wanted import; then
  [ $(( $(wc -l < pl_classes/alpha.csv) + $(wc -l < pl_classes/beta.csv) - 2 )) -eq "$rows" ] || { echo "Polars' classes lack rows" >&2; exit 1; }
  "$dataset" info classes/alpha.dat classes/beta.dat | awk '{ s += $2 } END { exit s == '"$rows"' ? 0 : 1 }' ||
    { echo "the class files lack rows" >&2; exit 1; }
fi
if wanted balance; then
  for f in onecmd.csv balanced.csv pl_balanced.csv duck_balanced.csv; do
    [ "$(($(wc -l < $f) - 1))" -eq $((2 * per_class)) ] || { echo "$f does not hold $((2 * per_class)) rows" >&2; exit 1; }
  done
fi

echo
echo "Targets (medians of $runs interleaved rounds, ms; all threads: $all)"
printf '| %-44s | %-9s | %-9s | %-7s | %-8s |\n' "work" "project" "peer" "ratio" "target"
printf '|%s|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..46})" "-----------" "-----------" "---------" "----------"
row() { printf '| %-44s | %-9s | %-9s | %-7s | %-8s |\n' "$1" "$2" "$3" "$(ratio "$2" "$3")" "$4"; }
if wanted import; then
  row "import / Polars" "${med[import_t$all]}" "${med[import_polars]}" "<= 0.7"
  row "import / DuckDB" "${med[import_t$all]}" "${med[import_duckdb]}" "<= 0.6"
  row "import / DuckDB, 1 thread each" "${med[import_t1]}" "${med[import_duckdb1]}" "-"
fi
if wanted balance; then
  row "balanced CSV (dataset mix) / Polars" "${med[onecmd_t$all]}" "${med[balance_polars]}" "<= 0.8"
  row "balanced CSV (import, mix, export) / Polars" "${med[balance_t$all]}" "${med[balance_polars]}" "-"
  row "balanced CSV / DuckDB" "${med[balance_t$all]}" "${med[balance_duckdb]}" "-"
fi
if wanted export; then row "export / Polars read and write" "${med[export_t$all]}" "${med[export_polars]}" "<= 0.7"; fi
if wanted load; then row "LoadDataSet (W1) / wc -w" "${med[load_t$all]}" "${med[load_wc]}" "<= 0.25"; fi
if wanted mix; then
  row "W1 mix to /dev/null / its 1 thread" "${med[mixnull_t$all]}" "${med[mixnull_t1]}" "<= 0.3"
  row "W1 mix to a file / durable-write floor" "${med[mixfile_t$all]}" "${med[floor_w1]}" "<= 1.2"
  row "W1L mix to a file / durable-write floor" "${med[mixlfile_t$all]}" "${med[floor_w1l]}" "<= 1.2"
fi
if wanted gzip; then row "gzip W1 mix / plain W1 mix" "${med[gzip_t$all]}" "${med[plain_t$all]}" "<= 1.3"; fi

echo
echo "Scaling of the project (medians, ms; ratio to 1 thread in brackets)"
printf '| %-18s |' "work"
for t in "${thread_counts[@]}"; do printf ' %-13s |' "$t threads"; done
echo
for w in import onecmd balance export load mixnull mixfile mixlfile gzip; do
  [ -n "${med[${w}_t1]:-}" ] || continue
  printf '| %-18s |' "$w"
  for t in "${thread_counts[@]}"; do printf ' %-13s |' "${med[${w}_t$t]} ($(ratio "${med[${w}_t$t]}" "${med[${w}_t1]}"))"; done
  echo
done

if wanted mix; then
  peak=$(/usr/bin/time -f %M "$blendrows" --seed 1 2 a.dat b.dat "$half" "$half" mix.dat 2>&1 >/dev/null | tail -1)
  inputs=$(( $(stat -c %s a.dat) + $(stat -c %s b.dat) ))
  echo
  echo "Peak memory of the W1 mix to a file, all threads: $peak KB, $(ratio "$((peak * 1024))" "$inputs") of its inputs (target <= 0.3)"
fi
echo
for name in "${names[@]}"; do echo "   $name: [${times[$name]% }]"; done
