#!/usr/bin/env bash
# Makes the class files under examples/ from the CSV files beside this script,
# with the dataset tool's import: one labelled class file per class value.
#
#   examples/make_examples.sh [DATASET]     (default: build/dev/dataset)
#
# The CMake target 'examples' runs it with the tool it builds.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tool="${1:-$here/../build/dev/dataset}"
"$tool" import --label diagnosis "$here/breast_cancer.csv" "$here/breast_cancer"
"$tool" import --label species "$here/iris.csv" "$here/iris"
"$tool" import --label cultivar "$here/wine_data.csv" "$here/wine_data"
