#!/usr/bin/env bash
# An update entry whose folder does not exist: the files before it are
# written, then "ファイルの書き込みに失敗しました" and the interrupted notice,
# exit code 0; the entries after it are not written and no stray file is left.
source "$(dirname "$0")/lib.sh"
e2e_begin write_failure

pkg=$work/pkg
e2e_manifest "$pkg" '' 'UpdateFile00=GAME.EXE
UpdateFile01=missing\MAP.DAT
UpdateFile02=README.TXT'
for name in GAME.EXE MAP.DAT README.TXT; do
  write_file_at "$pkg/$name" "$name 1.02" '2024-03-01 10:00:00 UTC'
done
e2e_build_updater "$pkg"

e2e_install
write_file_at "$inst/GAME.EXE" 'game 1.01' '2020-01-01 00:00:00 UTC'
write_file_at "$inst/README.TXT" 'readme 1.01' '2020-01-01 00:00:00 UTC'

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

e2e_expect_same "$inst/GAME.EXE" "$pkg/GAME.EXE"
e2e_expect_text "$inst/README.TXT" 'readme 1.01'
e2e_expect_files "$inst" SETUP.INI GAME.EXE README.TXT
e2e_expect_no_temp_manifest
e2e_finish
