#!/bin/bash
# The executable that pkgtool embed writes, as Windows and the binutils see
# it: a small Win32 program (find_package_resource.c) is built with the
# MinGW compiler, once with resources like the updater's and a COFF symbol
# table, once stripped and without any, gets a package, version information
# and an icon from the Linux pkgtool, and is run under Wine, where it looks
# the package up with FindResourceA, checks its own checksum, reads its
# version with GetFileVersionInfo and has the shell extract its icon.
# objdump -p and -t must read every output without a complaint, and
# re-embedding into a signed output must give the size of a fresh embed.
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
objdump=x86_64-w64-mingw32-objdump
if ! command -v wine >/dev/null 2>&1 || [[ -z $compiler ]] || ! command -v x86_64-w64-mingw32-windres >/dev/null 2>&1 ||
  ! command -v $objdump >/dev/null 2>&1; then
  echo "skipped: needs wine, x86_64-w64-mingw32-gcc, -windres and -objdump"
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
    "$compiler" -O2 -o with-resources.exe "$source_dir/find_package_resource.c" resources.o -limagehlp -lversion \
      -lshell32 -lgdi32 &&
    "$compiler" -O2 -s -o without-resources.exe "$source_dir/find_package_resource.c" -limagehlp -lversion \
      -lshell32 -lgdi32
) || { echo "FAIL: cannot build the test program" >&2; exit 1; }

# The icon: two 32-bit bitmap images, 16x16 and 32x32.
cp "$source_dir/fixtures/game.ico" "$work/game.ico"

# The manifest in code page 932, as a publisher saves it.
printf '[SETUP]\r\nCompanyName=星ソフト\r\nGameTitle=星のゲーム\r\nGameClass=GameWindow\r\nGameDir=Game\r\nUpdaterVersion=1.02\r\n[UPDATE]\r\nUpdateFile00=GAME.EXE\r\n' |
  iconv -f UTF-8 -t CP932 >"$work/game/UPDATE.INI"
head -c 70000 /dev/urandom >"$work/game/GAME.EXE"
"$pkgtool" pack "$work/game" -o "$work/first.pkg" >/dev/null || { echo "FAIL: pack" >&2; exit 1; }
printf 'more' >"$work/game/EXTRA.TXT"
"$pkgtool" pack "$work/game" -o "$work/second.pkg" >/dev/null || { echo "FAIL: pack" >&2; exit 1; }

windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# run_program EXE PACKAGE: the program's report in $work/report.txt.
run_program() {
  WINE_TEST_ROOT=${WINE_TEST_ROOT:-$work} "$run_in_prefix" "$1" "$(windows_path "$2")" >"$work/report" 2>"$work/wine.err"
  local code=$?
  tr -d '\r' <"$work/report" >"$work/report.txt"
  [[ $code == 0 ]] || fail "$(basename "$1") exited $code: $(cat "$work/wine.err")"
}

expect_line() {
  grep -qxF -- "$1" "$work/report.txt" || fail "$2: no line '$1' in: $(cat "$work/report.txt")"
}

# objdump_clean EXE: objdump -p and -t read the file without a warning or an
# error; the dump is left in $work/dump.
objdump_clean() {
  $objdump -p -t "$1" >"$work/dump" 2>"$work/dump.err" || fail "objdump cannot read $(basename "$1"): $(cat "$work/dump.err")"
  [[ -s $work/dump.err ]] && fail "objdump complains about $(basename "$1"): $(cat "$work/dump.err")"
  grep -qi 'corrupt\|warning' "$work/dump" && fail "objdump finds $(basename "$1") damaged: $(grep -i 'corrupt\|warning' "$work/dump")"
}

symbol_count() { $objdump -t "$1" 2>/dev/null | grep -c '^\['; }

