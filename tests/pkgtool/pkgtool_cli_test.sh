#!/bin/bash
# pkgtool end to end: the built program on real files, as a publisher runs
# it. Usage: pkgtool_cli_test.sh PATH/TO/pkgtool
set -u
export LC_ALL=C.UTF-8 TZ=UTC

pkgtool=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/pkgtool-cli.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# run CODE ARGS...: runs pkgtool, keeps its output in $work/out and
# $work/err, and checks the exit code.
run() {
  local want=$1
  shift
  "$pkgtool" "$@" >"$work/out" 2>"$work/err"
  local got=$?
  if [[ $got != "$want" ]]; then
    fail "pkgtool $* exited $got, not $want; stderr: $(cat "$work/err")"
  fi
}

expect_in() {  # expect_in FILE TEXT
  grep -qF -- "$2" "$1" || fail "$(basename "$1") lacks '$2': $(cat "$1")"
}

# ---- a publisher's folder -------------------------------------------------
game=$work/game
mkdir "$game"
printf '[SETUP]\r\nCompanyName=Maker\r\nGameTitle=Game\r\nGameClass=GameWindow\r\nGameDir=Game\r\n[UPDATE]\r\nUpdateFile00=GAME.EXE\r\nUpdateFile01=u,data\\DATA.BIN\r\n' >"$game/UPDATE.INI"
head -c 300000 /dev/zero | tr '\0' 'g' >"$game/GAME.EXE"
head -c 5000 /dev/urandom >"$game/DATA.BIN"
printf 'abc' >"$game/日本語.txt"
touch -d '2026-12-11 18:20:00.1234567' "$game/GAME.EXE"
touch -d '2004-04-01 12:30:00' "$game/DATA.BIN"
touch -d '2001-01-01 00:00:00.0000001' "$game/UPDATE.INI"
touch -d '1999-12-31 23:59:59.9999999' "$game/日本語.txt"

# ---- pack, list, verify, check, extract --------------------------------------
run 0 pack "$game" -o "$work/stored.pkg" --store
run 0 list "$work/stored.pkg"
ini_size=$(stat -c %s "$game/UPDATE.INI")
printf 'DATA.BIN\tstored\t5000\t5000\t2004-04-01T12:30:00.0000000Z\nGAME.EXE\tstored\t300000\t300000\t2026-12-11T18:20:00.1234567Z\nUPDATE.INI\tstored\t%s\t%s\t2001-01-01T00:00:00.0000001Z\n日本語.txt\tstored\t3\t3\t1999-12-31T23:59:59.9999999Z\n' \
  "$ini_size" "$ini_size" >"$work/expected"
cmp -s "$work/out" "$work/expected" || fail "list output differs: $(diff "$work/expected" "$work/out")"

run 0 pack "$game" -o "$work/update.pkg"
run 0 list "$work/update.pkg"
expect_in "$work/out" "GAME.EXE	compressed	300000	"
run 0 verify "$work/update.pkg"
expect_in "$work/out" "sound, 4 entries"
run 0 check "$work/update.pkg"
[[ -s $work/err ]] && fail "verify or check wrote to stderr: $(cat "$work/err")"
expect_in "$work/out" 'UPDATE.INI:6: warning: [UPDATE]: no line, agreement or intro uses the package entry "日本語.txt"'
expect_in "$work/out" "update.pkg: 1 warning"
run 1 check --strict "$work/update.pkg"
expect_in "$work/out" 'UPDATE.INI:6: error: [UPDATE]: no line'

run 0 extract "$work/update.pkg" -C "$work/out-all"
for name in DATA.BIN GAME.EXE UPDATE.INI 日本語.txt; do
  cmp -s "$game/$name" "$work/out-all/$name" || fail "$name differs after extract"
  [[ $(stat -c %y "$game/$name") == $(stat -c %y "$work/out-all/$name") ]] ||
    fail "$name: time $(stat -c %y "$work/out-all/$name"), not $(stat -c %y "$game/$name")"
done
[[ $(stat -c %y "$work/out-all/GAME.EXE") == "2026-12-11 18:20:00.123456700 +0000" ]] || fail "GAME.EXE time"

run 0 extract "$work/update.pkg" -C "$work/out-one" game.exe
[[ $(ls "$work/out-one") == GAME.EXE ]] || fail "extract of one entry wrote: $(ls "$work/out-one")"

# ---- a damaged stream is named ----------------------------------------------
# GAME.EXE's compressed stream follows the 5000 stored bytes of DATA.BIN
# (padded to 5008).
cp "$work/update.pkg" "$work/damaged.pkg"
dd if=/dev/zero of="$work/damaged.pkg" bs=1 seek=$((16 + 5008)) count=32 conv=notrunc status=none
run 1 verify "$work/damaged.pkg"
[[ $(head -c 10 "$work/out") == "GAME.EXE: " ]] || fail "verify did not name GAME.EXE: $(cat "$work/out")"

