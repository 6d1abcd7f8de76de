#!/usr/bin/env bash
# Runs the window tests several times with every CPU kept busy by stress-ng,
# to show up tests that hold only while the machine is idle.
#
#   scripts/stress-tests.sh [BUILD_DIR]     (default build/dev)
#
# RUNS=N runs them N times (default 3); GTEST_FILTER picks tests as usual.
# Fails when any run fails; stress-ng is stopped however the script ends.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/dev}
runs=${RUNS:-3}
tests="$build/tests/kesta_gui_tests"

if ! [[ "$runs" =~ ^[1-9][0-9]*$ ]]; then
  echo "stress-tests: RUNS must be a whole number above 0, not '$runs'" >&2
  exit 2
fi
if [[ ! -x "$tests" ]]; then
  echo "stress-tests: no $tests (build the folder first: cmake --build --preset dev)" >&2
  exit 2
fi
if ! command -v stress-ng >/dev/null; then
  echo "stress-tests: stress-ng is missing (scripts/setup.sh installs it)" >&2
  exit 2
fi

# One worker per CPU, for as long as the script runs, in a process group of
# its own so that stopping it stops every worker.
setsid stress-ng --cpu 0 --quiet &
stress=$!
stop_stress() {
  kill -TERM -- "-$stress" 2>/dev/null || return 0
  for _ in $(seq 50); do
    kill -0 -- "-$stress" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL -- "-$stress" 2>/dev/null || true
}
trap stop_stress EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
failed=0
for ((run = 1; run <= runs; run++)); do
  echo "stress-tests: run $run of $runs under load"
  if "$tests" --gtest_brief=1; then
    echo "stress-tests: run $run passed"
  else
    echo "stress-tests: run $run FAILED" >&2
    failed=$((failed + 1))
  fi
done

if ((failed > 0)); then
  echo "stress-tests: $failed of $runs runs failed" >&2
  exit 1
fi
echo "stress-tests: all $runs runs passed"
