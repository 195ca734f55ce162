#!/usr/bin/env bash
# Installs what is missing, builds the libFuzzer targets with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer in ./build-fuzz, and runs
# each for FUZZ_SECONDS (60) from its seeds in tests/fuzz/corpus/<target>/.
# Fails on the first crash; the crashing input is left in ./build-fuzz/crashes/.
# Arguments name the targets to run (default: all). FUZZ_BUILD_DIR overrides ./build-fuzz.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${FUZZ_BUILD_DIR:-$repo/build-fuzz}
seconds=${FUZZ_SECONDS:-60}
targets=("$@")
((${#targets[@]})) || targets=(fuzz_prefs fuzz_reveal fuzz_desktop_settings)

"$repo/scripts/deps.sh"

configure=(cmake -S "$repo" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
           -DQB_FUZZ=ON -DQB_SANITIZE=ON -DQB_BENCH=OFF)
if ! grep -qs '^CMAKE_GENERATOR:INTERNAL=' "$build_dir/CMakeCache.txt"; then
  configure+=(-G Ninja)
fi
CC=clang CXX=clang++ "${configure[@]}"
cmake --build "$build_dir" -j"$(nproc)" --target "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen

rm -rf "$build_dir/crashes"
mkdir -p "$build_dir/crashes"
for target in "${targets[@]}"; do
  # New inputs go to a scratch corpus; the seeds in the tree stay as they are.
  work=$build_dir/corpus/$target
  mkdir -p "$work"
  echo "== $target: ${seconds}s"
  # The run's progress lines are left out; its start, end and any fault are shown.
  set +e +o pipefail
  "$build_dir/tests/fuzz/$target" "$work" "$repo/tests/fuzz/corpus/$target" \
    -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build_dir/crashes/$target-" 2>&1 |
    grep -Ev '^(#[0-9]+[[:space:]]+(NEW|REDUCE|pulse)|[[:space:]]+NEW_FUNC|"|###### )'
  status=${PIPESTATUS[0]}
  set -e -o pipefail
  if ((status != 0)); then
    echo "fuzz.sh: $target failed (status $status); input in $build_dir/crashes/" >&2
    exit 1
  fi
done
echo "fuzz.sh: ${targets[*]} ran ${seconds}s each with no failure"
