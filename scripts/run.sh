#!/usr/bin/env bash
# Installs what is missing, builds the program and opens the sample
# configuration in the window (without a display: prints the sample global
# module's schema instead).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev >/dev/null
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec ./build/dev/src/kesta samples/1cv7.md "$@"
fi
echo "no display: the sample global module's schema follows (the window: xvfb-run bash scripts/run.sh)" >&2
./build/dev/tools/kesta-cli schema --color always samples/global-module.txt "$@"
