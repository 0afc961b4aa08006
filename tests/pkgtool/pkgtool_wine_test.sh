#!/bin/bash
# The package that pkgtool embeds, as Windows finds it: a small Win32
# program (find_package_resource.c) is built with the MinGW compiler, once
# with resources like the updater's and once with none, gets a package from
# the Linux pkgtool, and is run under Wine, where it looks the package up
# with FindResourceA and checks its own checksum with MapFileAndCheckSumA.
#
# Usage: pkgtool_wine_test.sh PKGTOOL SOURCE_DIR RUN_IN_PREFIX WORK_DIR
# Exit 77 (skipped) without Wine or the MinGW tools.
set -u
export TZ=UTC

pkgtool=$(readlink -f "$1")
source_dir=$(readlink -f "$2")
run_in_prefix=$(readlink -f "$3")
work=$4

compiler=
for candidate in x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-gcc; do
  command -v "$candidate" >/dev/null 2>&1 && { compiler=$candidate; break; }
done
if ! command -v wine >/dev/null 2>&1 || [[ -z $compiler ]] || ! command -v x86_64-w64-mingw32-windres >/dev/null 2>&1; then
  echo "skipped: needs wine, x86_64-w64-mingw32-gcc and x86_64-w64-mingw32-windres"
  exit 77
fi

rm -rf "$work"
mkdir -p "$work/game"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The two stubs: with resources (and the COFF symbol table MinGW leaves after
# the sections), and stripped without any.
(
  cd "$work" &&
    cp "$source_dir/find_package_resource.manifest" . &&
    x86_64-w64-mingw32-windres -I "$source_dir" "$source_dir/find_package_resource.rc" -O coff -o resources.o &&
    "$compiler" -O2 -o with-resources.exe "$source_dir/find_package_resource.c" resources.o -limagehlp &&
    "$compiler" -O2 -s -o without-resources.exe "$source_dir/find_package_resource.c" -limagehlp
) || { echo "FAIL: cannot build the test program" >&2; exit 1; }

printf '[SETUP]\r\nCompanyName=Maker\r\nGameTitle=Game\r\nGameClass=GameWindow\r\nGameDir=Game\r\n[UPDATE]\r\nUpdateFile00=GAME.EXE\r\n' >"$work/game/UPDATE.INI"
head -c 70000 /dev/urandom >"$work/game/GAME.EXE"
"$pkgtool" pack "$work/game" -o "$work/first.pkg" >/dev/null || { echo "FAIL: pack" >&2; exit 1; }
printf 'more' >"$work/game/EXTRA.TXT"
"$pkgtool" pack "$work/game" -o "$work/second.pkg" >/dev/null || { echo "FAIL: pack" >&2; exit 1; }

windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# run_program EXE PACKAGE: the program's report in $work/report.
run_program() {
  WINE_TEST_ROOT=${WINE_TEST_ROOT:-$work} "$run_in_prefix" "$1" "$(windows_path "$2")" >"$work/report" 2>"$work/wine.err"
  local code=$?
  tr -d '\r' <"$work/report" >"$work/report.txt"
  [[ $code == 0 ]] || fail "$(basename "$1") exited $code: $(cat "$work/wine.err")"
}

expect_line() {
  grep -qxF -- "$1" "$work/report.txt" || fail "$2: no line '$1' in: $(cat "$work/report.txt")"
}

for stub in with-resources without-resources; do
  run_program "$work/$stub.exe" "$work/first.pkg"
  expect_line "package: none" "$stub before embedding"
  cp "$work/report.txt" "$work/$stub.before"

  # Embedded once, then the result embedded again with another package.
  "$pkgtool" embed --stub "$work/$stub.exe" --package "$work/first.pkg" -o "$work/$stub-1.exe" ||
    fail "embed into $stub"
  "$pkgtool" embed --stub "$work/$stub-1.exe" --package "$work/second.pkg" -o "$work/$stub-2.exe" ||
    fail "embed into $stub-1"
  run_program "$work/$stub-1.exe" "$work/first.pkg"
  expect_line "package: same" "$stub-1"
  expect_line "language: 0411" "$stub-1"
  expect_line "checksum: ok" "$stub-1"
  run_program "$work/$stub-2.exe" "$work/second.pkg"
  expect_line "package: same" "$stub-2"
  expect_line "language: 0411" "$stub-2"
  expect_line "checksum: ok" "$stub-2"
  # Every other resource is the same as before.
  for label in dialog100 manifest; do
    expect_line "$(grep "^$label:" "$work/$stub.before")" "$stub-2 $label"
  done
done
grep -qx "dialog100: none" "$work/with-resources.before" && fail "the stub with resources has no dialog"

if [[ $failures -ne 0 ]]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
rm -rf "$work"
echo "embedded packages found under Wine: all checks passed"
