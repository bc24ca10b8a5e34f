#!/usr/bin/env bash
# Runs ctest with the given arguments and fails when a test was skipped:
# on a machine set up by scripts/setup.sh every test can run, so a skip
# means something is missing, and a test that never runs guards nothing.
# Set M428_ALLOW_SKIPS=1 to accept skips (a machine set up by hand).
set -uo pipefail
log=$(mktemp "${TMPDIR:-/tmp}/m428-ctest.XXXXXX")
trap 'rm -f "$log"' EXIT
ctest "$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
[ "$status" -eq 0 ] || exit "$status"
skipped=$(grep -E '\((Skipped|Not Run)\)$' "$log" || true)
if [ -n "$skipped" ] && [ -z "${M428_ALLOW_SKIPS:-}" ]; then
  echo
  echo "ctest-no-skips: these tests did not run (scripts/setup.sh installs what they need):"
  echo "$skipped"
  exit 1
fi
exit 0
