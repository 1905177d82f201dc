#!/usr/bin/env bash
# Runs blendrows and the GNU shuf pipeline side by side, on the same two class
# files, and prints wall time and peak memory of both and their ratios, for
# the two workloads:
#   W1   8 inputs of mixed magnitude and 2 outputs a row (about 190 MB for
#        1,000,000 rows)
#   W1L  the same 8 inputs and a label list a row in place of the outputs:
#        the class name and a value with nine decimals, "[cls_2 w=0.513030659 ]"
#        (about 175 MB for 1,000,000 rows)
#
# For ROWS rows per class (default 1000000) it makes two class files of each
# workload, a.dat and b.dat (seeds 1 and 2), and then, K = ROWS/2, runs in
# turn, RUNS times each (median reported):
#   blendrows      blendrows --seed 1 2 a.dat b.dat K K out.dat
#   shuf           { shuf -n K a.lines; shuf -n K b.lines; } | shuf > out.lines
#                  on the data rows of the same files as plain lines, extracted
#                  before any timing
#   floor          head -c BYTES a.dat > f && sync f: writing as many bytes as
#                  blendrows writes and flushing them to disk, which a durable
#                  result cannot beat
#   cat            cat a.dat b.dat > /dev/null
#   copy           cat a.dat b.dat > copy.dat (a copy to a file in WORKDIR)
#   wc -w          wc -w a.dat
#   LoadDataSet    LoadClassFile a.dat --save copy.dat --times: FileTools::LoadDataSet
#                  of one file and FileTools::SaveDataSet of what it loaded,
#                  each timed inside the process, side by side
# Each command starts with nothing left to write back (sync, untimed), so that
# none pays for another's output. Wall time is taken around each command in
# nanoseconds; peak memory is the maximum resident set size that GNU time
# reports (%M). For a pipeline that is the peak of its largest process, not
# the sum of those running together.
#
# With --linear it does the same for ROWS/10, ROWS and 10*ROWS rows and checks
# that ten times the rows costs blendrows at most eleven times the time and
# the memory. The files of all sizes are made first, and each round of runs
# goes through every size and workload in turn: on a shared machine whose
# pace changes over minutes, they are then timed in the same stretches. The
# growth is given as the ratio of the medians and as the median of each
# round's own ratio.
#
# With --allocations it also counts the heap allocations of one blendrows run
# of each workload and size up to 1,000,000 rows (valgrind's heap summary):
# a count that does not grow with the rows shows that no row allocates.
#
# Needs a build with the tool and the measuring tools (cmake --workflow
# --preset dev), GNU time (/usr/bin/time; Debian package "time"), GNU shuf,
# and for --allocations valgrind.
set -euo pipefail

usage() {
  cat <<'EOF'
Usage: benchmarks/compare_shuf.sh [options] [ROWS [WORKDIR]]
  ROWS           rows per class file (default 1000000); K = ROWS/2 are drawn from each
  WORKDIR        folder for the files (default: a new temporary folder, removed at the end)
  --runs N       runs of each command, median reported (default 5)
  --linear       run ROWS/10, ROWS and 10*ROWS and check linear growth
  --workload W   W1, W1L or both (default both)
  --allocations  also count the heap allocations of blendrows (valgrind)
  --build DIR    build folder holding blendrows and benchmarks/ (default: build/dev of this checkout)
  --check        also check that every row blendrows wrote is a row of the inputs
  --keep         keep the files in WORKDIR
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
allocations=0
workloads=(W1 W1L)
positional=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) [ $# -ge 2 ] || { usage >&2; exit 2; }; runs=$2; shift 2 ;;
    --build) [ $# -ge 2 ] || { usage >&2; exit 2; }; build=$2; shift 2 ;;
    --workload)
      [ $# -ge 2 ] || { usage >&2; exit 2; }
      case "$2" in
        W1|W1L) workloads=("$2") ;;
        both) workloads=(W1 W1L) ;;
        *) echo "compare_shuf.sh: --workload takes W1, W1L or both, not '$2'" >&2; exit 2 ;;
      esac
      shift 2 ;;
    --linear) linear=1; shift ;;
    --allocations) allocations=1; shift ;;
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
if [ "$allocations" = 1 ] && ! command -v valgrind >/dev/null; then
  echo "compare_shuf.sh: --allocations needs valgrind; install it with: apt-get install valgrind" >&2
  exit 1
