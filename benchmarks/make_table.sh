#!/usr/bin/env bash
# Writes the benchmarks' CSV table to standard output: a header row and ROWS
# rows of 10 numbers of mixed magnitude (7 significant digits) and a class
# column "kind", alpha for about 40% of the rows and beta for the rest. The
# same ROWS give the same bytes on every machine (awk's srand(1)), so that
# every script that compares tools on it compares them on one table.
#
#   benchmarks/make_table.sh ROWS > data.csv
set -euo pipefail
rows="${1:?usage: make_table.sh ROWS}"
awk -v rows="$rows" 'BEGIN {
  srand(1)
  print "f0,f1,f2,f3,f4,f5,f6,f7,f8,f9,kind"
  split("1 10 100 1000 0.01 1 1 5 0.5 10000", scale, " ")
  for (r = 0; r < rows; r++) {
    line = ""
    for (c = 1; c <= 10; c++) line = line sprintf("%.7g,", (rand() - 0.5) * 2 * scale[c])
    print line (rand() < 0.4 ? "alpha" : "beta")
  }
}'
