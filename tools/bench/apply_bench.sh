#!/usr/bin/env bash
# Times a large update under Wine, as a player runs it, beside Wine's own
# `copy` of the same bytes, and reports the updater's peak memory. Run by
# hand; it judges nothing.
#
#   tools/bench/apply_bench.sh [TEXT_MB CODE_MB MEDIA_MB]   (default 40 136 40)
#
# The update holds three files (text, Windows PE code, game-like media:
# `package_bench corpus`), packed once compressed and once stored. For each
# package the real updater.exe runs in a Wine prefix in front of the robot
# of the end-to-end tests, and the script prints:
# - the update phase: from the confirming press to the completion text (the
#   robot's signals around them; about 0.2 s of polling is included);
# - Wine's `copy` of the same three files into the same folder, less the
#   start-up of `cmd` (an empty `cmd /c rem`), and the decoder's own time for
#   the entries (`package_bench decode-time`, in process);
# - the peak resident memory (VmHWM) of the updater's process, read at the
#   completion page, beside the same for an update of one tiny file.
#
# Needs the optimised host tools and the Windows build:
#   cmake --preset release && cmake --build --preset release --target package_bench pkgtool
#   cmake --preset windows && cmake --build --preset windows --target updater robot
root=$(cd "$(dirname "$0")/../.." && pwd)
text_mb=${1:-40} code_mb=${2:-136} media_mb=${3:-40}

bench=$root/build/release/tools/bench/package_bench
export E2E_PKGTOOL=$root/build/release/tools/pkgtool/pkgtool
export E2E_ROBOT=$root/build/windows/tests/e2e/robot.exe
export E2E_UPDATER=$root/build/windows/resources/updater.exe
export E2E_BUILD=$root/build/windows
for tool in "$bench" "$E2E_PKGTOOL" "$E2E_ROBOT" "$E2E_UPDATER"; do
  [[ -x $tool || -f $tool ]] || { echo "apply_bench: missing $tool (see the build commands at the top)" >&2; exit 1; }
done

# shellcheck source-path=SCRIPTDIR source=../../tests/e2e/lib.sh
source "$root/tests/e2e/lib.sh"
e2e_begin apply_bench

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
megabytes() { awk -v n="$1" 'BEGIN { printf "%.1f", n / 1048576 }'; }

# The updater's own process (not the robot, whose arguments name it too):
# the process of the prefix whose first argument is the updater's path.
updater_pid() {
  local pid
  for pid in $(wine_prefix_pids "$prefix"); do
    if tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | head -1 | grep -qi 'update\.exe$'; then
      echo "$pid"
      return
    fi
  done
}

# The robot's signals: `go` just before the confirming press, `done` once the
# completion text shows (the updater still runs, at its last page).
on_signal() {
  case $1 in
    go) started=$(now) ;;
    done)
      finished=$(now)
      local pid
      pid=$(updater_pid)
      peak_kb=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
      ;;
  esac
}