fi
make_class="$build/benchmarks/MakeClassFile"
load_class="$build/benchmarks/LoadClassFile"
blendrows="$build/blendrows"
for tool in "$make_class" "$load_class" "$blendrows"; do
  if ! [ -x "$tool" ]; then
    echo "compare_shuf.sh: $tool is not built; run: cmake --workflow --preset dev" >&2
    exit 1
  fi
done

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

# About 190 bytes a row; per size and workload: two files, their lines, two
# outputs of as many rows as one file, the copy, and the sorted copies of
# --check. With --linear the files of all three sizes are there at once.
largest=$rows; [ "$linear" = 1 ] && largest=$((rows * 111 / 10))
need_kb=$((largest * 190 * (check ? 10 : 7) * ${#workloads[@]} / 1024))
avail_kb=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
if [ "$avail_kb" -lt "$need_kb" ]; then
  echo "compare_shuf.sh: $work has $((avail_kb / 1024)) MiB free, the run needs about $((need_kb / 1024)) MiB" >&2
  exit 1
fi

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
data_rows() { awk '/^\[~Data\]$/ { inside = 0 } inside { print } /^\[Data\]$/ { inside = 1 }' "$1"; }

# The class files of a workload: MakeClassFile's options for a.dat and b.dat.
class_options() {
  case "$1,$2" in
    W1,a) echo "--seed 1" ;;
    W1,b) echo "--seed 2" ;;
    W1L,a) echo "--seed 1 --label cls_2 --label w" ;;
    W1L,b) echo "--seed 2 --label cls_3 --label w" ;;
  esac
}

# measure KEY NAME COMMAND...: one timed run; appends "seconds kib" to the
# record of NAME for KEY (workload-size).
measure() {
  local key=$1 name=$2; shift 2
  local tf="$work/cmp-time" ef="$work/cmp-stderr"
  local t0 t1
  # Nothing that an earlier command left to write back (the shuf pipeline
  # and the copy do not flush their files) is written while this one runs.
  sync
  t0=$(date +%s%N)
  if ! "$gnu_time" -f '%e %M' -o "$tf" "$@" >"$work/cmp-stdout" 2>"$ef"; then
    echo "compare_shuf.sh: $name failed: $*" >&2
    cat "$ef" >&2
    exit 1
  fi
  t1=$(date +%s%N)
  echo "$(awk -v ns=$((t1 - t0)) 'BEGIN { printf "%.3f", ns / 1e9 }') $(tail -n 1 "$tf" | awk '{ print $2 }')" \
    >>"$work/cmp-$key-$name"
}

declare -A wall mem bytes_out
names=(blendrows shuf floor cat copy wc load save)

# make_files WL SIZE: makes the two class files of workload WL and their lines.
make_files() {
  local wl=$1 size=$2 n
  echo "== making two $wl class files of $size rows in $work" >&2
  for n in a b; do
    # shellcheck disable=SC2046
    "$make_class" "$size" "$work/cmp-$wl-$n-$size.dat" $(class_options "$wl" "$n")
    data_rows "$work/cmp-$wl-$n-$size.dat" >"$work/cmp-$wl-$n-$size.lines"
    if [ "$(wc -l <"$work/cmp-$wl-$n-$size.lines")" -ne "$size" ]; then
      echo "compare_shuf.sh: $work/cmp-$wl-$n-$size.lines does not hold $size rows" >&2; exit 1
    fi
  done
  rm -f "$work"/cmp-"$wl-$size"-*
}

