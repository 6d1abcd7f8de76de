#!/usr/bin/env bash
# Installs what is missing, builds the program and shows the sample.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev >/dev/null
./build/dev/tools/kesta-cli schema --color always samples/global-module.txt "$@"
