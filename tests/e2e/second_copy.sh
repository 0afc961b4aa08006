#!/usr/bin/env bash
# A second copy started while the first one's wizard is open shows its own
# update notice, finds the first wizard by its caption and ends with 0
# without a window of its own. The first copy's manifest is its own, so the
# first copy then completes its update.
source "$(dirname "$0")/lib.sh"
e2e_begin second_copy

pkg=$work/pkg
e2e_manifest "$pkg" 'UpdateMessage=1.02 へのアップデートです。' 'UpdateFile00=GAME.EXE'
write_file_at "$pkg/GAME.EXE" 'game 1.02' '2024-03-01 10:00:00 UTC'
e2e_build_updater "$pkg"

e2e_install
write_file_at "$inst/GAME.EXE" 'game 1.01' '2020-01-01 00:00:00 UTC'

e2e_play "
start main
expect-box UPDATE \"1.02 へのアップデートです。\"
answer ok
window \"$caption\"
start second
expect-box UPDATE \"1.02 へのアップデートです。\"
answer ok
expect-exit 0 second
count-windows \"$caption\" 1
window \"$caption\"
press 1
expect-text 1001 \"アップデートを実行します\"
press 1
expect-text 1001 \"アップデートは完了しました\" timeout=60
press 1
expect-exit 1 main
"

e2e_expect_same "$inst/GAME.EXE" "$pkg/GAME.EXE"
e2e_expect_no_temp_manifest
e2e_finish