# run_update FOLDER PACKAGE_OPTIONS...: packs FOLDER, runs the update into an
# empty install folder; sets $phase (seconds), $peak_kb and $package_bytes.
run_update() {
  local folder=$1
  shift
  rm -f "$work/update.pkg"
  "$E2E_PKGTOOL" pack "$folder" -o "$work/update.pkg" "$@" >"$work/pkgtool.log" 2>&1 || {
    cat "$work/pkgtool.log" >&2
    exit 1
  }
  package_bytes=$(stat -c %s "$work/update.pkg")
  exe=$work/update.exe
  e2e_embed "$work/update.pkg" "$exe"
  rm -f "$inst"/*.txt "$inst"/*.dll "$inst"/*.dat
  cat "$exe" >/dev/null  # the package is read from the page cache, as copy's sources are
  started='' finished='' peak_kb=''
  e2e_play "
window \"$caption\"
press 1
expect-text 1001 \"アップデートを実行します\"
signal go
press 1
expect-text 1001 \"アップデートは完了しました\" timeout=1800
signal done
press 1
expect-exit 1
"
  [[ -n $started && -n $finished && -n $peak_kb ]] || {
    echo "apply_bench: the update did not complete" >&2
    printf 'FAIL: %s\n' "${e2e_failures[@]}" >&2
    exit 1
  }
  phase=$(seconds "$started" "$finished")
}

# Wine's copy of the files into the install folder, less cmd's start-up.
time_copy() {
  local sources=() file
  for file in "$@"; do sources+=("copy /y $(wine_path "$file") C:\\Games\\StarRoute\\ >nul"); done
  local line
  line=$(IFS='&'; echo "${sources[*]}")
  local start
  start=$(now)
  wine_run "$prefix" cmd /c rem </dev/null >/dev/null 2>&1
  local empty
  empty=$(seconds "$start" "$(now)")
  rm -f "$inst"/*.txt "$inst"/*.dll "$inst"/*.dat
  start=$(now)
  wine_run "$prefix" cmd /c "$line" </dev/null >/dev/null 2>&1
  copy_raw=$(seconds "$start" "$(now)")
  copy_net=$(awk -v a="$copy_raw" -v b="$empty" 'BEGIN { printf "%.2f", a - b }')
  for file in "$@"; do cmp -s "$file" "$inst/$(basename "$file")" || e2e_fail "copy of $file"; done
}

pkg=$work/pkg
mkdir -p "$pkg"
"$bench" corpus "$pkg" "$text_mb" "$code_mb" "$media_mb" >/dev/null || exit 1
files=("$pkg/text.txt" "$pkg/code.dll" "$pkg/media.dat")
e2e_manifest "$pkg" "" 'UpdateFile00=text.txt
UpdateFile01=code.dll
UpdateFile02=media.dat'
total_bytes=$(cat "${files[@]}" | wc -c)
e2e_install
cat "${files[@]}" >/dev/null

tiny=$work/tiny
e2e_manifest "$tiny" "" 'UpdateFile00=tiny.txt'
printf 'a tiny update\r\n' >"$tiny/tiny.txt"
run_update "$tiny"
tiny_peak_kb=$peak_kb

decode_seconds=$("$bench" decode-time "${files[@]}") || exit 1
time_copy "${files[@]}"
time_copy "${files[@]}"  # the second, with everything warm, is the one shown

echo "update: $(megabytes "$total_bytes") MiB in 3 files (text ${text_mb}, PE code ${code_mb}, media ${media_mb} MiB)"
echo "Wine's copy of the same files: ${copy_net} s (${copy_raw} s with cmd's start-up)"
echo "updater's peak resident memory with a tiny update: $(megabytes $((tiny_peak_kb * 1024))) MiB"
printf '%-11s %12s %10s %9s %18s %12s %18s\n' "package" "package MiB" "update s" "x copy" "x (decode + copy)" "VmHWM MiB" "above tiny+package"
for kind in compressed stored; do
  options=()
  [[ $kind == stored ]] && options=(--store)
  run_update "$pkg" "${options[@]}"
  for file in "${files[@]}"; do e2e_expect_same "$inst/$(basename "$file")" "$file"; done
  if [[ $kind == compressed ]]; then
    against=$(awk -v d="$decode_seconds" -v c="$copy_net" -v p="$phase" 'BEGIN { printf "%.2f", p / (d + c) }')
  else
    against='-'
  fi
  printf '%-11s %12s %10s %9s %18s %12s %18s\n' "$kind" "$(megabytes "$package_bytes")" "$phase" \
    "$(awk -v p="$phase" -v c="$copy_net" 'BEGIN { printf "%.2f", p / c }')" "$against" \
    "$(megabytes $((peak_kb * 1024)))" "$(megabytes $(((peak_kb - tiny_peak_kb) * 1024 - package_bytes)))"
done
echo "in-process decode of the compressed entries: ${decode_seconds} s"
e2e_finish
