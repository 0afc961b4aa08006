#!/usr/bin/env bash
# Builds the presets and runs every test layer: the host tests (under
# AddressSanitizer and UBSan), a short smoke run of each fuzz target
# (clang's libFuzzer), then the Win32 and end-to-end tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=${JOBS:-2}
passed=0 failed=0 status=0
summary=()

# Builds and tests one preset, then adds its ctest closing line
# ("N% tests passed, F tests failed out of T") to the totals.
run_preset() {
  local preset=$1 log="build/$1/ctest.log" line
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs" || return 1
  ctest --preset "$preset" -j "$jobs" 2>&1 | tee "$log" || status=1
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1 || true)
  [ -n "$line" ] || return 1
  summary+=("$preset: $line")
  [[ $line =~ ([0-9]+)\ tests\ failed\ out\ of\ ([0-9]+) ]]
  failed=$((failed + BASH_REMATCH[1]))
  passed=$((passed + BASH_REMATCH[2] - BASH_REMATCH[1]))
}

run_preset host || status=1
run_preset fuzz || status=1
run_preset windows || status=1

echo
printf '%s\n' "${summary[@]}"
echo "$passed passed, $failed failed"
exit $status
