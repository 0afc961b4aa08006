#!/usr/bin/env bash
# A copy from disc 1 with the drive empty: the insert-disc prompt. A first
# run cancels it: the update is interrupted and, being one transaction,
# undoes the file it had already written, so the installation is exactly as
# it was. A second run: OK with no disc asks again; the script outside
# inserts the disc, OK copies and the update completes.
source "$(dirname "$0")/lib.sh"
e2e_begin disc_prompt

pkg=$work/pkg
e2e_manifest "$pkg" '' 'UpdateFile00=GAME.EXE
CopyFile00=1,1:MOVIE.DAT'
write_file_at "$pkg/GAME.EXE" 'game 1.02' '2024-03-01 10:00:00 UTC'
e2e_build_updater "$pkg"

e2e_install
write_file_at "$inst/GAME.EXE" 'game 1.01' '2020-01-01 00:00:00 UTC'

disc=$work/disc1            # what is printed on the disc
drive=$work/drive           # what is in the drive
mkdir -p "$disc" "$drive"
write_file_at "$disc/STARROUTE.ID" 'STARROUTE DISC 1' '2020-01-01 00:00:00 UTC'
seq 1 40000 >"$disc/MOVIE.DAT"
e2e_disc_drive D: "$drive"

on_signal() {
  case $1 in
    insert-disc) cp -a "$disc/." "$drive/" ;;
    *) return 1 ;;
  esac
}

before=$(e2e_snapshot "$drive_c/Games")
prompt='ＣＤ－ＲＯＭドライブに「星の航路」ディスク 1 を入れて下さい'
e2e_play "
start main
window \"$caption\"
press 1
expect-text 1001 \"アップデートを実行します\"
press 1
expect-box \"$caption\" \"$prompt\"
answer cancel
expect-box \"$caption\" \"$interrupted\"
answer ok
expect-exit 0 main
"
e2e_expect_unchanged "$drive_c/Games" "$before"
e2e_expect_files "$inst" SETUP.INI GAME.EXE

e2e_play "
start again
window \"$caption\"
press 1
expect-text 1001 \"アップデートを実行します\"
press 1
expect-box \"$caption\" \"$prompt\"
answer ok
expect-box \"$caption\" \"$prompt\"
signal insert-disc
answer ok
window \"$caption\"
expect-text 1001 \"アップデートは完了しました\" timeout=60
press 1
expect-exit 1 again
"

e2e_expect_same "$inst/GAME.EXE" "$pkg/GAME.EXE"
e2e_expect_same "$inst/MOVIE.DAT" "$disc/MOVIE.DAT"
e2e_expect_files "$inst" SETUP.INI GAME.EXE MOVIE.DAT
e2e_expect_no_temp_manifest
e2e_finish