# run_round WL SIZE: one timed run of every command on the files of WL and SIZE.
run_round() {
  local wl=$1 size=$2 k=$(($2 / 2))
  local key="$wl-$size" a="$work/cmp-$wl-a-$size.dat" b="$work/cmp-$wl-b-$size.dat"
  local out="$work/cmp-out-$key.dat"
  cat "$a" "$b" >/dev/null  # into the page cache before the timings
  measure "$key" blendrows "$blendrows" --seed 1 2 "$a" "$b" "$k" "$k" "$out"
  measure "$key" shuf bash -c '{ shuf -n "$1" "$2"; shuf -n "$1" "$3"; } | shuf >"$4"' \
    shuf "$k" "$work/cmp-$wl-a-$size.lines" "$work/cmp-$wl-b-$size.lines" "$work/cmp-out-$key.lines"
  bytes_out[$key]=$(stat -c %s "$out")
  measure "$key" floor bash -c 'head -c "$1" "$2" >"$3" && sync "$3"' floor "${bytes_out[$key]}" "$a" \
    "$work/cmp-floor.dat"
  rm -f "$work/cmp-floor.dat"
  measure "$key" cat bash -c 'cat "$1" "$2" >/dev/null' cat "$a" "$b"
  measure "$key" copy bash -c 'cat "$1" "$2" >"$3"' cat "$a" "$b" "$work/cmp-copy.dat"
  rm -f "$work/cmp-copy.dat"
  measure "$key" wc wc -w "$a"
  measure "$key" loadsave "$load_class" "$a" --save "$work/cmp-copy.dat" --times
  rm -f "$work/cmp-copy.dat"
  # The process's own timings of its load and its save.
  awk '/^load / { print $2, 0 >> f1; print $4, 0 >> f2 }' f1="$work/cmp-$key-load" f2="$work/cmp-$key-save" \
    "$work/cmp-stdout"
}

# finish_size WL SIZE: checks the outputs, stores the medians, prints the
# table and removes the files.
finish_size() {
  local wl=$1 size=$2 k=$(($2 / 2))
  local key="$wl-$size" a="$work/cmp-$wl-a-$size.dat" b="$work/cmp-$wl-b-$size.dat"
  local out="$work/cmp-out-$key.dat"
  # The runs must have done the work they are timed for.
  if [ "$(wc -l <"$work/cmp-out-$key.lines")" -ne $((2 * k)) ]; then
    echo "compare_shuf.sh: the shuf pipeline wrote a wrong number of rows" >&2; exit 1
  fi
  if [ "$(data_rows "$out" | wc -l)" -ne $((2 * k)) ]; then
    echo "compare_shuf.sh: blendrows wrote a wrong number of rows to $out" >&2; exit 1
  fi
  if [ "$check" = 1 ]; then
    echo "   checking that blendrows wrote rows of the inputs" >&2
    LC_ALL=C sort "$work/cmp-$wl-a-$size.lines" "$work/cmp-$wl-b-$size.lines" >"$work/cmp-all-$key.sorted"
    data_rows "$out" | LC_ALL=C sort >"$work/cmp-out-$key.sorted"
    if [ -n "$(LC_ALL=C comm -23 "$work/cmp-out-$key.sorted" "$work/cmp-all-$key.sorted" | head -n 1)" ]; then
      echo "compare_shuf.sh: blendrows wrote rows that are not in its inputs" >&2; exit 1
    fi
    rm -f "$work/cmp-all-$key.sorted" "$work/cmp-out-$key.sorted"
  fi

  local name
  for name in "${names[@]}" loadsave; do
    [ -f "$work/cmp-$key-$name" ] || continue
    wall[$key,$name]=$(awk '{ print $1 }' "$work/cmp-$key-$name" | median)
    mem[$key,$name]=$(awk '{ print $2 }' "$work/cmp-$key-$name" | median)
  done
  if [ "$allocations" = 1 ] && [ "$size" -le 1000000 ]; then
    echo "   counting the allocations of one blendrows run of $key" >&2
    valgrind --tool=memcheck --leak-check=no "$blendrows" --seed 1 2 "$a" "$b" "$k" "$k" "$out" 2>"$work/cmp-valgrind"
    allocs[$key]=$(awk '/total heap usage:/ { gsub(",", "", $5); print $5 }' "$work/cmp-valgrind")
  fi
  print_table "$wl" "$size" "$k" "$(stat -c %s "$a")" "$(stat -c %s "$b")"
  rm -f "$a" "$b" "$work/cmp-$wl-a-$size.lines" "$work/cmp-$wl-b-$size.lines" "$out" "$work/cmp-out-$key.lines"
}
declare -A allocs

