#!/usr/bin/env bash
# Rewrites every golden output named in tests/golden/list from the current
# build, so that a change of behaviour shows up as a reviewed diff.
set -euo pipefail
cd "$(dirname "$0")/.."
cli=${CLI:-build/dev/tools/kesta-cli}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
while read -r file args; do
  [[ -z "$file" || "$file" == \#* ]] && continue
  # "exit=N" names the exit code the test expects; @TMP@ a scratch folder,
  # written back as @TMP@.
  args=${args#exit=* }
  rm -rf "${tmp:?}"/*
  # shellcheck disable=SC2086 # the arguments are words of the list
  "$cli" ${args//@TMP@/$tmp} | sed "s|$tmp|@TMP@|g" > "$file" || true
done < tests/golden/list
git status --short tests/data tests/golden
