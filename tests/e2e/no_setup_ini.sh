#!/usr/bin/env bash
# An installation record whose folder has no SETUP.INI: the notice, exit
# code 0, nothing written.
source "$(dirname "$0")/lib.sh"
e2e_begin no_setup_ini

pkg=$work/pkg
e2e_manifest "$pkg" '' 'UpdateFile00=GAME.EXE'
write_file_at "$pkg/GAME.EXE" 'game 1.02' '2024-03-01 10:00:00 UTC'
e2e_build_updater "$pkg"

e2e_install
rm "$inst/SETUP.INI"
write_file_at "$inst/GAME.EXE" 'game 1.01' '2020-01-01 00:00:00 UTC'
before=$(e2e_snapshot "$inst")

e2e_play '
expect-box UPDATE "インストール先に \"SETUP.INI\" ファイルが見つかりません"
answer ok
expect-exit 0
'

e2e_expect_unchanged "$inst" "$before"
e2e_expect_no_temp_manifest
e2e_finish
