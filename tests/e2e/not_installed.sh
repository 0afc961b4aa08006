#!/usr/bin/env bash
# No installation record, then a record without InstMode: both are "not
# installed", named with the manifest's title, and end with exit code 0.
source "$(dirname "$0")/lib.sh"
e2e_begin not_installed

pkg=$work/pkg
e2e_manifest "$pkg" '' 'UpdateFile00=GAME.EXE'
write_file_at "$pkg/GAME.EXE" 'game 1.02' '2024-03-01 10:00:00 UTC'
e2e_build_updater "$pkg"

inst=$drive_c/Games/StarRoute
mkdir -p "$inst"
e2e_setup_ini "$inst"
write_file_at "$inst/GAME.EXE" 'game 1.01' '2020-01-01 00:00:00 UTC'
before=$(e2e_snapshot "$inst")

# Between the two runs the script outside writes a record without InstMode.
on_signal() {
  [[ $1 == record-without-mode ]] && e2e_record 'Kirameki Works' StarRoute 'C:\Games\StarRoute' '' ''
}

e2e_play "
start first
expect-box UPDATE \"「星の航路」がインストールされていません\"
answer ok
expect-exit 0 first
signal record-without-mode
start second
expect-box UPDATE \"「星の航路」がインストールされていません\"
answer ok
expect-exit 0 second
"

e2e_expect_unchanged "$inst" "$before"
e2e_expect_no_temp_manifest
e2e_finish
