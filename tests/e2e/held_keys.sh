#!/usr/bin/env bash
# Keys as real hands make them. Enter held down on the start page presses
# 次へ once: its repeats must not run the update from the confirmation page.
# Held there, it runs the update, and its repeats must not close the
# completion page. Enter struck twice on the
# confirmation page of an update that fails: the second stroke waits in the
# queue while the update runs and must not answer the failure notice, which
# the player has not yet seen; each notice waits for a key made after it.
source "$(dirname "$0")/lib.sh"
e2e_begin held_keys

e2e_game_exe_update
before=$(e2e_snapshot "$inst")

on_signal() {
  case $1 in
    unchanged) [[ $(e2e_snapshot "$inst") == "$before" ]] ;;
    *) return 1 ;;
  esac
}

e2e_play "
window \"$caption\"
expect-focus 1
hold-key enter 2000
expect-text 1001 \"アップデートを実行します\"
signal unchanged
hold-key enter 3000
expect-text 1001 \"アップデートは完了しました\" timeout=60
key enter
expect-exit 1
"
e2e_expect_same "$inst/GAME.EXE" "$pkg/GAME.EXE"

# The second package names a file in a folder the installation lacks: its
# write fails after GAME.EXE has been written, and the run is undone.
pkg=$work/failing
e2e_manifest "$pkg" '' 'UpdateFile00=GAME.EXE
UpdateFile01=missing\MAP.DAT'
write_file_at "$pkg/GAME.EXE" 'game 1.03' '2024-04-01 10:00:00 UTC'
write_file_at "$pkg/MAP.DAT" 'map 1.03' '2024-04-01 10:00:00 UTC'
e2e_build_updater "$pkg"
before=$(e2e_snapshot "$inst")

e2e_play "
window \"$caption\"
key enter
expect-text 1001 \"アップデートを実行します\"
key enter enter
expect-box \"$caption\" \"ファイルの書き込みに失敗しました\"
sleep 1000
expect-box \"$caption\" \"ファイルの書き込みに失敗しました\"
key enter
expect-box \"$caption\" \"$interrupted\"
answer ok
expect-exit 0
"
[[ $(e2e_snapshot "$inst") == "$before" ]] || e2e_fail "the installation changed"
e2e_expect_no_temp_manifest
e2e_finish