verdict() { awk -v v="$1" -v limit="$2" 'BEGIN { print (v <= limit) ? "ok" : "MISSED" }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "n/a" }'; }
mib() { awk -v kib="$1" 'BEGIN { printf "%.1f", kib / 1024 }'; }

print_table() {
  local wl=$1 size=$2 k=$3 bytes_a=$4 bytes_b=$5
  local key="$wl-$size" input=$((bytes_a + bytes_b))
  local memory_target=0.25
  [ "$wl" = W1L ] && memory_target=0.3
  echo
  printf '== %s, %d rows per class, files %.1f + %.1f MB, %d + %d rows drawn (%.1f MB written); median of %d runs\n' \
    "$wl" "$size" "$(awk -v b="$bytes_a" 'BEGIN { print b / 1e6 }')" "$(awk -v b="$bytes_b" 'BEGIN { print b / 1e6 }')" \
    "$k" "$k" "$(awk -v b="${bytes_out[$key]}" 'BEGIN { print b / 1e6 }')" "$runs"
  printf '%-40s %10s %12s\n' "" "wall s" "peak MiB"
  printf '%-40s %10s %12s\n' "blendrows" "${wall[$key,blendrows]}" "$(mib "${mem[$key,blendrows]}")"
  printf '%-40s %10s %12s\n' "shuf pipeline" "${wall[$key,shuf]}" "$(mib "${mem[$key,shuf]}")"
  local rw rmem rin rfloor
  rw=$(ratio "${wall[$key,blendrows]}" "${wall[$key,shuf]}")
  rmem=$(ratio "${mem[$key,blendrows]}" "${mem[$key,shuf]}")
  rin=$(ratio "$((${mem[$key,blendrows]} * 1024))" "$input")
  printf '%-40s %10s %12s   wall target <= 0.5: %s\n' "blendrows / shuf pipeline" "$rw" "$rmem" "$(verdict "$rw" 0.5)"
  printf '%-40s %10s %12s   target <= %s: %s\n' "blendrows peak / input size" "" "$rin" "$memory_target" \
    "$(verdict "$rin" "$memory_target")"
  rfloor=$(ratio "${wall[$key,blendrows]}" "${wall[$key,floor]}")
  printf '%-40s %10s %12s\n' "floor: write as many bytes, flush them" "${wall[$key,floor]}" "$(mib "${mem[$key,floor]}")"
  printf '%-40s %10s\n' "blendrows / floor" "$rfloor"
  if [ "$wl" = W1L ] && [ -n "${wall[W1-$size,blendrows]:-}" ]; then
    local rl
    rl=$(ratio "${wall[$key,blendrows]}" "${wall[W1-$size,blendrows]}")
    printf '%-40s %10s %12s   target <= 1.25: %s\n' "blendrows W1L / W1" "$rl" "" "$(verdict "$rl" 1.25)"
  fi
  printf '%-40s %10s %12s\n' "cat a.dat b.dat > /dev/null" "${wall[$key,cat]}" "$(mib "${mem[$key,cat]}")"
  printf '%-40s %10s %12s\n' "cat a.dat b.dat > copy.dat" "${wall[$key,copy]}" "$(mib "${mem[$key,copy]}")"
  printf '%-40s %10s %12s\n' "wc -w a.dat" "${wall[$key,wc]}" "$(mib "${mem[$key,wc]}")"
  local rload rsave
  rload=$(ratio "${wall[$key,load]}" "${wall[$key,wc]}")
  rsave=$(ratio "${wall[$key,save]}" "${wall[$key,load]}")
  printf '%-40s %10s %12s\n' "LoadDataSet a.dat (in-process time)" "${wall[$key,load]}" "$(mib "${mem[$key,loadsave]}")"
  printf '%-40s %10s\n' "SaveDataSet of it (in-process time)" "${wall[$key,save]}"
  printf '%-40s %10s %12s   target <= 1: %s\n' "LoadDataSet / wc -w" "$rload" "" "$(verdict "$rload" 1)"
  printf '%-40s %10s %12s   target <= 1: %s\n' "SaveDataSet / LoadDataSet" "$rsave" "" "$(verdict "$rsave" 1)"
  if [ -n "${allocs[$key]:-}" ]; then
    printf '%-40s %10s\n' "blendrows heap allocations (one run)" "${allocs[$key]}"
  fi
}

