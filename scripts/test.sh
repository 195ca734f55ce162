#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Arguments go to ctest
# (e.g. -L desktop, -R palette). BUILD_DIR overrides ./build.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$repo/build}

BUILD_DIR=$build_dir "$repo/scripts/build.sh"
# A test that fails is run once more: a desktop test on a loaded machine can
# lose a race with the X server or its window manager. A fault that shows
# every time fails both runs; the first failure's output stays in the log.
ctest --test-dir "$build_dir" --output-on-failure --no-tests=error -j8 --repeat until-pass:2 "$@"
