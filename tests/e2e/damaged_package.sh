#!/usr/bin/env bash
# A damaged update never touches the game. Single bits flipped in the
# package inside the real updater.exe (header, compressed and stored entries,
# padding, index): each copy shows "RESOURCE READ ERROR" and ends with exit
# code 0 before anything is written, and no temporary file is left. The
# undamaged copy updates; so does one without the digest resource (an
# updater whose package another tool embedded runs as it always has).
source "$(dirname "$0")/lib.sh"
# The package's layout is read with the Linux pkgtool.
[[ -x ${E2E_PKGTOOL:-} ]] || { echo "skipped: needs the host pkgtool (${E2E_PKGTOOL:-})"; exit 77; }
e2e_begin damaged_package

packed='2024-03-01 10:00:00 UTC'
pkg=$work/pkg
e2e_manifest "$pkg" '' 'UpdateFile00=GAME.EXE
UpdateFile01=SCENARIO.DAT'
seq 1 4000 | sed 's/^/scenario line /' >"$pkg/GAME.EXE"
touch -d "$packed" "$pkg/GAME.EXE"
head -c 3001 /dev/urandom >"$pkg/SCENARIO.DAT"
touch -d "$packed" "$pkg/SCENARIO.DAT"
e2e_build_updater "$pkg"
good=$exe

e2e_install
write_file_at "$inst/GAME.EXE" 'game 1.01' '2020-01-01 00:00:00 UTC'
before=$(e2e_snapshot "$inst")
temp_files() { find "$drive_c/users" -ipath '*/temp/*' -type f 2>/dev/null | sort; }
temp_before=$(temp_files)

# Where the package starts inside the executable: its first 64 bytes found
# in a hex dump of the executable, then the whole package compared there.
hex_of() { od -An -tx1 -v | tr -d ' \n'; }
hex_of <"$good" >"$work/exe.hex"
head -c 64 "$work/update.pkg" | hex_of >"$work/package.hex"
package_size=$(stat -c %s "$work/update.pkg")
package_at=
for at in $(grep -obF -f "$work/package.hex" "$work/exe.hex" | cut -d: -f1); do
  ((at % 2 == 0)) || continue
  if cmp -s -n "$package_size" -i "$((at / 2)):0" "$good" "$work/update.pkg"; then
    package_at=$((at / 2))
    break
  fi
done
[[ -n $package_at ]] || { echo "e2e: the package is not in $good" >&2; exit 1; }

# The package's layout (entries in name order: GAME.EXE compressed,
# SCENARIO.DAT stored and 3001 bytes, so 7 bytes of padding follow it).
"$E2E_PKGTOOL" list "$work/update.pkg" >"$work/list" || { echo "e2e: cannot list the package" >&2; exit 1; }
grep -q "^GAME.EXE	compressed	" "$work/list" || { echo "e2e: GAME.EXE is not compressed" >&2; exit 1; }
game_stored=$(awk -F'\t' '$1 == "GAME.EXE" { print $4 }' "$work/list")
scenario_at=$((16 + (game_stored + 15) / 16 * 16))

flip_bit() {  # flip_bit FILE OFFSET BIT
  local byte
  byte=$(od -An -tu1 -j"$2" -N1 "$1" | tr -d ' ')
  printf "\\x$(printf %02x $((byte ^ (1 << $3))))" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

# While the refusal is on the screen nothing has been written yet.
on_signal() {
  [[ $1 == refused ]] || return 1
  [[ $(temp_files) == "$temp_before" ]] || e2e_fail "$flip: a temporary file exists while the refusal is shown"
  [[ $(e2e_snapshot "$inst") == "$before" ]] || e2e_fail "$flip: the installation changed before the refusal"
  return 0
}

# Offset in the package and bit of each flip.
declare -A flips=(
  [magic]=0:0
  [index-offset]=9:3
  [compressed-entry]=$((16 + game_stored / 2)):5
  [stored-entry]=$((scenario_at + 1500)):1
  [padding]=$((scenario_at + 3003)):7
  [index-end]=$((package_size - 1)):0
)
for flip in "${!flips[@]}"; do
  exe=$work/damaged-$flip.exe
  cp "$good" "$exe"
  flip_bit "$exe" $((package_at + ${flips[$flip]%%:*})) "${flips[$flip]##*:}"
  e2e_play "
start
expect-box UPDATE \"RESOURCE READ ERROR\"
signal refused
answer ok
expect-exit 0
"
  e2e_expect_unchanged "$inst" "$before"
  [[ $(temp_files) == "$temp_before" ]] || e2e_fail "$flip: temporary files left: $(temp_files)"
done

# Without its digest: the resource directory's entry for id 103 (0x67),
# which follows the entry for the package (id 102, 0x66) under the type
# "UPDATE", renamed to id 104, so the updater finds no digest. The package is
# read as before; the undamaged updater with its digest as well.
without=$work/without-digest.exe
cp "$good" "$without"
entry=$(grep -obE '66000000[0-9a-f]{6}8067000000' "$work/exe.hex" | cut -d: -f1 | head -1)
[[ -n $entry && $((entry % 2)) == 0 ]] || { echo "e2e: no digest entry in $good" >&2; exit 1; }
printf '\x68' | dd of="$without" bs=1 seek=$((entry / 2 + 8)) conv=notrunc status=none
"$E2E_PKGTOOL" verify "$without" >"$work/verify.log" 2>&1
grep -q "carries no SHA-256 digest" "$work/verify.log" || e2e_fail "the digest is still there: $(cat "$work/verify.log")"

for exe in "$without" "$good"; do
  write_file_at "$inst/GAME.EXE" 'game 1.01' '2020-01-01 00:00:00 UTC'
  rm -f "$inst/SCENARIO.DAT"
  e2e_play "
window \"$caption\"
press 1
expect-text 1001 \"アップデートを実行します\"
press 1
expect-text 1001 \"アップデートは完了しました\"
press 1
expect-exit 1
"
  e2e_expect_same "$inst/GAME.EXE" "$pkg/GAME.EXE"
  e2e_expect_same "$inst/SCENARIO.DAT" "$pkg/SCENARIO.DAT"
done
e2e_expect_no_temp_manifest
e2e_finish
