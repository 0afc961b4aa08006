#!/bin/bash
# The stub that publishers get from the Release build, and what pkgtool
# embed makes of it (no Wine needed):
#   check_updater_stub.sh OBJDUMP WINDRES UPDATER.EXE PKGTOOL ICON STRIPPED
# The stub has no symbol table when STRIPPED is 1 (a Release build).
# Embedded by the host pkgtool with a package and an icon, the output is read
# by objdump -p without a complaint, and the resource compiler lists its
# version information, its icon group and every resource the stub had.
# Exit 77 (skipped) without the host pkgtool.
set -u
objdump=$1 windres=$2 stub=$3 pkgtool=$4 icon=$5 stripped=$6
if [[ ! -x $pkgtool ]]; then
  echo "skipped: no host pkgtool at $pkgtool (build the host preset first)"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/updater-stub.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

[[ $stripped == 1 ]] && "$objdump" -f "$stub" | grep -q HAS_SYMS && fail "the stub $stub still has its symbol table (not stripped)"

mkdir "$work/game"
printf '[SETUP]\r\nCompanyName=Maker\r\nGameTitle=Game\r\nGameClass=GameWindow\r\nGameDir=Game\r\nUpdaterVersion=2.5.1\r\n[UPDATE]\r\nUpdateFile00=GAME.EXE\r\n' >"$work/game/UPDATE.INI"
head -c 100000 /dev/urandom >"$work/game/GAME.EXE"
"$pkgtool" pack "$work/game" -o "$work/update.pkg" >/dev/null || fail "pack"
"$pkgtool" embed --stub "$stub" --package "$work/update.pkg" --icon "$icon" -o "$work/update.exe" || fail "embed"

"$objdump" -p "$work/update.exe" >"$work/dump" 2>"$work/dump.err" || fail "objdump -p cannot read the output: $(cat "$work/dump.err")"
[[ -s $work/dump.err ]] && fail "objdump -p complains: $(cat "$work/dump.err")"
grep -qi 'corrupt\|warning' "$work/dump" && fail "objdump -p finds the output damaged: $(grep -i 'corrupt\|warning' "$work/dump")"

"$windres" -J coff -i "$stub" -O rc >"$work/stub.rc" 2>&1 || fail "windres cannot read the stub: $(cat "$work/stub.rc")"
"$windres" -J coff -i "$work/update.exe" -O rc >"$work/update.rc" 2>&1 || fail "windres cannot read the output: $(cat "$work/update.rc")"
grep -q '^1 VERSIONINFO' "$work/update.rc" || fail "no version information"
grep -q '^ FILEVERSION 2, 5, 1, 0' "$work/update.rc" || fail "the file version is not 2.5.1.0"
# "Game アップデータ 2.5.1", as the resource compiler spells UTF-16 text.
grep -qF 'VALUE "FileDescription", L"Game \x30a2\x30c3\x30d7\x30c7\x30fc\x30bf 2.5.1"' "$work/update.rc" ||
  fail "the file description is not the updater's caption: $(grep FileDescription "$work/update.rc")"
grep -q '^1 14 ' "$work/update.rc" || fail "no icon group 1"
[[ $(grep -c '^[0-9]* 3 ' "$work/update.rc") == 2 ]] || fail "not the icon file's 2 images"
grep -q '^102 "UPDATE"' "$work/update.rc" || fail "no package"
# Every resource of the stub is still there, with the same bytes.
for id in 100 101; do
  [[ $(sed -n "/^$id DIALOGEX/,/^END/p" "$work/stub.rc") == "$(sed -n "/^$id DIALOGEX/,/^END/p" "$work/update.rc")" ]] ||
    fail "dialog $id changed"
done
[[ $(sed -n '/^1 24 /,/^END/p' "$work/stub.rc") == "$(sed -n '/^1 24 /,/^END/p' "$work/update.rc")" ]] ||
  fail "the application manifest changed"

if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "updater stub: stripped; embedded with version information and icon, read cleanly by objdump and windres"
