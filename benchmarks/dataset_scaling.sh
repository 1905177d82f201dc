#!/usr/bin/env bash
# How the dataset tool's costs grow with what a table holds, where they once
# grew faster than the table:
#
#   - import --label of a CSV with N distinct class values (default 20000 and
#     100000): wall time and peak memory (GNU time), and with --syscalls the
#     flushes to disk it asks for (strace -c: fsync, syncfs, sync_file_range);
#   - info --labels and export --label-values of a file of 2 rows of K labels
#     each, K doubling from 40000: the work of each (instructions, with perf;
#     else user time) and its growth per doubling, which stays near 2 where
#     the labels are found by hash, and nears 4 where they are searched.
#
#   benchmarks/dataset_scaling.sh [--syscalls] [--classes "N..."] [--labels "K..."] [WORKDIR]
#
# Builds nothing: run it after the dev build (build/dev/dataset). WORKDIR
# (default: a new folder under /tmp, removed at the end) needs about
# 150 MB. On a shared machine, run it twice and take the lower figures.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dataset="$root/build/dev/dataset"
classes="20000 100000"
labels="40000 80000 160000 320000"
syscalls=0
work=""
while [ $# -gt 0 ]; do
  case "$1" in
    --syscalls) syscalls=1; shift ;;
    --classes) classes="$2"; shift 2 ;;
    --labels) labels="$2"; shift 2 ;;
    *) work="$1"; shift ;;
  esac
done
[ -x "$dataset" ] || { echo "dataset_scaling.sh: $dataset not built (cmake --build --preset dev)" >&2; exit 2; }
command -v /usr/bin/time >/dev/null || { echo "dataset_scaling.sh: needs GNU time (apt-get install time)" >&2; exit 2; }
if [ -z "$work" ]; then
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
cd "$work"

echo "== import --label, one class per row"
for n in $classes; do
  awk -v n="$n" 'BEGIN { print "a,b,cls"; for (i = 0; i < n; i++) printf "%d,%.1f,c%d\n", i, i * 0.5, i }' > "classes$n.csv"
  rm -rf "out$n"
  sync
  /usr/bin/time -f "  $n classes ($(stat -c %s "classes$n.csv") bytes of CSV): %e s, %M KB peak" \
    "$dataset" import --header --label cls "classes$n.csv" "out$n" > /dev/null
  if [ "$syscalls" = 1 ] && command -v strace >/dev/null; then
    rm -rf "out$n"
    strace -f -c -o "strace$n.txt" "$dataset" import --header --label cls "classes$n.csv" "out$n" > /dev/null
    awk -v n="$n" '$NF ~ /^(fsync|fdatasync|syncfs|sync_file_range)$/ { printf "  %s classes: %s %s\n", n, $4, $NF }' "strace$n.txt"
  fi
  rm -rf "out$n"
done

echo "== label lists of 2 rows, K labels each"
measure() {
  if command -v perf >/dev/null && perf stat -x, -e instructions:u true >/dev/null 2>&1; then
    perf stat -x, -e instructions:u "$@" 2>&1 >/dev/null | awk -F, '/instructions/ { print $1 }'
  else
    /usr/bin/time -f "%U" "$@" 2>&1 >/dev/null | tail -n 1
  fi
}
unit="instructions"
command -v perf >/dev/null && perf stat -x, -e instructions:u true >/dev/null 2>&1 || unit="user seconds"
previous_info=""
previous_export=""
for k in $labels; do
  awk -v k="$k" 'BEGIN {
    print "[DataSet]\n[Rows = 2]\n[Inputs = 1]\n[ExpectedOutputs = Labels]\n[GeneratedOutputs = 0]\n[Error = 0]\n[Data]"
    for (r = 0; r < 2; r++) { printf "%d [", r; for (i = 0; i < k; i++) printf "l%d_%d=0.5 ", r, i; print "]" }
    print "[~Data]\n[~DataSet]" }' > "labels$k.dat"
  info="$(measure "$dataset" info --labels "labels$k.dat")"
  export="$(measure "$dataset" export --label-values "labels$k.dat" "labels$k.csv")"
  growth=""
  if [ -n "$previous_info" ]; then
    growth="$(awk -v a="$info" -v b="$previous_info" -v c="$export" -v d="$previous_export" \
      'BEGIN { printf " (x%.2f and x%.2f for twice the labels)", a / b, c / d }')"
  fi
  echo "  $k labels a row: info --labels $info, export --label-values $export $unit$growth"
  previous_info="$info"
  previous_export="$export"
  rm -f "labels$k.csv"
done
