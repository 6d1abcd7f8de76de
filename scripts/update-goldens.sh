#!/usr/bin/env bash
# Rewrites the golden schema files from the current build, so that a change of
# behaviour shows up as a reviewed diff of tests/data/.
set -euo pipefail
cd "$(dirname "$0")/.."
cli=${CLI:-build/dev/tools/kesta-cli}
"$cli" schema --gap 3 --cp1251 tests/data/worked-example.txt > tests/data/worked-example.schema
"$cli" schema --cp1251 samples/global-module.txt > tests/data/global-module.schema
git status --short tests/data
