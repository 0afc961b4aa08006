#!/usr/bin/env bash
# Times a large update under Wine, as a player runs it, beside Wine's own
# `copy` of the same bytes, and reports the updater's peak memory. Run by
# hand; it judges nothing.
#
#   tools/bench/apply_bench.sh [TEXT_MB CODE_MB MEDIA_MB]   (default 40 136 40)
#
# APPLY_ROUNDS (default 3) rounds, each timing the copy, the compressed and
# the stored update side by side; the medians are printed.
#
# The update holds three files (text, Windows PE code, game-like media:
# `package_bench corpus`), packed once compressed and once stored. For each
# package the real updater.exe runs in a Wine prefix in front of the robot
# of the end-to-end tests, and the script prints:
# - the update phase: from the confirming press to the completion text, on
#   the robot's own clock (its signals carry the moment; the robot looks for
#   the completion text every 40 ms);
# - Wine's `copy` of the same three files into the same folder, less the
#   start-up of `cmd` (an empty `cmd /c rem`), alone and with the copies then
#   flushed to disk (`sync -f`, as the updater flushes each file it writes),
#   and the decoder's own time for the entries (`package_bench decode-time`,
#   in process);
# - the peak resident memory (VmHWM) of the updater's process, read at the
#   completion page, beside the same for an update of one tiny file;
# - the start-up digest check of a package of each size (`digest_bench.exe`
#   in the same prefix: the platform's SHA-256, as the updater calls it) and
#   its share of the check and the update phase together.
#
# Needs the optimised host tools and the Windows build:
#   cmake --preset release && cmake --build --preset release --target package_bench pkgtool
#   cmake --preset windows && cmake --build --preset windows --target updater robot digest_bench
root=$(cd "$(dirname "$0")/../.." && pwd)
text_mb=${1:-40} code_mb=${2:-136} media_mb=${3:-40}

bench=$root/build/release/tools/bench/package_bench
export E2E_PKGTOOL=$root/build/release/tools/pkgtool/pkgtool
export E2E_ROBOT=$root/build/windows/tests/e2e/robot.exe
export E2E_UPDATER=$root/build/windows/resources/updater.exe
export E2E_BUILD=$root/build/windows
digest_bench=$root/build/windows/tools/bench/digest_bench.exe
for tool in "$bench" "$E2E_PKGTOOL" "$E2E_ROBOT" "$E2E_UPDATER" "$digest_bench"; do
  [[ -x $tool || -f $tool ]] || { echo "apply_bench: missing $tool (see the build commands at the top)" >&2; exit 1; }
done

# shellcheck source-path=SCRIPTDIR source=../../tests/e2e/lib.sh
source "$root/tests/e2e/lib.sh"
e2e_begin apply_bench

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
megabytes() { awk -v n="$1" 'BEGIN { printf "%.1f", n / 1048576 }'; }

# The robot's signals: `go` just after the confirming press is sent (the
# robot waits for a still page before it presses, as a player reads it: that
# wait is not the update's), `done` once the completion text shows (the
# updater still runs, at its last page).
on_signal() {
  case $1 in
    go) started=${2:-$(now)} ;;
    done)
      finished=${2:-$(now)}
      local pid
      pid=$(e2e_updater_pid)
      peak_kb=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
      ;;
  esac
}

# The median of the numbers given.
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# build_update FOLDER EXE PACKAGE_OPTIONS...: packs FOLDER and embeds it into
# EXE; sets $package_bytes.
build_update() {
  local folder=$1 target=$2
  shift 2
  rm -f "$work/update.pkg"
  "$E2E_PKGTOOL" pack "$folder" -o "$work/update.pkg" "$@" >"$work/pkgtool.log" 2>&1 || {
    cat "$work/pkgtool.log" >&2
    exit 1
  }
  package_bytes=$(stat -c %s "$work/update.pkg")
  e2e_embed "$work/update.pkg" "$target"
}

