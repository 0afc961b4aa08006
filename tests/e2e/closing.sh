#!/usr/bin/env bash
# Closing the wizard with Escape, the close box or Alt+F4. On the completion
# page every file is new: closing is Finish (exit code 1, no notice). On the
# start and confirmation pages closing interrupts the update (the notice,
# exit code 0, nothing written).
source "$(dirname "$0")/lib.sh"
e2e_begin closing

pkg=$work/pkg
e2e_manifest "$pkg" '' 'UpdateFile00=GAME.EXE'
write_file_at "$pkg/GAME.EXE" 'game 1.02' '2024-03-01 10:00:00 UTC'
e2e_build_updater "$pkg"

e2e_install
write_file_at "$inst/GAME.EXE" 'game 1.01' '2020-01-01 00:00:00 UTC'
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
