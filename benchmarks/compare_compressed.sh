#!/usr/bin/env bash
# Times blendrows on the same two class files plain, gzip-compressed and
# zstd-compressed, side by side in one run, and prints the medians and their
# ratios to the plain mix. The target: a mix of gzip class files takes at
# most 1.5 times the time of the same mix of the plain files.
#
# For ROWS rows per class (default 1000000, the W1 workload of
# compare_shuf.sh: 8 inputs and 2 outputs a row, about 190 MB a file) it
# makes a.dat and b.dat (seeds 1 and 2), compresses them with gzip -6 and
# zstd -3 before any timing, and then, K = ROWS/2, runs in turn, RUNS times
# each, every run after an untimed sync:
#   plain       blendrows --seed 1 2 a.dat b.dat K K out.dat
#   gzip        the same on a.dat.gz b.dat.gz
#   gzip one    the same on a.dat.gz b.dat (one class compressed)
#   zstd        the same on a.dat.zst b.dat.zst
#   inflate     reading a.dat.gz whole and decompressed (zcat a.dat.gz > /dev/null)
# and checks that every compressed run wrote the plain run's bytes. The
# ratio is given as the ratio of the medians and as the median of each
# round's own ratio, which a change of pace between rounds does not reach.
#
# Needs a build with the tool and the measuring tools (cmake --workflow
# --preset dev), gzip and zstd.
set -euo pipefail

usage() {
  cat <<'USAGE'
Usage: benchmarks/compare_compressed.sh [--runs N] [--build DIR] [--keep] [ROWS [WORKDIR]]
  ROWS          rows per class file (default 1000000); K = ROWS/2 are drawn from each
  WORKDIR       folder for the files (default: a new temporary folder, removed at the end)
  --runs N      runs of each command, median reported (default 5)
  --build DIR   build folder holding blendrows and benchmarks/ (default: build/dev of this checkout)
  --keep        keep the files in WORKDIR
USAGE
}

script_dir=$(cd "$(dirname "$0")" && pwd)
build="$script_dir/../build/dev"
runs=5
keep=0
positional=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) [ $# -ge 2 ] || { usage >&2; exit 2; }; runs=$2; shift 2 ;;
    --build) [ $# -ge 2 ] || { usage >&2; exit 2; }; build=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    -h|--help) usage; exit 0 ;;
    *) positional+=("$1"); shift ;;
  esac
done
rows=${positional[0]:-1000000}
work=${positional[1]:-}
tool="$build/blendrows"
make="$build/benchmarks/MakeClassFile"
for needed in "$tool" "$make"; do
  [ -x "$needed" ] || { echo "compare_compressed.sh: $needed not built (cmake --workflow --preset dev)" >&2; exit 1; }
done
for command in gzip zstd zcat bc; do
  command -v "$command" >/dev/null || { echo "compare_compressed.sh: $command not found" >&2; exit 1; }
done
if [ -z "$work" ]; then
  work=$(mktemp -d)
  [ "$keep" = 1 ] || trap 'rm -rf "$work"' EXIT
else
  mkdir -p "$work"
fi
cd "$work"
half=$((rows / 2))

echo "== making two class files of $rows rows in $work"
"$make" "$rows" a.dat --seed 1
"$make" "$rows" b.dat --seed 2
gzip -6 -c a.dat > a.dat.gz
gzip -6 -c b.dat > b.dat.gz
zstd -q -3 -c a.dat > a.dat.zst
zstd -q -3 -c b.dat > b.dat.zst
ls -l a.dat a.dat.gz a.dat.zst | awk '{ print "   " $5 "  " $9 }'

# Wall time of one command in seconds, after an untimed sync.
timed() {
  sync
  local start end
  start=$(date +%s%N)
  "$@"
  end=$(date +%s%N)
  echo "scale=3; ($end - $start) / 1000000000" | bc
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

names=(plain gzip "gzip one" zstd inflate)
declare -A times
declare -A ratios
"$tool" --seed 1 2 a.dat b.dat "$half" "$half" expected.dat
for ((round = 1; round <= runs; round++)); do
  t_plain=$(timed "$tool" --seed 1 2 a.dat b.dat "$half" "$half" out.dat)
  t_gzip=$(timed "$tool" --seed 1 2 a.dat.gz b.dat.gz "$half" "$half" out-gzip.dat)
  t_one=$(timed "$tool" --seed 1 2 a.dat.gz b.dat "$half" "$half" out-one.dat)
  t_zstd=$(timed "$tool" --seed 1 2 a.dat.zst b.dat.zst "$half" "$half" out-zstd.dat)
  t_inflate=$(timed sh -c 'zcat a.dat.gz > /dev/null')
  for out in out.dat out-gzip.dat out-one.dat out-zstd.dat; do
    cmp -s expected.dat "$out" || { echo "compare_compressed.sh: $out differs from the plain mix" >&2; exit 1; }
  done
  times[plain]+="$t_plain "
  times[gzip]+="$t_gzip "
  times["gzip one"]+="$t_one "
  times[zstd]+="$t_zstd "
  times[inflate]+="$t_inflate "
  ratios[gzip]+="$(echo "scale=3; $t_gzip / $t_plain" | bc) "
  ratios["gzip one"]+="$(echo "scale=3; $t_one / $t_plain" | bc) "
  ratios[zstd]+="$(echo "scale=3; $t_zstd / $t_plain" | bc) "
  echo "   round $round: plain $t_plain s, gzip $t_gzip s, gzip one $t_one s, zstd $t_zstd s, inflate $t_inflate s"
done

plain_median=$(tr ' ' '\n' <<<"${times[plain]}" | grep . | median)
printf '\n%-10s %10s %14s %18s\n' "run" "median s" "/ plain" "median of ratios"
for name in "${names[@]}"; do
  m=$(tr ' ' '\n' <<<"${times[$name]}" | grep . | median)
  r=$(echo "scale=2; $m / $plain_median" | bc)
  mr="-"
  [ -n "${ratios[$name]:-}" ] && mr=$(tr ' ' '\n' <<<"${ratios[$name]}" | grep . | median)
  printf '%-10s %10s %14s %18s\n' "$name" "$m" "$r" "$mr"
done
echo "(target: gzip / plain at most 1.5)"
