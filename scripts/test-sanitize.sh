#!/usr/bin/env bash
# Installs what is missing, builds the unit tests with AddressSanitizer and
# UndefinedBehaviorSanitizer in ./build-asan, and runs them; any report fails.
# Arguments go to the test program (e.g. --gtest_filter='Prefs*').
# ASAN_BUILD_DIR overrides ./build-asan.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${ASAN_BUILD_DIR:-$repo/build-asan}

"$repo/scripts/deps.sh"

configure=(cmake -S "$repo" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
           -DQB_SANITIZE=ON -DQB_BENCH=OFF)
if ! grep -qs '^CMAKE_GENERATOR:INTERNAL=' "$build_dir/CMakeCache.txt"; then
  configure+=(-G Ninja)
fi
"${configure[@]}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
# Leaks inside Qt's or fontconfig's own libraries, should a version report
# any, go in tests/lsan.supp: never a suppression for our code.
if [[ -s $repo/tests/lsan.supp ]]; then
  export LSAN_OPTIONS=suppressions=$repo/tests/lsan.supp:print_suppressions=0
fi
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
export GTEST_BRIEF=1  # failures in full, passes as the count only

cmake --build "$build_dir" -j"$(nproc)" --target quillbar_tests
"$build_dir/tests/quillbar_tests" "$@"
