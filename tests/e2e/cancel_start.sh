#!/usr/bin/env bash
# The update notice first (its \n shown as a line break, caption "UPDATE"),
# then Cancel on the start page: "アップデートが中断されました", exit code 0,
# nothing changed and no temporary manifest left.
source "$(dirname "$0")/lib.sh"
e2e_begin cancel_start

pkg=$work/pkg
e2e_manifest "$pkg" 'UpdateMessage=1.02 へのアップデートです。\nゲームを終了して下さい。' 'UpdateFile00=GAME.EXE'
write_file_at "$pkg/GAME.EXE" 'game 1.02' '2024-03-01 10:00:00 UTC'
e2e_build_updater "$pkg"

e2e_install
write_file_at "$inst/GAME.EXE" 'game 1.01' '2020-01-01 00:00:00 UTC'
before=$(e2e_snapshot "$drive_c/Games")

e2e_play "
expect-box UPDATE \"1.02 へのアップデートです。\rゲームを終了して下さい。\"
answer ok
window \"$caption\"
expect-text 1001 \"「星の航路」のアップデートを開始します\"
press 2
expect-box \"$caption\" \"$interrupted\"
answer ok
expect-exit 0
"

e2e_expect_unchanged "$drive_c/Games" "$before"
e2e_expect_no_temp_manifest
e2e_finish
