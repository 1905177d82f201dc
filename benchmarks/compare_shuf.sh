#!/usr/bin/env bash
# Runs blendrows and the GNU shuf pipeline side by side, on the same two class
# files, and prints wall time and peak memory of both and their ratios.
#
# For ROWS rows per class (default 1000000, about 190 MB a file) it makes two
# class files of 8 inputs and 2 outputs, a.dat and b.dat (seeds 1 and 2), and
# then, K = ROWS/2, runs in turn, RUNS times each (median reported):
#   blendrows      blendrows --seed 1 2 a.dat b.dat K K out.dat
#   shuf           { shuf -n K a.lines; shuf -n K b.lines; } | shuf > out.lines
#                  on the data rows of the same files as plain lines, extracted
#                  before any timing
#   cat            cat a.dat b.dat > /dev/null
#   copy           cat a.dat b.dat > copy.dat (a copy to a file in WORKDIR)
#   wc -w          wc -w a.dat
#   LoadDataSet    LoadClassFile a.dat (FileTools::LoadDataSet of one file)
# Each command starts with nothing left to write back (sync, untimed), so that
# none pays for another's output. Wall time is taken around each command in
# nanoseconds; peak memory is the maximum resident set size that GNU time
# reports (%M). For a pipeline that is the peak of its largest process, not
# the sum of those running together.
#
# With --linear it does the same for ROWS/10, ROWS and 10*ROWS rows and checks
# that ten times the rows costs blendrows at most eleven times the time and
# the memory. The files of all three sizes are made first, and each round of
# runs goes through the three sizes in turn: on a shared machine whose pace
# changes over minutes, the sizes are then timed in the same stretches. The
# growth is given as the ratio of the medians and as the median of each
# round's own ratio.
#
# Needs a build with the tool and the measuring tools (cmake --workflow
# --preset dev), GNU time (/usr/bin/time; Debian package "time") and GNU shuf.
set -euo pipefail

usage() {
  cat <<'EOF'
Usage: benchmarks/compare_shuf.sh [options] [ROWS [WORKDIR]]
  ROWS         rows per class file (default 1000000); K = ROWS/2 are drawn from each
  WORKDIR      folder for the files (default: a new temporary folder, removed at the end)
  --runs N     runs of each command, median reported (default 5)
  --linear     run ROWS/10, ROWS and 10*ROWS and check linear growth
  --build DIR  build folder holding blendrows and benchmarks/ (default: build/dev of this checkout)
  --check      also check that every row blendrows wrote is a row of the inputs
  --keep       keep the files in WORKDIR
EOF
}

script_dir=$(cd "$(dirname "$0")" && pwd)
build="$script_dir/../build/dev"
rows=1000000
work=""
runs=5
linear=0
check=0
keep=0
positional=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) [ $# -ge 2 ] || { usage >&2; exit 2; }; runs=$2; shift 2 ;;
    --build) [ $# -ge 2 ] || { usage >&2; exit 2; }; build=$2; shift 2 ;;
    --linear) linear=1; shift ;;
    --check) check=1; shift ;;
    --keep) keep=1; shift ;;
    -h|--help) usage; exit 0 ;;
    -*) echo "compare_shuf.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
    *) positional+=("$1"); shift ;;
  esac
