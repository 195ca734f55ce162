#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Arguments go to ctest
# (e.g. -L desktop, -R palette). BUILD_DIR overrides ./build.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$repo/build}

BUILD_DIR=$build_dir "$repo/scripts/build.sh"
ctest --test-dir "$build_dir" --output-on-failure --no-tests=error -j8 "$@"
