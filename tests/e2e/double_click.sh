#!/usr/bin/env bash
# Real mouse input: a double-click on 次へ on every page. On the start page
# the second click must not run the update: the confirmation page stays and
# nothing is written. On the confirmation page the second click, made while
# the update runs, must not close the completion page. A double-click on 完了
# finishes (exit code 1). The agreement's radio buttons take a double-click
# as they take a click.
source "$(dirname "$0")/lib.sh"
e2e_begin double_click

pkg=$work/pkg
e2e_manifest "$pkg" 'AgreementText=AGREE.TXT' 'UpdateFile00=GAME.EXE'
printf '%s' '使用許諾契約' | iconv -f UTF-8 -t CP932 >"$pkg/AGREE.TXT"
# Megabytes that do not compress, so that the update takes a moment.
head -c 4000000 /dev/urandom >"$pkg/GAME.EXE"
e2e_build_updater "$pkg"

e2e_install
write_file_at "$inst/GAME.EXE" 'game 1.01' '2020-01-01 00:00:00 UTC'

on_signal() {
  case $1 in
    still-old) [[ $(cat "$inst/GAME.EXE") == 'game 1.01' ]] ;;
    *) return 1 ;;
  esac
}

e2e_play "
window \"$caption\"
double-click 1002
expect-checked 1002 1
expect-checked 1003 0
expect-enabled 1 1
double-click 1
expect-text 1001 \"アップデートを実行します\"
sleep 1500
expect-text 1001 \"アップデートを実行します\"
signal still-old
double-click 1
expect-text 1001 \"アップデートは完了しました\" timeout=60
sleep 1500
expect-text 1001 \"アップデートは完了しました\"
expect-focus 1
double-click 1
expect-exit 1
"

e2e_expect_same "$inst/GAME.EXE" "$pkg/GAME.EXE"
e2e_expect_no_temp_manifest
e2e_finish
