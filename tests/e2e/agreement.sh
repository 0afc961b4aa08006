#!/usr/bin/env bash
# The wizard with an agreement: the intro text as the first status line, the
# agreement in its box, "同意しない" checked and Next disabled until the player
# chooses "同意する"; after Next the agreement is gone for good. The caption
# comes from UpdaterTitle and the files go below DataFolder.
source "$(dirname "$0")/lib.sh"
e2e_begin agreement

pkg=$work/pkg
e2e_manifest "$pkg" 'UpdaterTitle=星の航路 修正ファイル
AgreementText=AGREE.TXT
AgreementTitle=INTRO.TXT
DataFolder=patch' 'UpdateFile00=GAME.EXE'
write_cp932 "$pkg/AGREE.TXT" <<'TEXT'
使用許諾契約
この修正ファイルは「星の航路」専用です。
TEXT
printf '%s' '「星の航路」を 1.02 にします。' | iconv -f UTF-8 -t CP932 >"$pkg/INTRO.TXT"
write_file_at "$pkg/GAME.EXE" 'game 1.02' '2024-03-01 10:00:00 UTC'
e2e_build_updater "$pkg"

e2e_install
mkdir -p "$inst/patch"
write_file_at "$inst/patch/GAME.EXE" 'game 1.01' '2020-01-01 00:00:00 UTC'
write_file_at "$inst/GAME.EXE" 'game outside the data folder' '2020-01-01 00:00:00 UTC'

title='星の航路 修正ファイル'
e2e_play "
window \"$title\"
expect-text 1001 \"「星の航路」を 1.02 にします。\"
expect-text 1000 \"使用許諾契約\r\nこの修正ファイルは「星の航路」専用です。\r\n\"
expect-visible 1000 1
expect-checked 1003 1
expect-checked 1002 0
expect-enabled 1 0
expect-enabled 4 0
expect-enabled 2 1
press 1002
expect-checked 1002 1
expect-checked 1003 0
expect-enabled 1 1
press 1003
expect-checked 1003 1
expect-checked 1002 0
expect-enabled 1 0
press 1002
expect-enabled 1 1
press 1
expect-text 1001 \"アップデートを実行します\"
expect-visible 1000 0
expect-visible 1002 0
expect-visible 1003 0
expect-enabled 4 0
press 1
expect-text 1001 \"アップデートは完了しました\" timeout=60
press 1
expect-exit 1
"

e2e_expect_same "$inst/patch/GAME.EXE" "$pkg/GAME.EXE"
e2e_expect_text "$inst/GAME.EXE" 'game outside the data folder'
e2e_expect_no_temp_manifest
e2e_finish
