#!/usr/bin/env bash
# Validates kesta-cli's SARIF output (the sample configuration's checks, and a
# module text file's) with the SARIF Multitool (npm @microsoft/sarif-multitool):
# fails when the validator reports an error. When the validator cannot be had
# (no npx, no network and nothing in npm's cache) it says so and skips.
# Usage: scripts/validate-sarif.sh [BUILD_DIR]   (default build/dev)
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/dev}
cli="$build/tools/kesta-cli"
tool="@microsoft/sarif-multitool@5"

if ! command -v npx >/dev/null || ! command -v node >/dev/null; then
  echo "validate-sarif: npx/node not found, skipped"
  exit 0
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$cli" check --sarif samples/1cv7.md >"$dir/sample.sarif"
[ $? -le 1 ] || { echo "validate-sarif: kesta-cli check failed"; exit 1; }
"$cli" check --sarif --select K001,K016 samples/global-module.txt >"$dir/module.sarif"
[ $? -le 1 ] || { echo "validate-sarif: kesta-cli check failed"; exit 1; }

if ! timeout 600 npx --yes "$tool" --version >/dev/null 2>&1; then
  echo "validate-sarif: $tool could not be fetched (offline?), skipped"
  exit 0
fi
status=0
for f in "$dir/sample.sarif" "$dir/module.sarif"; do
  npx --yes "$tool" validate "$f" --output "$f.log" >/dev/null 2>&1
  # the validator's own exit code does not tell errors: read its log
  if ! node -e '
    const log = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
    const bad = (log.runs[0].results || []).filter(r => r.level === "error");
    for (const r of bad) console.log(r.ruleId + ": " + JSON.stringify(r.message));
    process.exit(bad.length ? 1 : 0);' "$f.log"; then
    echo "validate-sarif: $(basename "$f") is not valid SARIF"
    status=1
  fi
done
[ $status -eq 0 ] && echo "validate-sarif: SARIF output valid"
exit $status
