#!/usr/bin/env bash
# RequiredDiskSpace=-1 (4 GiB - 1 as an unsigned amount) on a drive with
# less free space: the refusal in the status line with the shortfall printed
# as an unsigned number, Back and Cancel enabled, Next disabled, nothing
# written; Back leads to the confirmation page and Next checks again. The
# keyboard keeps working on the way: the refusal hands the focus from the
# disabled Next to Back, Back hands it to Next, Tab reaches 中止 and Escape
# interrupts.
#
# The install folder needs a drive with less than 4 GiB free. The scenario
# makes one: a small tmpfs mounted in a private mount namespace (unshare)
# as drive E:. Where that is not possible it uses drive C: when that has
# less than 4 GiB free, and otherwise skips (exit code 77) saying why.
if [[ -z ${E2E_IN_NAMESPACE:-} ]]; then
  for flags in -m -rm; do
    if unshare "$flags" true 2>/dev/null; then
      E2E_IN_NAMESPACE=1 exec unshare "$flags" bash "$0" "$@"
    fi
  done
fi
source "$(dirname "$0")/lib.sh"
e2e_begin disk_space

pkg=$work/pkg
e2e_manifest "$pkg" '' 'RequiredDiskSpace=-1
UpdateFile00=GAME.EXE'
write_file_at "$pkg/GAME.EXE" 'game 1.02' '2024-03-01 10:00:00 UTC'
e2e_build_updater "$pkg"

small=$work/small
mkdir -p "$small"
if [[ -n ${E2E_IN_NAMESPACE:-} ]] && mount -t tmpfs -o size=16m e2e-small "$small" 2>/dev/null; then
  # The drive goes away before its folder is removed; Wine lets go of it first.
  e2e_at_cleanup wine_prefix_kill "$prefix"
  e2e_at_cleanup umount "$small"
  ln -sfn "$small" "$prefix/dosdevices/e:"
  drive=E:
  inst=$small/Games/StarRoute
else
  drive=C:
  inst=$drive_c/Games/StarRoute
fi
mkdir -p "$inst"
e2e_setup_ini "$inst"
write_file_at "$inst/GAME.EXE" 'game 1.01' '2020-01-01 00:00:00 UTC'
e2e_record 'Kirameki Works' StarRoute "$drive\\Games\\StarRoute" '' 1
before=$(e2e_snapshot "$inst")

free=$(stat -f -c '%a * %S' "$inst")
free=$((free))
if ((free >= 4294967295)); then
  echo "disk_space: skipped: no private mount namespace for a small drive, and drive C: has $free bytes" \
    "free, not less than the 4 GiB - 1 that the largest RequiredDiskSpace asks for" >&2
  exit 77
fi
shortfall=$((4294967295 - free))

e2e_play "
window \"$caption\"
press 1
expect-text 1001 \"アップデートを実行します\"
press 1
expect-text 1001 \"ディスク容量が足りません。\r$drive ドライブに $shortfall バイトの空き容量が必要です\"
expect-enabled 4 1
expect-enabled 1 0
expect-enabled 2 1
expect-focus 4
key enter
expect-text 1001 \"アップデートを実行します\"
expect-enabled 4 0
expect-enabled 1 1
expect-enabled 2 1
expect-focus 1
key enter
expect-text 1001 \"ディスク容量が足りません。\r$drive ドライブに $shortfall バイトの空き容量が必要です\"
expect-enabled 4 1
expect-enabled 1 0
expect-focus 4
key tab
expect-focus 2
key escape
expect-box \"$caption\" \"$interrupted\"
answer ok
expect-exit 0
"

e2e_expect_unchanged "$inst" "$before"
e2e_expect_no_temp_manifest
e2e_finish
