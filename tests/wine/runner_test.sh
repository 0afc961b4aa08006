#!/bin/bash
# The Wine runner's own test: exit codes pass through, the code page is 932,
# each run's prefix and processes are gone afterwards (also after a signal),
# and KEEP_WINE_PREFIX keeps the prefix.
#   runner_test.sh PROBE.exe     (tests/win32/runner_probe.cpp)
set -u
here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
runner=$here/run-in-prefix
# shellcheck source=prefix.sh
source "$here/prefix.sh"
probe=$1
failures=0
check() {
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}

# Each run of this script has prefixes of its own.
export WINE_TEST_ROOT
WINE_TEST_ROOT=$(dirname "$(readlink -f "$probe")")/runner-test-$$
prefixes=$WINE_TEST_ROOT/wine/prefixes
# The template is shared with the other tests of the build folder.
build=$(dirname "$(readlink -f "$probe")")
while [[ $build != / && ! -f $build/CMakeCache.txt ]]; do build=$(dirname "$build"); done
[[ $build != / ]] && export WINE_TEMPLATE_DIR=$build/wine/prefixes/.template
trap 'rm -rf "$WINE_TEST_ROOT"' EXIT

runs_in() { grep -lzF "WINEPREFIX=$prefixes/" /proc/[0-9]*/environ 2>/dev/null | head -1; }
no_prefix_left() { [[ -z $(find "$prefixes" -mindepth 1 -maxdepth 1 ! -name '.*' 2>/dev/null) ]]; }
no_process_left() { [[ -z $(runs_in) ]]; }

# A prefix of a run that was killed outright (no such process id), and one
# kept on purpose.
mkdir -p "$prefixes/stale-999999999/dosdevices" "$prefixes/kept-999999998"
touch "$prefixes/kept-999999998/.kept"

output=$("$runner" "$probe" 37 2>&1)
status=$?
check "the exit code passes through" test "$status" -eq 37
check "the code page is 932" grep -q '^ACP=932' <<<"$output"
check "a stale prefix is swept" test ! -e "$prefixes/stale-999999999"
check "a kept prefix is not swept" test -e "$prefixes/kept-999999998"
rm -rf "$prefixes/kept-999999998"
check "the prefix is removed" no_prefix_left
check "no process of the prefix is left" no_process_left

output=$(KEEP_WINE_PREFIX=1 "$runner" "$probe" 0 2>&1)
kept=$(sed -n 's/^run-in-prefix: prefix kept at //p' <<<"$output")
check "KEEP_WINE_PREFIX keeps the prefix" test -n "$kept" -a -f "$kept/system.reg"
check "a kept prefix has no process left" no_process_left
[[ -n $kept ]] && rm -rf "$kept"

"$runner" "$probe" sleep >/dev/null 2>&1 &
runner_pid=$!
for _ in $(seq 100); do [[ -n $(runs_in) ]] && break; sleep 0.1; done
sleep 1
kill -TERM "$runner_pid"
wait "$runner_pid"
status=$?
check "a terminated run ends with 143" test "$status" -eq 143
check "a terminated run removes its prefix" no_prefix_left
check "a terminated run leaves no process" no_process_left

if ((failures)); then exit 1; fi
