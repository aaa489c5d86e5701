#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, coverage, ASan and UBSan (the
# libraries they read through are instrumented as well) and runs each for a
# bounded time from its seed corpus.
#   bash bench/fuzz.sh [seconds] [target...]
# seconds defaults to 60 per target; the targets default to all of them:
#   fuzz_metaquery_parser fuzz_zip_reader fuzz_dbf_reader fuzz_xlsx_reader
#   fuzz_command_parser fuzz_template_reader fuzz_exchange_xml
#   fuzz_package_manifest fuzz_parameter_file fuzz_template_xml
#   fuzz_csv_roundtrip fuzz_module_metadata
# Text seeds are in bench/fuzz-corpus (the meta-query parser) and
# bench/fuzz-seeds/<target>; binary seeds (archives, tables, workbooks) are
# made here with Python. A finding is kept as "crash-*" (or "timeout-*",
# "oom-*") in ZV_FUZZ_ARTIFACTS (default: the build directory), never in the
# source tree. ZV_FUZZ_JOBS (default 1) runs that many fuzzing processes;
# ZV_FUZZ_BUILD_JOBS (default 4) is the build's job count; ZV_FUZZ_SKIP_BUILD=1
# runs what is built.
# Not part of the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_TO_RUN="${1:-60}"
shift || true
ALL=(fuzz_metaquery_parser fuzz_zip_reader fuzz_dbf_reader fuzz_xlsx_reader fuzz_command_parser
     fuzz_template_reader fuzz_exchange_xml fuzz_package_manifest fuzz_parameter_file fuzz_template_xml
     fuzz_csv_roundtrip fuzz_module_metadata)
TARGETS=("$@")
[ ${#TARGETS[@]} -eq 0 ] && TARGETS=("${ALL[@]}")
BUILD_DIR="${ZV_FUZZ_BUILD_DIR:-build-fuzz}"
JOBS="${ZV_FUZZ_JOBS:-1}"
if ! command -v clang++ >/dev/null; then
  echo "clang++ is not installed; the fuzzers need it" >&2
  exit 2
fi
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
SAN="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
# Runs side by side start with ZV_FUZZ_SKIP_BUILD=1 after one build: each
# build relinks the libraries, under a run that is starting.
if [ "${ZV_FUZZ_SKIP_BUILD:-0}" != 1 ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$SAN" -DCMAKE_CXX_FLAGS="$SAN" >/dev/null
  cmake --build "$BUILD_DIR" -j"${ZV_FUZZ_BUILD_JOBS:-4}" --target "${TARGETS[@]}"
fi

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
ARTIFACTS="${ZV_FUZZ_ARTIFACTS:-$BUILD_DIR/fuzz-findings}"
mkdir -p "$ARTIFACTS"
python3 bench/fuzz_seeds.py "$WORK"
cp bench/fuzz-corpus/* "$WORK/fuzz_metaquery_parser/"
for seeds in bench/fuzz-seeds/*/; do
  cp "$seeds"* "$WORK/$(basename "$seeds")/"
done

export QT_QPA_PLATFORM=offscreen
# The statics the targets keep (a working folder, a GUI application) live
# to the end; leak reports on exit would only name those.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
PARALLEL=()
[ "$JOBS" -gt 1 ] && PARALLEL=(-jobs="$JOBS" -workers="$JOBS")
status=0
for target in "${TARGETS[@]}"; do
  echo "== $target ($SECONDS_TO_RUN s, $JOBS process(es))"
  if ! "$BUILD_DIR/bin/$target" -max_total_time="$SECONDS_TO_RUN" -timeout=20 -rss_limit_mb=4096 \
      "${PARALLEL[@]}" -print_final_stats=1 -artifact_prefix="$ARTIFACTS/" \
      "$WORK/$target" >"$ARTIFACTS/$target.log" 2>&1; then
    status=1
    echo "   finding: see $ARTIFACTS/$target.log"
  fi
  grep -E "^#[0-9]+ +DONE|stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss_mb|SUMMARY" \
    "$ARTIFACTS/$target.log" || true
done
exit $status
