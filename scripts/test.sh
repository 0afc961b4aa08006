#!/usr/bin/env bash
# Builds both presets and runs every test layer: the host tests (under
# AddressSanitizer and UBSan), then the Win32 and end-to-end tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=${JOBS:-2}
summary=()
run_preset() {
  local preset=$1
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  local log="build/$preset/ctest.log"
  local status=0
  ctest --preset "$preset" -j "$jobs" 2>&1 | tee "$log" || status=$?
  summary+=("$preset: $(grep -E 'tests passed|tests failed' "$log" | tail -n 1)")
  return $status
}

status=0
run_preset host || status=1
run_preset windows || status=1

echo
printf '%s\n' "${summary[@]}"
passed=0 failed=0
for preset in host windows; do
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "build/$preset/ctest.log" | tail -n 1 || true)
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
  bad=$(sed -E 's/.*, ([0-9]+) tests failed.*/\1/' <<<"$line")
  [ -n "$line" ] || { status=1; continue; }
  passed=$((passed + total - bad)); failed=$((failed + bad))
done
echo "$passed passed, $failed failed"
exit $status
