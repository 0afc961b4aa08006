#!/usr/bin/env bash
# The temporary manifest against an ordinary process of the player
# (manifest_racer.exe, which starts the updater suspended and plays the
# wizard itself):
# - every manifest name of the updater's process taken before it starts (a
#   file, a folder, a link leading nowhere, a link to a folder): the updater
#   refuses with "ファイルの書き込みに失敗しました" and exit code 0, and nothing
#   it planted is changed or followed;
# - a race over the names while the updater starts and runs, many times:
#   each run reads only the publisher's manifest (its caption, its files) and
#   completes, or refuses; a run that shows the hostile manifest's caption or
#   writes its files fails.
# E2E_RACE_RUNS sets the number of race runs (default 16).
source "$(dirname "$0")/lib.sh"
e2e_begin manifest_race

[[ -f ${E2E_RACER:-} ]] || { echo "e2e: missing the racer (E2E_RACER)" >&2; exit 1; }
runs=${E2E_RACE_RUNS:-16}

e2e_game_exe_update

# What the other process wants the updater to read: another version (so
# another caption), a data folder and lines of its own.
hostile=$work/hostile.ini
write_cp932 "$hostile" <<'EOF2'
[SETUP]
CompanyName=Kirameki Works
GameTitle=星の航路
GameClass=ManifestClass
GameDir=StarRoute
UpdaterVersion=6.66
DataFolder=Evil

[UPDATE]
UpdateFile00=GAME.EXE
UpdateFile01=d,GAME.EXE
EOF2

temp_folders() { find "$drive_c/users" -maxdepth 3 -ipath '*/temp' -type d 2>/dev/null; }

racer() {
  wine_run "$prefix" "$E2E_RACER" "$1" "$2" "$caption" "$(wine_path "$hostile")" -- "$(wine_path "$exe")" </dev/null
}

# ---- every name taken ----
racer plant 1 || e2e_fail "the updater did not refuse when every manifest name was taken"
temp=$(temp_folders | head -n 1)
if [[ -z $temp ]]; then
  e2e_fail "no temporary folder in the prefix"
else
  files=$(find "$temp" -maxdepth 1 -iname 'UPDATE-*.INI' -type f | wc -l)
  folders=$(find "$temp" -maxdepth 1 -iname 'UPDATE-*.INI' -type d | wc -l)
  links=$(find "$temp" -maxdepth 1 -iname 'UPDATE-*.INI' -type l | wc -l)
  [[ $files == 4 && $folders == 4 && $links == 8 ]] ||
    e2e_fail "planted names changed: $files files, $folders folders, $links links (expected 4, 4, 8)"
  while IFS= read -r -d '' planted; do
    cmp -s "$planted" "$hostile" || e2e_fail "the planted file $planted was changed"
  done < <(find "$temp" -maxdepth 1 -iname 'UPDATE-*.INI' -type f -print0)
  left=$(find "$temp" -maxdepth 1 -iname 'racer-nowhere-*' | wc -l)
  [[ $left == 0 ]] || e2e_fail "a file was created where a planted link leads"
  [[ -z $(ls -A "$temp/racer-target" 2>/dev/null) ]] || e2e_fail "a file was created in a linked folder"
  rm -rf "$temp"/UPDATE-*.INI "$temp/racer-target"
fi
e2e_expect_text "$inst/GAME.EXE" 'game 1.01'

# ---- the race ----
racer race "$runs" || e2e_fail "a race run read another manifest than the publisher's or ended otherwise"

e2e_expect_files "$inst" SETUP.INI GAME.EXE
[[ $(cat "$inst/GAME.EXE") == 'game 1.01' || $(cat "$inst/GAME.EXE") == 'game 1.02' ]] ||
  e2e_fail "GAME.EXE holds neither the old nor the publisher's bytes"
e2e_expect_files "$data"
e2e_expect_no_temp_manifest
e2e_finish
