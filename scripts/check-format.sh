#!/usr/bin/env bash
# Fails when a C++ file of the project differs from what clang-format makes of
# it (.clang-format); prints the files and how to fix them.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -v -e '^tests/data/' -e '^samples/')
bad=()
for f in "${files[@]}"; do
  if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then bad+=("$f"); fi
done
if [ ${#bad[@]} -ne 0 ]; then
  printf 'format: %s differs from clang-format\n' "${bad[@]}" >&2
  echo "format: run clang-format -i on these files" >&2
  exit 1
fi
echo "format: ${#files[@]} files as clang-format makes them"
