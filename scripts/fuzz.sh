#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for FUZZ_SECONDS (default 60) from its
# seed corpus in fuzz/corpus/<target>/, with the shared dictionary
# fuzz/kesta.dict. New inputs go to a scratch folder, so the checked-in seeds
# stay as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/fuzz}
seconds=${FUZZ_SECONDS:-60}
status=0
for target in "$build"/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  scratch=$(mktemp -d)
  seeds=fuzz/corpus/$name
  mkdir -p "$seeds"
  echo "fuzz: $name for ${seconds} s"
  if ! "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
       -dict=fuzz/kesta.dict -print_final_stats=1 "$scratch" "$seeds" >"$scratch.log" 2>&1; then
    tail -n 40 "$scratch.log"
    status=1
  else
    grep -E '^#[0-9]+.*DONE' "$scratch.log" | tail -n 1 || true
    grep -E '^stat::average_exec_per_sec' "$scratch.log" || true
  fi
  rm -rf "$scratch" "$scratch.log"
done
exit $status
