#!/usr/bin/env bash
# Rebuilds the demonstration files from their source trees:
#   samples/src/1cv7/    -> samples/1cv7.md          (configuration)
#   samples/src/report/  -> samples/report.ert       (external report)
#   the global module    -> samples/global-module.txt (code page 1251, CR LF)
# In the source trees every directory is a storage and every file a stream;
# module texts and metadata texts are kept in UTF-8 with LF line ends.
#
# KESTA_BUILD_DIR names the build directory to use (default build/dev).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${KESTA_BUILD_DIR:-build/dev}"
if [ ! -f "$build_dir/build.ninja" ] && [ ! -f "$build_dir/Makefile" ]; then
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build_dir" --target make-compound >/dev/null
make_compound="$build_dir/tests/make-compound"

"$make_compound" samples/src/1cv7 samples/1cv7.md
"$make_compound" samples/src/report samples/report.ert

sed 's/$/\r/' "samples/src/1cv7/TypedText/ModuleText_Number1/MD Programm text" |
    iconv -f UTF-8 -t CP1251 > samples/global-module.txt

echo "written: samples/1cv7.md samples/report.ert samples/global-module.txt"
