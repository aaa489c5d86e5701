#!/usr/bin/env bash
# Installs what is needed, builds everything and starts the desktop program.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
BUILD_DIR="${ZV_BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"

if [ -x "$BUILD_DIR/bin/zvapp" ]; then
  exec "$BUILD_DIR/bin/zvapp" "$@"
fi
echo "Built the libraries that exist so far. The desktop program (zvapp) is not there yet:"
echo "it comes with the application controller and executable subsystems."
