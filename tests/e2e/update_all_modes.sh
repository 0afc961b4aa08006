#!/usr/bin/env bash
# A completed update with every write rule, install-mode lines and copies
# from the disc in the drive: exit code 1, every file's bytes and time as the
# rules say (a read-only data file is not written back), no temporary
# manifest, backup or journal left.
source "$(dirname "$0")/lib.sh"
e2e_begin update_all_modes

old='2020-01-01 00:00:00 UTC'
packed='2024-03-01 10:00:00 UTC'
newer='2025-06-01 12:00:00 UTC'

pkg=$work/pkg
e2e_manifest "$pkg" "" 'UpdateFile00=GAME.EXE
UpdateFile01=u,README.TXT
UpdateFile02=U,MANUAL.TXT
UpdateFile03=u,NEWFILE.DAT
UpdateFile04=d,CONFIG.DAT
UpdateFile05=D,SAVE.DAT
UpdateFile06=o,OPTION.DAT
UpdateFile07=o,SCENARIO.DAT
UpdateFile08=1,sub\MAP.DAT
UpdateFile09=2,EXTRA.DAT
UpdateFile10=d,LOCKED.DAT
CopyFile00=1,1:MOVIE.DAT
CopyFile01=1:BONUS'
for name in GAME.EXE README.TXT MANUAL.TXT NEWFILE.DAT CONFIG.DAT SAVE.DAT OPTION.DAT SCENARIO.DAT \
    MAP.DAT EXTRA.DAT; do
  write_file_at "$pkg/$name" "new $name, version 1.02" "$packed"
done
e2e_build_updater "$pkg"

e2e_install
write_file_at "$inst/GAME.EXE" 'old game' "$newer"          # replaced even though newer
write_file_at "$inst/README.TXT" 'old readme' "$old"        # older: replaced
write_file_at "$inst/MANUAL.TXT" 'edited manual' "$newer"   # newer: kept
write_file_at "$inst/SCENARIO.DAT" 'old scenario' "$old"    # exists: replaced
write_file_at "$inst/sub/MAP.DAT" 'old map' "$old"
write_file_at "$data/CONFIG.DAT" 'player settings' "$old"   # data: keeps its bytes
write_file_at "$data/LOCKED.DAT" 'locked settings' "$old"   # read-only data: not written back
chmod a-w "$data/LOCKED.DAT"

disc=$work/disc1
write_file_at "$disc/STARROUTE.ID" 'STARROUTE DISC 1' "$old"
seq 1 60000 | head -c 300000 >"$disc/MOVIE.DAT"
write_file_at "$disc/BONUS/ART.TXT" 'bonus art' "$old"
write_file_at "$disc/BONUS/deep/SONG.TXT" 'bonus song' "$old"
e2e_disc_drive D: "$disc"

before_run=$(date +%s)
e2e_play "
window \"$caption\"
expect-text 1001 \"「星の航路」のアップデートを開始します\"
expect-absent 1000
expect-enabled 4 0
expect-enabled 2 1
expect-enabled 1 1
expect-text 1 \"次へ\"
press 1
expect-text 1001 \"アップデートを実行します\"
expect-enabled 4 0
expect-enabled 1 1
expect-enabled 2 1
press 1
expect-text 1001 \"アップデートは完了しました\" timeout=60
expect-text 1 \"完了\"
expect-enabled 1 1
expect-enabled 2 0
expect-enabled 4 0
expect-focus 1
press 1
expect-exit 1
"

packed_time=$(date -d "$packed" +%s)
for name in GAME.EXE README.TXT NEWFILE.DAT SCENARIO.DAT; do
  e2e_expect_same "$inst/$name" "$pkg/$name"
  e2e_expect_mtime "$inst/$name" "$packed_time"
done
e2e_expect_same "$inst/sub/MAP.DAT" "$pkg/MAP.DAT"
e2e_expect_mtime "$inst/sub/MAP.DAT" "$packed_time"
e2e_expect_text "$inst/MANUAL.TXT" 'edited manual'
e2e_expect_mtime "$inst/MANUAL.TXT" "$(date -d "$newer" +%s)"
e2e_expect_same "$inst/MOVIE.DAT" "$disc/MOVIE.DAT"
e2e_expect_same "$inst/BONUS/ART.TXT" "$disc/BONUS/ART.TXT"
e2e_expect_same "$inst/BONUS/deep/SONG.TXT" "$disc/BONUS/deep/SONG.TXT"
e2e_expect_files "$inst" SETUP.INI GAME.EXE README.TXT MANUAL.TXT NEWFILE.DAT SCENARIO.DAT sub/MAP.DAT \
  MOVIE.DAT BONUS/ART.TXT BONUS/deep/SONG.TXT

# The data file is written back with its own bytes, so it is new but unchanged.
e2e_expect_text "$data/CONFIG.DAT" 'player settings'
(($(mtime "$data/CONFIG.DAT") >= before_run)) || e2e_fail "$data/CONFIG.DAT was not written again"
e2e_expect_same "$data/SAVE.DAT" "$pkg/SAVE.DAT"
e2e_expect_mtime "$data/SAVE.DAT" "$packed_time"
# Wine would let the move over a read-only file through; the updater does
# not try, as Windows would refuse it.
e2e_expect_text "$data/LOCKED.DAT" 'locked settings'
e2e_expect_mtime "$data/LOCKED.DAT" "$(date -d "$old" +%s)"
[[ $(stat -c %a "$data/LOCKED.DAT") == 444 ]] || e2e_fail "$data/LOCKED.DAT is no longer read-only"
e2e_expect_files "$data" CONFIG.DAT SAVE.DAT LOCKED.DAT
e2e_expect_no_update_leftovers "$inst"
e2e_expect_no_update_leftovers "$data"
e2e_expect_no_temp_manifest
e2e_finish
