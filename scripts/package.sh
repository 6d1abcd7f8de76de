#!/usr/bin/env bash
# Installs what is missing, builds the window and kesta-cli and makes the
# Debian package build/<preset>/kesta_VERSION_amd64.deb (PRESET=ci reuses the
# CI build). Install it with: sudo apt install ./build/dev/kesta_*_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
preset=${PRESET:-dev}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target kesta kesta-cli kesta_icons
cd "build/$preset"
rm -f kesta_*_amd64.deb
cpack -G DEB >/dev/null
ls "$PWD"/kesta_*_amd64.deb