# ---- the digest file, as sha256sum reads and writes it ---------------------------
run 0 pack "$game" -o "$work/digest.pkg" --sha256
(cd "$work" && sha256sum --quiet -c digest.pkg.sha256) || fail "sha256sum -c refuses the digest file pack wrote"
(cd "$work" && sha256sum -b digest.pkg >digest.pkg.sha256)
run 0 verify "$work/digest.pkg"
expect_in "$work/out" "matches the SHA-256 digest in digest.pkg.sha256"
# One bit of DATA.BIN, a stored entry that decodes as well as before: only
# the digest tells.
byte=$(od -An -tu1 -j20 -N1 "$work/digest.pkg" | tr -d ' ')
printf "\\x$(printf %02x $((byte ^ 1)))" | dd of="$work/digest.pkg" bs=1 seek=20 conv=notrunc status=none
run 1 verify "$work/digest.pkg"
expect_in "$work/out" "does not match its SHA-256 digest in"
(cd "$work" && sha256sum --quiet -c digest.pkg.sha256 2>/dev/null) && fail "sha256sum -c accepts the damaged package"
rm "$work/digest.pkg.sha256"
run 0 verify "$work/digest.pkg"

# ---- refusals ------------------------------------------------------------------
mkdir "$work/emoji"
cp "$game/UPDATE.INI" "$work/emoji/"
printf 'x' >"$work/emoji/😀.txt"
run 1 pack "$work/emoji" -o "$work/emoji.pkg"
expect_in "$work/err" "U+1F600"
[[ -e $work/emoji.pkg ]] && fail "a refused pack left a package"

mkdir "$work/nomanifest"
printf 'x' >"$work/nomanifest/GAME.EXE"
run 1 pack "$work/nomanifest" -o "$work/x.pkg"
expect_in "$work/err" "no UPDATE.INI"
run 1 pack "$game" -o "$game/inside.pkg"
expect_in "$work/err" "inside the folder"

printf '[SETUP]\r\nCompanyName=Maker\r\nGameTitle=Game\r\nGameClass=GameWindow\r\n[UPDATE]\r\nUpdateFile00=GAME.EXE\r\nUpdateFile02=GAME.EXE\r\n' >"$game/UPDATE.INI"
run 0 pack "$game" -o "$work/gap.pkg"
expect_in "$work/err" "game/UPDATE.INI:1: error: [SETUP] GameDir: missing"
expect_in "$work/err" "the package is written all the same"
run 1 check "$work/gap.pkg"
expect_in "$work/out" "UPDATE.INI:1: error: [SETUP] GameDir: missing or empty"
expect_in "$work/out" "UPDATE.INI:7: error: [UPDATE] UpdateFile01: missing or empty"

# ---- outputs: regular files only, read-only ones only with --force ---------------
mkdir "$work/outdir"
run 1 pack "$game" -o "$work/outdir"
expect_in "$work/err" "cannot write $work/outdir: it is a folder"
cp "$work/update.pkg" "$work/readonly.pkg"
chmod 444 "$work/readonly.pkg"
run 1 pack "$game" -o "$work/readonly.pkg"
expect_in "$work/err" "it is read-only (--force replaces it)"
run 0 pack "$game" -o "$work/readonly.pkg" --force
[[ $(stat -c %a "$work/readonly.pkg") == 444 ]] || fail "the replaced read-only package lost its mode"
run 1 pack "$game" -o "$work/nodir/sub/x.pkg"
expect_in "$work/err" "cannot write $work/nodir/sub/x.pkg: the folder $work/nodir/sub does not exist"
ls -a "$work" | grep -q '^\.pkgtool-' && fail "a temporary file was left behind: $(ls -a "$work")"
run 1 pack "$game/GAME.EXE" -o "$work/x.pkg"
expect_in "$work/err" "not a folder"

# ---- threads: the same package whatever their number ------------------------------
run 0 pack "$game" -o "$work/j1.pkg" -j 1
run 0 pack "$game" -o "$work/j3.pkg" -j 3
cmp -s "$work/j1.pkg" "$work/j3.pkg" || fail "-j 1 and -j 3 gave different packages"

# ---- the command line ----------------------------------------------------------
run 2
run 2 frobnicate
run 2 pack "$game"
run 2 list a b
run 0 --help
expect_in "$work/out" "usage: pkgtool"
run 0 embed --help
expect_in "$work/out" "--stub"
run 0 --version
expect_in "$work/out" "pkgtool "

# ---- progress: only on a terminal, only for large work --------------------------
head -c $((6 << 20)) /dev/urandom >"$game/BIG.DAT"
run 0 pack "$game" -o "$work/big.pkg" --store
run 0 verify "$work/big.pkg"
[[ -s $work/err ]] && fail "verify drew progress into a pipe"
if script -qec true /dev/null >/dev/null 2>&1; then
  script -qec "'$pkgtool' verify '$work/big.pkg'" /dev/null >"$work/tty" 2>&1
  grep -q "verify \[##############################\] 100%" "$work/tty" || fail "no progress bar on a terminal: $(cat -v "$work/tty")"
  script -qec "'$pkgtool' pack '$game' -o '$work/big2.pkg' -j 2" /dev/null >"$work/tty" 2>&1
  grep -q "pack \[.*\] [0-9]*% BIG.DAT .* MB" "$work/tty" || fail "pack's bar does not name the entry: $(cat -v "$work/tty")"
fi

if [[ $failures -ne 0 ]]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "pkgtool end to end: all checks passed"
