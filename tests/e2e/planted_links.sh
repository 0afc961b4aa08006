#!/usr/bin/env bash
# Links planted below the game's folders by an ordinary process of the
# player, each in a run of its own: a folder in an update name, the
# DataFolder level, the folder a disc copy lands in, and a data file of mode
# d that leads to a file outside. Each run ends with the write (or copy)
# failure notice and the interrupted notice, exit code 0; nothing is written
# where a link leads, the file outside is not read into the game's folders,
# and every link is still there.
#
# Under Wine a Linux symbolic link in the prefix's drive folder is a link.
# Wine reports a link to a folder as a reparse point (attributes 0x410) but
# a link to a file as the plain file it leads to (0x20); the updater tells
# that one by the name the file resolves to (GetFinalPathNameByHandle).
source "$(dirname "$0")/lib.sh"
e2e_begin planted_links

e2e_install
outside=$work/outside
mkdir -p "$outside/folder"
printf 'secret of another user' >"$outside/secret.txt"
# Every name below the folder outside, its kind, size and time.
outside_listing() { find "$outside" -mindepth 1 -printf '%P %y %s %T@\n' | sort; }
before_outside=$(outside_listing)

disc=$work/disc1
write_file_at "$disc/STARROUTE.ID" 'STARROUTE DISC 1' '2020-01-01 00:00:00 UTC'
write_file_at "$disc/MOVIES/OP.DAT" 'opening movie' '2020-01-01 00:00:00 UTC'
e2e_disc_drive D: "$disc"

# planted_case NAME LINK LINK_TARGET SETUP_LINES UPDATE_LINES NOTICE: one run.
planted_case() {
  local name=$1 link=$2 target=$3 setup=$4 update=$5 notice=$6
  local pkg=$work/pkg-$name
  e2e_manifest "$pkg" "$setup" "$update"
  for file in MAP.DAT SAVE.DAT CONFIG.DAT; do
    write_file_at "$pkg/$file" "new $file" '2024-03-01 10:00:00 UTC'
  done
  e2e_build_updater "$pkg"
  ln -s "$target" "$link"
  e2e_play "
window \"$caption\"
press 1
expect-text 1001 \"アップデートを実行します\"
press 1
expect-box \"$caption\" '$notice'
answer ok
expect-box \"$caption\" \"$interrupted\"
answer ok
expect-exit 0
"
  [[ -L $link ]] || e2e_fail "$name: the link $link was replaced"
  local now_outside
  now_outside=$(outside_listing)
  [[ $now_outside == "$before_outside" ]] ||
    e2e_fail "$name: something changed outside: $(diff <(echo "$before_outside") <(echo "$now_outside") | tr '\n' ' ')"
  if grep -rqs 'secret of another user' "$inst" "$data"; then
    e2e_fail "$name: the file outside was read into the game's folders"
  fi
  rm -f "$link"
}

planted_case name "$inst/sub" "$outside/folder" '' 'UpdateFile00=sub\MAP.DAT' 'ファイルの書き込みに失敗しました'
planted_case data_folder "$data/Saves" "$outside/folder" 'DataFolder=Saves' 'UpdateFile00=d,SAVE.DAT' \
  'ファイルの書き込みに失敗しました'
planted_case copy_target "$inst/MOVIES" "$outside/folder" '' 'CopyFile00=1:MOVIES\OP.DAT' \
  'SETUP.INI : "MOVIES\OP.DAT" のコピーに失敗しました'
planted_case data_file "$data/CONFIG.DAT" "$outside/secret.txt" '' 'UpdateFile00=d,CONFIG.DAT' \
  'ファイルの書き込みに失敗しました'

e2e_expect_files "$inst" SETUP.INI
e2e_expect_files "$data"
e2e_expect_no_temp_manifest
e2e_finish
