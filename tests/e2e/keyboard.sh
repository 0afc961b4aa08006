#!/usr/bin/env bash
# Real keys: Tab moves the focus between the enabled buttons, Enter presses
# the focused one, so the keyboard alone runs the update to the end (exit
# code 1). Escape on the start page, and Enter on 中止 reached by Tab on the
# confirmation page, interrupt it (exit code 0, nothing written).
source "$(dirname "$0")/lib.sh"
e2e_begin keyboard

e2e_game_exe_update
before=$(e2e_snapshot "$inst")

e2e_play "
start main
window \"$caption\"
key escape
expect-box \"$caption\" \"$interrupted\"
answer ok
expect-exit 0 main

start tab
window \"$caption\"
expect-focus 1
key enter
expect-text 1001 \"アップデートを実行します\"
expect-focus 1
key tab
expect-focus 2
key enter
expect-box \"$caption\" \"$interrupted\"
answer ok
expect-exit 0 tab
"
e2e_expect_unchanged "$inst" "$before"

e2e_play "
window \"$caption\"
expect-focus 1
key tab
expect-focus 2
key tab
expect-focus 1
key enter
expect-text 1001 \"アップデートを実行します\"
expect-focus 1
key enter
expect-text 1001 \"アップデートは完了しました\" timeout=60
expect-focus 1
key enter
expect-exit 1
"

e2e_expect_same "$inst/GAME.EXE" "$pkg/GAME.EXE"
e2e_expect_no_temp_manifest
e2e_finish
