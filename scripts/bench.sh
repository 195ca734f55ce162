#!/usr/bin/env bash
# Installs what is missing, builds, and runs the benchmarks seven times each,
# the repetitions of all of them shuffled together, so that a machine busy
# with other work slows a benchmark and its floor alike. Prints one line per
# benchmark: its median, the median of its floor (the benchmark's name with
# "Floor" after it, same arguments) from the same run, their ratio, and the
# target where the benchmark states one. Arguments go to the benchmark
# program (e.g. --benchmark_filter=Fade). BUILD_DIR overrides ./build; the
# full results are kept in $BUILD_DIR/bench/results.json. Exits non-zero
# when a benchmark ran faster than its floor: that floor is no lower bound.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$repo/build}

BUILD_DIR=$build_dir "$repo/scripts/build.sh"
bench=$build_dir/bench/quillbar_bench
[[ -x $bench ]] || { echo "bench.sh: $bench was not built" >&2; exit 1; }

out=$(mktemp)
names=$(mktemp)
trap 'rm -f "$out" "$names"' EXIT
# The benchmarks in the program's order; the run itself is shuffled.
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$bench" --benchmark_list_tests=true "$@" >"$names"
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$bench" \
  --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true --benchmark_color=false \
  --benchmark_out="$build_dir/bench/results.json" --benchmark_out_format=json \
  "$@" >"$out"

# Console lines: "<name>_median <time> <unit> <cpu> <unit> <iterations> [counters] [label]",
# or "<name> ERROR OCCURRED: '<message>'". A label "target <n> <unit>" states a target.
awk -v names="$names" '
  BEGIN {
    while ((getline listed < names) > 0)
      if (listed !~ /^[^\/]*Floor(\/|$)/) order[++n] = listed
  }
  function ns(t, unit) {
    return unit == "s" ? t * 1e9 : unit == "ms" ? t * 1e6 : unit == "us" ? t * 1e3 : t
  }
  / ERROR OCCURRED: / { error[$1] = $0; sub(/^[^ ]+ +ERROR OCCURRED: /, "", error[$1]); next }
  $1 ~ /_median$/ {
    name = substr($1, 1, length($1) - 7)
    median[name] = ns($2, $3)
    shown[name] = $2 " " $3
    for (i = 7; i < NF; ++i)
      if ($i == "target") { target[name] = ns($(i + 1), $(i + 2)); targetShown[name] = $(i + 1) " " $(i + 2) }
  }
  END {
    printf "%-40s %12s %12s %7s  %s\n", "Benchmark", "Median", "Floor", "Ratio", "Target"
    bad = 0
    for (k = 1; k <= n; ++k) {
      name = order[k]
      if (name in error) { printf "%-40s error: %s\n", name, error[name]; bad = 1; continue }
      floor = name; sub(/\/|$/, "Floor&", floor)
      floorShown = "-"; ratio = "-"
      if (floor in median) {
        floorShown = shown[floor]
        ratio = sprintf("%.2f", median[name] / median[floor])
        if (median[name] < median[floor]) { ratio = ratio " below its floor"; bad = 1 }
      } else if (floor in error) {
        floorShown = "error"; bad = 1
      }
      goal = ""
      if (name in target) goal = targetShown[name] (median[name] <= target[name] ? " (met)" : " (MISSED)")
      line = sprintf("%-40s %12s %12s %7s", name, shown[name], floorShown, ratio)
      print goal == "" ? line : line "  " goal
    }
    exit bad
  }
' "$out"