# run_update EXE: runs the update into an empty install folder; sets $phase
# (seconds) and $peak_kb.
run_update() {
  exe=$1
  rm -f "$inst"/*.txt "$inst"/*.dll "$inst"/*.dat
  cat "$exe" >/dev/null  # the package is read from the page cache, as copy's sources are
  started='' finished='' peak_kb=''
  e2e_play "
window \"$caption\"
press 1
expect-text 1001 \"アップデートを実行します\"
press 1
signal go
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
  # What the copy leaves in the page cache, flushed to the disk as the
  # updater flushes every file it writes before it moves it into place.
  local copied=()
  for file in "$@"; do copied+=("$inst/$(basename "$file")"); done
  start=$(now)
  sync -f "${copied[@]}"
  flush=$(seconds "$start" "$(now)")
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
build_update "$tiny" "$work/tiny.exe"
run_update "$work/tiny.exe"
tiny_peak_kb=$peak_kb

build_update "$pkg" "$work/compressed.exe"
compressed_bytes=$package_bytes
build_update "$pkg" "$work/stored.exe" --store
stored_bytes=$package_bytes

decode_seconds=$("$bench" decode-time "${files[@]}") || exit 1
time_copy "${files[@]}"  # once to warm everything up
rounds=${APPLY_ROUNDS:-3}
copies=() flushes=() compressed_phases=() stored_phases=() compressed_peaks=() stored_peaks=()
for ((round = 1; round <= rounds; ++round)); do
  time_copy "${files[@]}"
  copies+=("$copy_net") flushes+=("$flush")
  for kind in compressed stored; do
    run_update "$work/$kind.exe"
    for file in "${files[@]}"; do e2e_expect_same "$inst/$(basename "$file")" "$file"; done
    if [[ $kind == compressed ]]; then
      compressed_phases+=("$phase") compressed_peaks+=("$peak_kb")
    else
      stored_phases+=("$phase") stored_peaks+=("$peak_kb")
    fi
  done
done
copy=$(median "${copies[@]}")
flushed=$(median "${flushes[@]}")

echo "update: $(megabytes "$total_bytes") MiB in 3 files (text ${text_mb}, PE code ${code_mb}, media ${media_mb} MiB)"
echo "medians of $rounds rounds; in each round the copy and both updates run side by side"
echo "Wine's copy of the same files: ${copy} s (each round: ${copies[*]}); flushing the copies to disk: ${flushed} s more"
echo "in-process decode of the compressed entries: ${decode_seconds} s"
echo "updater's peak resident memory with a tiny update: $(megabytes $((tiny_peak_kb * 1024))) MiB"
printf '%-11s %12s %10s %9s %14s %18s %12s %18s\n' "package" "package MiB" "update s" "x copy" "x flushed copy" "x (decode + copy)" "VmHWM MiB" "above tiny+package"
for kind in compressed stored; do
  if [[ $kind == compressed ]]; then
    phase=$(median "${compressed_phases[@]}") peak_kb=$(median "${compressed_peaks[@]}") package_bytes=$compressed_bytes
    against=$(awk -v d="$decode_seconds" -v c="$copy" -v p="$phase" 'BEGIN { printf "%.2f", p / (d + c) }')
    each="${compressed_phases[*]}"
  else
    phase=$(median "${stored_phases[@]}") peak_kb=$(median "${stored_peaks[@]}") package_bytes=$stored_bytes
    against='-'
    each="${stored_phases[*]}"
  fi
  printf '%-11s %12s %10s %9s %14s %18s %12s %18s   (each round: %s s)\n' "$kind" "$(megabytes "$package_bytes")" "$phase" \
    "$(awk -v p="$phase" -v c="$copy" 'BEGIN { printf "%.2f", p / c }')" \
    "$(awk -v p="$phase" -v c="$copy" -v f="$flushed" 'BEGIN { printf "%.2f", p / (c + f) }')" "$against" \
    "$(megabytes $((peak_kb * 1024)))" "$(megabytes $(((peak_kb - tiny_peak_kb) * 1024 - package_bytes)))" "$each"
done

# The digest check of a package of that many bytes, in the prefix (median of
# three checks, wall-clock seconds).
digest_seconds() {
  local mebibytes=$(( ($1 + 1048575) / 1048576 ))
  wine_run "$prefix" "$digest_bench" "$mebibytes" 3 </dev/null 2>"$work/digest_bench.log" |
    awk '/start-up digest check/ { print $(NF - 3) }'
}
for kind in compressed stored; do
  if [[ $kind == compressed ]]; then
    bytes=$compressed_bytes phase=$(median "${compressed_phases[@]}")
  else
    bytes=$stored_bytes phase=$(median "${stored_phases[@]}")
  fi
  check=$(digest_seconds "$bytes")
  [[ -n $check ]] || { cat "$work/digest_bench.log" >&2; e2e_fail "digest_bench gave no figure"; continue; }
  echo "start-up digest check of the $kind package ($(megabytes "$bytes") MiB): $check s," \
    "$(awk -v c="$check" -v p="$phase" 'BEGIN { printf "%.0f", 100 * c / (c + p) }')% of the check and the update phase"
done
e2e_finish
