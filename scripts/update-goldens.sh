#!/usr/bin/env bash
# Rewrites every golden output named in tests/golden/list from the current
# build, so that a change of behaviour shows up as a reviewed diff.
set -euo pipefail
cd "$(dirname "$0")/.."
cli=${CLI:-build/dev/tools/kesta-cli}
while read -r file args; do
  [[ -z "$file" || "$file" == \#* ]] && continue
  # shellcheck disable=SC2086 # the arguments are words of the list
  "$cli" $args > "$file"
done < tests/golden/list
git status --short tests/data tests/golden
