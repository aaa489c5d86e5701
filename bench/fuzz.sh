#!/usr/bin/env bash
# Builds the meta-query parser fuzzer with clang and runs it for a bounded
# time (seconds, default 60) from the seed corpus in bench/fuzz-corpus.
#   bash bench/fuzz.sh [seconds]
# A finding is kept as "crash-*" in ZV_FUZZ_ARTIFACTS (default: the build
# directory), never in the source tree. Not part of the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_TO_RUN="${1:-60}"
BUILD_DIR="${ZV_FUZZ_BUILD_DIR:-build-fuzz}"
if ! command -v clang++ >/dev/null; then
  echo "clang++ is not installed; the fuzzer needs it" >&2
  exit 2
fi
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$BUILD_DIR" --target fuzz_metaquery_parser
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cp bench/fuzz-corpus/* "$WORK/"
ARTIFACTS="${ZV_FUZZ_ARTIFACTS:-$BUILD_DIR/fuzz-findings}"
mkdir -p "$ARTIFACTS"
"$BUILD_DIR/bin/fuzz_metaquery_parser" -max_total_time="$SECONDS_TO_RUN" -timeout=10 \
  -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$ARTIFACTS/" "$WORK"