for stub in with-resources without-resources; do
  run_program "$work/$stub.exe" "$work/first.pkg"
  expect_line "package: none" "$stub before embedding"
  expect_line "version: none" "$stub before embedding"
  cp "$work/report.txt" "$work/$stub.before"

  # Embedded once with the icon, then the result embedded again with
  # another package.
  "$pkgtool" embed --stub "$work/$stub.exe" --package "$work/first.pkg" -o "$work/$stub-1.exe" --icon "$work/game.ico" ||
    fail "embed into $stub"
  "$pkgtool" embed --stub "$work/$stub-1.exe" --package "$work/second.pkg" -o "$work/$stub-2.exe" ||
    fail "embed into $stub-1"
  for round in 1 2; do
    run_program "$work/$stub-$round.exe" "$work/$([[ $round == 1 ]] && echo first || echo second).pkg"
    expect_line "package: same" "$stub-$round"
    expect_line "language: 0411" "$stub-$round"
    expect_line "checksum: ok" "$stub-$round"
    expect_line "version: 1.2.0.0 0411 04b0" "$stub-$round"
    expect_line "CompanyName: 星ソフト" "$stub-$round"
    expect_line "ProductName: 星のゲーム" "$stub-$round"
    expect_line "ProductVersion: 1.02" "$stub-$round"
    expect_line "FileDescription: 星のゲーム アップデータ 1.02" "$stub-$round"
    expect_line "icons: 1 32x32" "$stub-$round"
    # Every other resource is the same as before.
    for label in dialog100 manifest; do
      expect_line "$(grep "^$label:" "$work/$stub.before")" "$stub-$round $label"
    done
    objdump_clean "$work/$stub-$round.exe"
    for type in 3 14 16; do
      grep -q "Entry: ID: 0x0000$(printf %02x $type), Value" "$work/dump" || fail "objdump lists no resource type $type in $stub-$round"
    done
    grep -q "Entry: name: .*: UPDATE, Value" "$work/dump" || fail "objdump lists no resource type UPDATE in $stub-$round"
    # The COFF symbol table moved with the bytes after the old resources.
    [[ $(symbol_count "$work/$stub-$round.exe") == $(symbol_count "$work/$stub.exe") ]] ||
      fail "$stub-$round has $(symbol_count "$work/$stub-$round.exe") symbols, the stub $(symbol_count "$work/$stub.exe")"
  done
done
grep -qx "dialog100: none" "$work/with-resources.before" && fail "the stub with resources has no dialog"
[[ $(symbol_count "$work/with-resources.exe") -gt 0 ]] || fail "the stub with resources has no symbol table to move"

# Re-embedding into a signed executable: the signature and the old package
# go, the output is as large as a fresh embed, and pkgtool says to sign
# again.
if command -v osslsigncode >/dev/null 2>&1 && command -v openssl >/dev/null 2>&1; then
  head -c 3000000 /dev/urandom >"$work/game/MOVIE.DAT"
  "$pkgtool" pack "$work/game" -o "$work/large.pkg" --store >/dev/null || fail "pack large"
  rm "$work/game/MOVIE.DAT"
  "$pkgtool" embed --stub "$work/without-resources.exe" --package "$work/large.pkg" -o "$work/large.exe" >/dev/null ||
    fail "embed large"
  openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=pkgtool-test -days 2 -keyout "$work/key.pem" \
    -out "$work/cert.pem" >/dev/null 2>&1 || fail "openssl cannot make a test certificate"
  osslsigncode sign -certs "$work/cert.pem" -key "$work/key.pem" -in "$work/large.exe" -out "$work/signed.exe" \
    >/dev/null 2>&1 || fail "osslsigncode cannot sign"
  $objdump -p "$work/signed.exe" | grep -q 'Entry 4 0000000000[0-9a-f]* [0-9a-f]*[1-9a-f][0-9a-f]* Security Directory' ||
    fail "the signed test executable has no certificate table"
  "$pkgtool" embed --stub "$work/signed.exe" --package "$work/first.pkg" -o "$work/resigned.exe" 2>"$work/embed.err" ||
    fail "embed into a signed executable"
  grep -q "sign the output again" "$work/embed.err" || fail "embed did not say to sign again: $(cat "$work/embed.err")"
  "$pkgtool" embed --stub "$work/without-resources.exe" --package "$work/first.pkg" -o "$work/fresh.exe" || fail "embed fresh"
  [[ $(stat -c %s "$work/resigned.exe") == $(stat -c %s "$work/fresh.exe") ]] ||
    fail "re-embedded into a signed exe: $(stat -c %s "$work/resigned.exe") bytes, a fresh embed $(stat -c %s "$work/fresh.exe")"
  objdump_clean "$work/resigned.exe"
  grep -q 'Entry 4 0000000000000000 00000000 Security Directory' "$work/dump" || fail "the certificate table is still there"
  run_program "$work/resigned.exe" "$work/first.pkg"
  expect_line "package: same" "resigned"
  expect_line "checksum: ok" "resigned"
else
  fail "osslsigncode and openssl are needed to sign a test executable (scripts/install-deps.sh installs them)"
fi

if [[ $failures -ne 0 ]]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
rm -rf "$work"
echo "embedded executables under Wine and objdump: all checks passed"
