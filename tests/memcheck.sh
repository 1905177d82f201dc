#!/usr/bin/env bash
# The whole test suite under valgrind's memcheck, in the dev build: every test
# binary run, and every run of the tool that the end-to-end tests make, must
# be free of invalid reads and writes, uses of uninitialised values and leaks.
#
#   tests/memcheck.sh [CTEST-OPTIONS...]     e.g. tests/memcheck.sh -R Hostile
#
# Five tests stay out, because valgrind cannot take part in them, not because
# of what they test:
#   RunningOutOfMemoryIsReported  runs the tool in an address space of 64 MB,
#                                 in which valgrind itself cannot start;
#   InstallAndFindPackage         build another project with cmake and the
#   BuildAsSubproject             compiler, which would run under valgrind too;
#   FilesThatCannotBeReplaced...  run the tool as another user (when the
#   AClassFileThatCannotBe...     tests run as root), who cannot write
#                                 valgrind's log where ctest puts it.
# All five run in the dev and asan presets as usual.
set -euo pipefail
cd "$(dirname "$0")/.."
valgrind="$(command -v valgrind)" || { echo "tests/memcheck.sh: valgrind not found" >&2; exit 2; }

cmake --preset dev >/dev/null
cmake --build --preset dev

# --trace-children: the tool started by the end-to-end tests runs under
# memcheck as well; an error in it changes its exit status, which fails the
# test that ran it. The death tests' children end by design through an
# assertion, so what they still hold then is not a leak.
options="--error-exitcode=97 --leak-check=full --errors-for-leak-kinds=definite,indirect"
options+=" --show-leak-kinds=definite,indirect --trace-children=yes --child-silent-after-fork=yes"
options+=" --track-origins=yes --num-callers=30"

jobs="$(nproc)"
ctest --test-dir build/dev -T memcheck -j "$jobs" --output-on-failure --timeout 3000 \
  --overwrite "MemoryCheckCommand=$valgrind" \
  --overwrite "MemoryCheckCommandOptions=$options" \
  -E '^(BlendrowsToolTest\.RunningOutOfMemoryIsReported|InstallAndFindPackage|BuildAsSubproject|DestinationToolTest\.FilesThatCannotBeReplacedWholeAreRefusedAndALostOwnerIsTold|DatasetHostileTest\.AClassFileThatCannotBeReplacedWholeIsRefusedAsAnyDestinationIs)$' "$@"
