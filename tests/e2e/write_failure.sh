#!/usr/bin/env bash
# An update entry whose folder does not exist: "ファイルの書き込みに失敗しました"
# and the interrupted notice, exit code 0. The update is one transaction:
# the files written before the failure (one replaced, one new) are undone,
# so the installation is exactly as it was, and no temporary file, backup,
# journal or manifest is left.
source "$(dirname "$0")/lib.sh"
e2e_begin write_failure

pkg=$work/pkg
e2e_manifest "$pkg" '' 'UpdateFile00=GAME.EXE
UpdateFile01=NEW.DAT
UpdateFile02=d,CONFIG.DAT
UpdateFile03=missing\MAP.DAT
UpdateFile04=README.TXT'
for name in GAME.EXE NEW.DAT CONFIG.DAT MAP.DAT README.TXT; do
  write_file_at "$pkg/$name" "$name 1.02" '2024-03-01 10:00:00 UTC'
done
e2e_build_updater "$pkg"

e2e_install
write_file_at "$inst/GAME.EXE" 'game 1.01' '2020-01-01 00:00:00 UTC'
write_file_at "$inst/README.TXT" 'readme 1.01' '2020-01-01 00:00:00 UTC'
write_file_at "$data/CONFIG.DAT" 'player settings' '2020-01-01 00:00:00 UTC'
before=$(e2e_snapshot "$drive_c/Games"; e2e_snapshot "$drive_c/GameData")

e2e_play "
window \"$caption\"
press 1
expect-text 1001 \"アップデートを実行します\"
press 1
expect-box \"$caption\" \"ファイルの書き込みに失敗しました\"
answer ok
expect-box \"$caption\" \"$interrupted\"
answer ok
expect-exit 0
"

[[ $(e2e_snapshot "$drive_c/Games"; e2e_snapshot "$drive_c/GameData") == "$before" ]] ||
  e2e_fail "the installation changed"
e2e_expect_files "$inst" SETUP.INI GAME.EXE README.TXT
e2e_expect_files "$data" CONFIG.DAT
e2e_expect_no_temp_manifest
e2e_finish