done
[ ${#positional[@]} -le 2 ] || { usage >&2; exit 2; }
[ ${#positional[@]} -ge 1 ] && rows=${positional[0]}
[ ${#positional[@]} -ge 2 ] && work=${positional[1]}
case "$rows" in ''|*[!0-9]*) echo "compare_shuf.sh: ROWS must be a number, not '$rows'" >&2; exit 2 ;; esac
case "$runs" in ''|*[!0-9]*|0) echo "compare_shuf.sh: --runs needs a number from 1 up" >&2; exit 2 ;; esac
if [ "$linear" = 1 ] && [ "$rows" -lt 20 ]; then
  echo "compare_shuf.sh: --linear needs ROWS of at least 20" >&2; exit 2
fi
if [ "$rows" -lt 2 ] || [ $((rows * (linear ? 10 : 1))) -gt 2147483647 ]; then
  echo "compare_shuf.sh: ROWS must be from 2 (20 with --linear) to 2147483647 in all runs" >&2; exit 2
fi

# ---- tools
gnu_time=/usr/bin/time
if ! [ -x "$gnu_time" ] || ! "$gnu_time" -f '%e %M' true >/dev/null 2>&1; then
  echo "compare_shuf.sh: GNU time is missing; install it with: apt-get install time" >&2
  exit 1
fi
if ! shuf --version 2>/dev/null | grep -q GNU; then
  echo "compare_shuf.sh: GNU shuf is missing; install it with: apt-get install coreutils" >&2
  exit 1
fi
make_class="$build/benchmarks/MakeClassFile"
load_class="$build/benchmarks/LoadClassFile"
blendrows="$build/blendrows"
if ! [ -x "$make_class" ]; then
  echo "compare_shuf.sh: $make_class is not built; run: cmake --workflow --preset dev" >&2
  exit 1
fi
have_blendrows=1; [ -x "$blendrows" ] || have_blendrows=0
have_load=1; [ -x "$load_class" ] || have_load=0
[ "$have_blendrows" = 1 ] || echo "note: $blendrows is not built; its rows are left out" >&2
[ "$have_load" = 1 ] || echo "note: $load_class is not built; the LoadDataSet row is left out" >&2

# ---- work folder
made_work=0
if [ -z "$work" ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/blendrows-shuf.XXXXXX")
  made_work=1
else
  mkdir -p "$work"
fi
work=$(cd "$work" && pwd)
cleanup() {
  if [ "$keep" = 0 ]; then
    if [ "$made_work" = 1 ]; then rm -rf "$work"; else rm -f "$work"/cmp-*; fi
  fi
}
trap cleanup EXIT

# About 190 bytes a row; per size: two files, their lines, their copy, two
# outputs of as many rows as one file, and the sorted copies of --check. With
# --linear the files of all three sizes are there at once.
largest=$rows; [ "$linear" = 1 ] && largest=$((rows * 111 / 10))
need_kb=$((largest * 190 * (check ? 10 : 7) / 1024))
avail_kb=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
if [ "$avail_kb" -lt "$need_kb" ]; then
  echo "compare_shuf.sh: $work has $((avail_kb / 1024)) MiB free, the run needs about $((need_kb / 1024)) MiB" >&2
  exit 1
fi

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
data_rows() { awk '/^\[~Data\]$/ { inside = 0 } inside { print } /^\[Data\]$/ { inside = 1 }' "$1"; }

# measure SIZE NAME COMMAND...: one timed run; appends "seconds kib" to the
# size's record of NAME.
measure() {
  local size=$1 name=$2; shift 2
  local tf="$work/cmp-time" ef="$work/cmp-stderr"
  local t0 t1
  # Nothing that an earlier command left to write back (the shuf pipeline
  # and the copy do not flush their files) is written while this one runs.
  sync
  t0=$(date +%s%N)
  if ! "$gnu_time" -f '%e %M' -o "$tf" "$@" >/dev/null 2>"$ef"; then
    echo "compare_shuf.sh: $name failed: $*" >&2
    cat "$ef" >&2
    exit 1
  fi
  t1=$(date +%s%N)
  echo "$(awk -v ns=$((t1 - t0)) 'BEGIN { printf "%.3f", ns / 1e9 }') $(tail -n 1 "$tf" | awk '{ print $2 }')" \
    >>"$work/cmp-$size-$name"
}

declare -A wall mem
names=(blendrows shuf cat copy wc load)

# make_size SIZE: makes the two class files of SIZE rows and their lines.
make_size() {
  local size=$1
  local a="$work/cmp-a-$size.dat" b="$work/cmp-b-$size.dat"
  echo "== making two class files of $size rows in $work" >&2
  "$make_class" "$size" "$a" --seed 1
  "$make_class" "$size" "$b" --seed 2
  data_rows "$a" >"$work/cmp-a-$size.lines"
  data_rows "$b" >"$work/cmp-b-$size.lines"
  local n
  for n in a b; do
    if [ "$(wc -l <"$work/cmp-$n-$size.lines")" -ne "$size" ]; then
      echo "compare_shuf.sh: $work/cmp-$n-$size.lines does not hold $size rows" >&2; exit 1
    fi
  done
  rm -f "$work"/cmp-"$size"-*
}

# run_round SIZE: one timed run of every command on the files of SIZE rows.
run_round() {
  local size=$1 k=$(($1 / 2))
  local a="$work/cmp-a-$size.dat" b="$work/cmp-b-$size.dat"
  cat "$a" "$b" >/dev/null  # into the page cache before the timings
  if [ "$have_blendrows" = 1 ]; then
    measure "$size" blendrows "$blendrows" --seed 1 2 "$a" "$b" "$k" "$k" "$work/cmp-out-$size.dat"
  fi
  measure "$size" shuf bash -c '{ shuf -n "$1" "$2"; shuf -n "$1" "$3"; } | shuf >"$4"' \
    shuf "$k" "$work/cmp-a-$size.lines" "$work/cmp-b-$size.lines" "$work/cmp-out-$size.lines"
  measure "$size" cat bash -c 'cat "$1" "$2" >/dev/null' cat "$a" "$b"
  measure "$size" copy bash -c 'cat "$1" "$2" >"$3"' cat "$a" "$b" "$work/cmp-copy.dat"
  rm -f "$work/cmp-copy.dat"
  measure "$size" wc wc -w "$a"
  if [ "$have_load" = 1 ]; then measure "$size" load "$load_class" "$a"; fi
}

# finish_size SIZE: checks the outputs, stores the medians, prints the table
# and removes the files.
finish_size() {
  local size=$1 k=$(($1 / 2))
  local a="$work/cmp-a-$size.dat" b="$work/cmp-b-$size.dat"
  # The runs must have done the work they are timed for.
  if [ "$(wc -l <"$work/cmp-out-$size.lines")" -ne $((2 * k)) ]; then
    echo "compare_shuf.sh: the shuf pipeline wrote a wrong number of rows" >&2; exit 1
  fi
  if [ "$have_blendrows" = 1 ]; then
    if [ "$(data_rows "$work/cmp-out-$size.dat" | wc -l)" -ne $((2 * k)) ]; then
      echo "compare_shuf.sh: blendrows wrote a wrong number of rows to $work/cmp-out-$size.dat" >&2; exit 1
    fi
    if [ "$check" = 1 ]; then
      echo "   checking that blendrows wrote rows of the inputs" >&2
      LC_ALL=C sort "$work/cmp-a-$size.lines" "$work/cmp-b-$size.lines" >"$work/cmp-all-$size.sorted"
      data_rows "$work/cmp-out-$size.dat" | LC_ALL=C sort >"$work/cmp-out-$size.sorted"
      if [ -n "$(LC_ALL=C comm -23 "$work/cmp-out-$size.sorted" "$work/cmp-all-$size.sorted" | head -n 1)" ]; then
        echo "compare_shuf.sh: blendrows wrote rows that are not in its inputs" >&2; exit 1
      fi
      rm -f "$work/cmp-all-$size.sorted" "$work/cmp-out-$size.sorted"
    fi
  fi

  local name
  for name in "${names[@]}"; do
    [ -f "$work/cmp-$size-$name" ] || continue
    wall[$size,$name]=$(awk '{ print $1 }' "$work/cmp-$size-$name" | median)
    mem[$size,$name]=$(awk '{ print $2 }' "$work/cmp-$size-$name" | median)
  done
  local bytes_a bytes_b
  bytes_a=$(stat -c %s "$a")
  bytes_b=$(stat -c %s "$b")
  print_table "$size" "$k" "$bytes_a" "$bytes_b"
  rm -f "$a" "$b" "$work/cmp-a-$size.lines" "$work/cmp-b-$size.lines" \
    "$work/cmp-out-$size.dat" "$work/cmp-out-$size.lines"
}

verdict() { awk -v v="$1" -v limit="$2" 'BEGIN { print (v <= limit) ? "ok" : "MISSED" }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "n/a" }'; }
mib() { awk -v kib="$1" 'BEGIN { printf "%.1f", kib / 1024 }'; }

print_table() {
  local size=$1 k=$2 bytes_a=$3 bytes_b=$4
  local input=$((bytes_a + bytes_b))
  echo
  printf '== %d rows per class (8 inputs, 2 outputs), files %.1f + %.1f MB, %d + %d rows drawn; median of %d runs\n' \
    "$size" "$(awk -v b="$bytes_a" 'BEGIN { print b / 1e6 }')" "$(awk -v b="$bytes_b" 'BEGIN { print b / 1e6 }')" \
    "$k" "$k" "$runs"
  printf '%-36s %10s %12s\n' "" "wall s" "peak MiB"
  if [ -n "${wall[$size,blendrows]:-}" ]; then
    printf '%-36s %10s %12s\n' "blendrows" "${wall[$size,blendrows]}" "$(mib "${mem[$size,blendrows]}")"
  else
    printf '%-36s %10s %12s\n' "blendrows" "n/a" "n/a"
  fi
  printf '%-36s %10s %12s\n' "shuf pipeline" "${wall[$size,shuf]}" "$(mib "${mem[$size,shuf]}")"
  if [ -n "${wall[$size,blendrows]:-}" ]; then
    local rw rmem rin
    rw=$(ratio "${wall[$size,blendrows]}" "${wall[$size,shuf]}")
    rmem=$(ratio "${mem[$size,blendrows]}" "${mem[$size,shuf]}")
    rin=$(ratio "$((${mem[$size,blendrows]} * 1024))" "$input")
    printf '%-36s %10s %12s   wall target <= 0.5: %s\n' "blendrows / shuf pipeline" "$rw" "$rmem" "$(verdict "$rw" 0.5)"
    printf '%-36s %10s %12s   target <= 0.4: %s\n' "blendrows peak / input size" "" "$rin" "$(verdict "$rin" 0.4)"
  fi
  printf '%-36s %10s %12s\n' "cat a.dat b.dat > /dev/null" "${wall[$size,cat]}" "$(mib "${mem[$size,cat]}")"
  printf '%-36s %10s %12s\n' "cat a.dat b.dat > copy.dat" "${wall[$size,copy]}" "$(mib "${mem[$size,copy]}")"
  printf '%-36s %10s %12s\n' "wc -w a.dat" "${wall[$size,wc]}" "$(mib "${mem[$size,wc]}")"
  if [ -n "${wall[$size,load]:-}" ]; then
    local rl
    rl=$(ratio "${wall[$size,load]}" "${wall[$size,wc]}")
    printf '%-36s %10s %12s\n' "LoadDataSet a.dat" "${wall[$size,load]}" "$(mib "${mem[$size,load]}")"
    printf '%-36s %10s %12s   target <= 1: %s\n' "LoadDataSet / wc -w" "$rl" "" "$(verdict "$rl" 1)"
  fi
}

# growth_row LABEL NAME KIND: the ratio of consecutive sizes and the verdict.
growth_row() {
  local label=$1 name=$2 kind=$3 line i
  [ -n "${wall[${sizes[0]},$name]:-}" ] || return 0
  line=$(printf '%-28s' "$label")
  for i in 1 2; do
    local from to g
    if [ "$kind" = wall ]; then from=${wall[${sizes[$((i - 1))]},$name]}; to=${wall[${sizes[$i]},$name]}
    else from=${mem[${sizes[$((i - 1))]},$name]}; to=${mem[${sizes[$i]},$name]}; fi
    g=$(ratio "$to" "$from")
    if [ "$name" = blendrows ]; then
      line+=$(printf ' %12sx %-6s' "$g" "$(verdict "$g" 11)")
    else
      line+=$(printf ' %12sx %-6s' "$g" "")
    fi
  done
  echo "$line"
}

# round_growth_row LABEL NAME: the median over the rounds of each round's
# wall-time ratio of consecutive sizes. The runs of one round are seconds
# apart, so a change of the machine's pace between rounds cancels out.
round_growth_row() {
  local label=$1 name=$2 line i
  [ -f "$work/cmp-${sizes[0]}-$name" ] || return 0
  line=$(printf '%-28s' "$label")
  for i in 1 2; do
    local g
    g=$(paste -d ' ' "$work/cmp-${sizes[$((i - 1))]}-$name" "$work/cmp-${sizes[$i]}-$name" |
      awk '{ if ($1 > 0) printf "%.3f\n", $3 / $1 }' | median | awk '{ printf "%.3f", $1 }')
    line+=$(printf ' %12sx %-6s' "$g" "$([ "$name" = blendrows ] && verdict "$g" 11)")
  done
  echo "$line"
}

if [ "$linear" = 1 ]; then
  sizes=($((rows / 10)) "$rows" $((rows * 10)))
else
  sizes=("$rows")
fi
# All sizes are made first and run in turn within each round, so that a
# change of the machine's pace during the runs reaches every size alike and
# the growth compares runs of the same time.
for size in "${sizes[@]}"; do make_size "$size"; done
for run in $(seq "$runs"); do
  echo "   run $run of $runs" >&2
  for size in "${sizes[@]}"; do run_round "$size"; done
done
for size in "${sizes[@]}"; do finish_size "$size"; done

if [ "$linear" = 1 ]; then
  echo
  echo "== growth for ten times the rows (blendrows: at most 11x)"
  printf '%-28s %20s %20s\n' "" "${sizes[0]} -> ${sizes[1]}" "${sizes[1]} -> ${sizes[2]}"
  growth_row "blendrows wall" blendrows wall
  round_growth_row "blendrows wall, per round" blendrows
  growth_row "blendrows peak memory" blendrows mem
  growth_row "shuf pipeline wall" shuf wall
  round_growth_row "shuf wall, per round" shuf
  growth_row "shuf pipeline peak memory" shuf mem
  growth_row "LoadDataSet wall" load wall
  growth_row "LoadDataSet peak memory" load mem
fi
