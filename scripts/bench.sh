#!/usr/bin/env bash
# Installs what is missing, builds, and runs the benchmarks five times each,
# printing the median of each. Arguments go to the benchmark program
# (e.g. --benchmark_filter=Fade). BUILD_DIR overrides ./build; the full
# results are kept in $BUILD_DIR/bench/results.json.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$repo/build}

BUILD_DIR=$build_dir "$repo/scripts/build.sh"
bench=$build_dir/bench/quillbar_bench
[[ -x $bench ]] || { echo "bench.sh: $bench was not built" >&2; exit 1; }

out=$(mktemp)
trap 'rm -f "$out"' EXIT
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$bench" \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_out="$build_dir/bench/results.json" --benchmark_out_format=json \
  "$@" >"$out"
# The table's head, then one line per benchmark: its median.
grep -E '^(-+|Benchmark .*)$' "$out" | head -n 3
grep -E '_median ' "$out"
