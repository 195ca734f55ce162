#!/usr/bin/env bash
# Installs what is missing, configures (Ninja, RelWithDebInfo) and builds.
# BUILD_DIR overrides ./build; arguments go to the cmake configure step.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$repo/build}

"$repo/scripts/deps.sh"

configure=(cmake -S "$repo" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo)
# A build folder made earlier with another generator keeps it: cmake refuses to switch.
if ! grep -qs '^CMAKE_GENERATOR:INTERNAL=' "$build_dir/CMakeCache.txt"; then
  configure+=(-G Ninja)
fi
"${configure[@]}" "$@"
cmake --build "$build_dir" -j"$(nproc)"