# growth_row LABEL WL NAME KIND: the ratio of consecutive sizes and the verdict.
growth_row() {
  local label=$1 wl=$2 name=$3 kind=$4 line i
  line=$(printf '%-32s' "$label")
  for i in 1 2; do
    local from to g
    if [ "$kind" = wall ]; then from=${wall[$wl-${sizes[$((i - 1))]},$name]}; to=${wall[$wl-${sizes[$i]},$name]}
    else from=${mem[$wl-${sizes[$((i - 1))]},$name]}; to=${mem[$wl-${sizes[$i]},$name]}; fi
    g=$(ratio "$to" "$from")
    if [ "$name" = blendrows ]; then
      line+=$(printf ' %12sx %-6s' "$g" "$(verdict "$g" 11)")
    else
      line+=$(printf ' %12sx %-6s' "$g" "")
    fi
  done
  echo "$line"
}

# round_growth_row LABEL WL NAME: the median over the rounds of each round's
# wall-time ratio of consecutive sizes. The runs of one round are seconds
# apart, so a change of the machine's pace between rounds cancels out.
round_growth_row() {
  local label=$1 wl=$2 name=$3 line i
  line=$(printf '%-32s' "$label")
  for i in 1 2; do
    local g
    g=$(paste -d ' ' "$work/cmp-$wl-${sizes[$((i - 1))]}-$name" "$work/cmp-$wl-${sizes[$i]}-$name" |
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
# All files are made first and run in turn within each round, so that a
# change of the machine's pace during the runs reaches every size and
# workload alike, and the ratios compare runs of the same time.
for size in "${sizes[@]}"; do
  for wl in "${workloads[@]}"; do make_files "$wl" "$size"; done
done
for run in $(seq "$runs"); do
  echo "   run $run of $runs" >&2
  for size in "${sizes[@]}"; do
    for wl in "${workloads[@]}"; do run_round "$wl" "$size"; done
  done
done
for size in "${sizes[@]}"; do
  for wl in "${workloads[@]}"; do finish_size "$wl" "$size"; done
done

if [ "$linear" = 1 ]; then
  for wl in "${workloads[@]}"; do
    echo
    echo "== $wl: growth for ten times the rows (blendrows: at most 11x)"
    printf '%-32s %20s %20s\n' "" "${sizes[0]} -> ${sizes[1]}" "${sizes[1]} -> ${sizes[2]}"
    growth_row "blendrows wall" "$wl" blendrows wall
    round_growth_row "blendrows wall, per round" "$wl" blendrows
    growth_row "blendrows peak memory" "$wl" blendrows mem
    growth_row "shuf pipeline wall" "$wl" shuf wall
    round_growth_row "shuf wall, per round" "$wl" shuf
    growth_row "shuf pipeline peak memory" "$wl" shuf mem
    growth_row "LoadDataSet wall" "$wl" load wall
  done
fi
