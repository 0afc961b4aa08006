#!/usr/bin/env bash
# Closing the wizard with Escape, the close box or Alt+F4. On the completion
# page every file is new: closing is Finish (exit code 1, no notice). On the
# start and confirmation pages closing interrupts the update (the notice,
# exit code 0, nothing written).
source "$(dirname "$0")/lib.sh"
e2e_begin closing

e2e_game_exe_update
before=$(e2e_snapshot "$inst")

e2e_play "
start main
window \"$caption\"
click-close
expect-box \"$caption\" \"$interrupted\"
answer ok
expect-exit 0 main

start confirm
window \"$caption\"
press 1
expect-text 1001 \"アップデートを実行します\"
key alt+f4
expect-box \"$caption\" \"$interrupted\"
answer ok
expect-exit 0 confirm
"
e2e_expect_unchanged "$inst" "$before"

for close in 'key escape' 'click-close' 'key alt+f4'; do
  e2e_play "
window \"$caption\"
press 1
expect-text 1001 \"アップデートを実行します\"
press 1
expect-text 1001 \"アップデートは完了しました\" timeout=60
$close
expect-exit 1
"
  e2e_expect_same "$inst/GAME.EXE" "$pkg/GAME.EXE"
done

e2e_expect_no_temp_manifest
e2e_finish
