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
# Line tables only (-g1): a backtrace still names files and lines, and the
# build takes about a fifth of the disk that full debug information needs
# (some 6 GB less over the whole tree); -pipe keeps the compiler's assembly
# out of /tmp.
mkdir -p "$BUILD_DIR"
free_kb=$(df -Pk "$BUILD_DIR" | awk 'NR==2 {print $4}')
if [ "${free_kb:-0}" -lt 4194304 ]; then
  echo "test.sh: only $((free_kb / 1024)) MB free for $BUILD_DIR; the build needs about 4 GB" >&2
fi
# A compiler warning in the tree fails the build (ZV_WARNINGS_AS_ERRORS=OFF
# in the environment lets a compiler other than Debian 12's g++ through).
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG -pipe" \
  -DZV_WARNINGS_AS_ERRORS="${ZV_WARNINGS_AS_ERRORS:-ON}" >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"

eval "$(bash scripts/pg-throwaway.sh start)"
trap 'bash scripts/pg-throwaway.sh stop "$ZV_TEST_DB_DIR"' EXIT

export QT_QPA_PLATFORM=offscreen
export LC_ALL=C.UTF-8
ctest --test-dir "$BUILD_DIR" -j "$(nproc)" --output-on-failure --no-tests=error "$@"
