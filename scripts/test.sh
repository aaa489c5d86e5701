#!/usr/bin/env bash
# Installs what is needed, builds everything and runs the whole test suite
# against a throwaway PostgreSQL server that it starts and removes itself.
#   scripts/test.sh                 # everything
#   scripts/test.sh -L zvsystem     # extra arguments go to ctest
# ZV_BUILD_DIR chooses the build directory (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
BUILD_DIR="${ZV_BUILD_DIR:-build}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"

eval "$(bash scripts/pg-throwaway.sh start)"
trap 'bash scripts/pg-throwaway.sh stop "$ZV_TEST_DB_DIR"' EXIT

export QT_QPA_PLATFORM=offscreen
export LC_ALL=C.UTF-8
ctest --test-dir "$BUILD_DIR" -j "$(nproc)" --output-on-failure --no-tests=error "$@"
