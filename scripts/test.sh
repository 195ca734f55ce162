#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Arguments go to ctest
# (e.g. -L desktop, -R palette). BUILD_DIR overrides ./build.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$repo/build}

BUILD_DIR=$build_dir "$repo/scripts/build.sh"

failed_log=$build_dir/Testing/Temporary/LastTestsFailed.log
# The names of the tests the last ctest run failed, one a line.
last_failed() { [[ -s $failed_log ]] && sed -n 's/^[0-9]*://p' "$failed_log"; true; }

rm -f "$failed_log"
status=0
ctest --test-dir "$build_dir" --output-on-failure --no-tests=error -j8 "$@" || status=$?
((status == 0)) && exit 0
mapfile -t failed < <(last_failed)
# ctest failed with no test named (a bad argument, no tests): nothing to retry.
((${#failed[@]})) || exit "$status"

# A desktop test that fails is run once more: one on a loaded machine can lose
# a race with the X server or its window manager. Every other test counts at
# its first failure. Each retried test is named at the end, so that a test
# that passed only on its second run is seen and its race looked for.
mapfile -t desktop < <(ctest --test-dir "$build_dir" -N -L '^desktop$' |
  sed -n 's/^ *Test *#[0-9]*: *//p')
retry=() final=()
for name in "${failed[@]}"; do
  if printf '%s\n' "${desktop[@]}" | grep -qxF -- "$name"; then retry+=("$name"); else final+=("$name"); fi
done
again=()
if ((${#retry[@]})); then
  echo
  echo "test.sh: running the failed desktop tests once more: ${retry[*]}"
  pattern=$(printf '%s\n' "${retry[@]}" | sed 's/[][\.*^$+?(){}|]/\\&/g' | paste -sd'|')
  rm -f "$failed_log"
  ctest --test-dir "$build_dir" --output-on-failure -j8 -R "^($pattern)\$" || true
  mapfile -t again < <(last_failed)
  final+=("${again[@]}")
fi

echo
for name in "${retry[@]}"; do
  if printf '%s\n' "${again[@]}" | grep -qxF -- "$name"; then
    echo "retried: $name (failed again)"
  else
    echo "retried: $name (passed on its second run: a race to find)"
  fi
done
if ((${#final[@]})); then
  echo "test.sh: ${#final[@]} test(s) failed: ${final[*]}"
  exit 1
fi
echo "test.sh: every test passed, ${#retry[@]} on a second run"
exit 0
