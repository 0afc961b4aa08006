#!/usr/bin/env bash
# The game runs (a window of the installed SETUP.INI's class and title, not
# the manifest's class). Cancel at the question ends with 0 and shows the
# game's window; OK while the game still runs asks again; the game running
# under GameTitleA is asked about next; once both are closed the wizard opens.
source "$(dirname "$0")/lib.sh"
e2e_begin game_running

pkg=$work/pkg
e2e_manifest "$pkg" 'GameTitleA=星の航路 体験版' 'UpdateFile00=GAME.EXE'
write_file_at "$pkg/GAME.EXE" 'game 1.02' '2024-03-01 10:00:00 UTC'
e2e_build_updater "$pkg"

e2e_install
write_file_at "$inst/GAME.EXE" 'game 1.01' '2020-01-01 00:00:00 UTC'
before=$(e2e_snapshot "$inst")

running() {
  printf '「%s」が実行中です。アップデートを続行する場合はゲームを終了してから [OK] を、アップデートを中止する場合は [キャンセル] を押して下さい' "$1"
}
e2e_play "
make-window HoshiNoKouro \"星の航路\" hidden
start first
expect-box \"$caption\" \"$(running 星の航路)\"
answer cancel
expect-exit 0 first
expect-game-visible \"星の航路\" 1

make-window HoshiNoKouro \"星の航路 体験版\"
start second
expect-box \"$caption\" \"$(running 星の航路)\"
answer ok
expect-box \"$caption\" \"$(running 星の航路)\"
close-window \"星の航路\"
answer ok
expect-box \"$caption\" \"$(running '星の航路 体験版')\"
close-window
answer ok
window \"$caption\"
expect-text 1001 \"「星の航路」のアップデートを開始します\"
press 2
expect-box \"$caption\" \"$interrupted\"
answer ok
expect-exit 0 second
"

e2e_expect_unchanged "$inst" "$before"
e2e_expect_no_temp_manifest
e2e_finish
