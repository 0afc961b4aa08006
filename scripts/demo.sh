#!/usr/bin/env bash
# The demo: builds pkgtool (release) and updater.exe and the robot (Windows),
# packs the sample update in samples/update, embeds it into updater.exe,
# installs the sample game in a fresh Wine prefix (installation record,
# C:\Games\StarRoute, disc 1 in drive D:) and runs the updater there while
# the robot clicks through the wizard as a player would (agree, Next, Next,
# Finish), printing every screen. Then it lists the installed files before
# and after the update and the updater's exit code.
#
#   bash scripts/demo.sh [--interactive] [--keep]
#
# --interactive  with a display (DISPLAY set): opens the wizard on the screen
#                for you to click through; no robot, no null display driver.
# --keep         keeps the Wine prefix and prints where it is.
# Not errexit: the Wine prefix helpers report failures by their results,
# which are checked below.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
root=$PWD

die() {
  echo "demo: $*" >&2
  exit 1
}

interactive=0
keep=0
for arg in "$@"; do
  case $arg in
    --interactive) interactive=1 ;;
    --keep) keep=1 ;;
    *) echo "usage: bash scripts/demo.sh [--interactive] [--keep]" >&2; exit 2 ;;
  esac
done
if ((interactive)) && [[ -z ${DISPLAY:-} ]]; then
  echo "demo: --interactive needs a display (DISPLAY is not set)" >&2
  exit 2
fi

step() { printf '\n### %s\n' "$*"; }

step "Dependencies"
bash scripts/install-deps.sh || die "installing the dependencies failed"

jobs=${JOBS:-2}
step "Building pkgtool (release preset, as a publisher uses it)"
cmake --preset release >/dev/null || die "configuring the release preset failed"
cmake --build --preset release --target pkgtool -j "$jobs" || die "building pkgtool failed"
step "Building updater.exe and the robot (windows preset)"
cmake --preset windows >/dev/null || die "configuring the windows preset failed"
cmake --build --preset windows --target updater robot -j "$jobs" || die "building updater.exe failed"

pkgtool=$root/build/release/tools/pkgtool/pkgtool
stub=$root/build/windows/resources/updater.exe
robot=$root/build/windows/tests/e2e/robot.exe

# shellcheck source=../tests/wine/prefix.sh
source tests/wine/prefix.sh
stage=$root/build/demo
prefix=$root/build/windows/wine/prefixes/demo-$$
# shellcheck disable=SC2317  # called by the trap
cleanup() {
  [[ -d $prefix ]] || return 0
  wine_prefix_kill "$prefix"
  if ((keep)); then
    echo "demo: the Wine prefix is kept at $prefix"
  else
    rm -rf "$prefix"
  fi
}
trap cleanup EXIT

# Text files of the samples are UTF-8 with LF line ends; the updater reads
# code page 932, and its agreement box breaks lines only at CR LF.
# Fixed times make every run of the demo print the same listing.
installed_time='2024-01-10 09:00:00 UTC'
update_time='2024-06-01 12:00:00 UTC'
copy_sample() {
  local from=$1 to=$2 when=$3 file
  mkdir -p "$to" || die "cannot make $to"
  cp -R "$from/." "$to/" || die "copying $from failed"
  while IFS= read -r -d '' file; do
    iconv -f UTF-8 -t CP932 "$file" | sed 's/\r*$/\r/' >"$file.cp932" || die "$file is not code page 932 text"
    mv "$file.cp932" "$file"
  done < <(find "$to" -type f \( -iname '*.ini' -o -iname '*.txt' \) -print0)
  find "$to" -exec touch -d "$when" {} +
}

step "Packing samples/update and embedding it into updater.exe"
rm -rf "$stage"
mkdir -p "$stage"
copy_sample samples/update "$stage/update" "$update_time"
"$pkgtool" pack "$stage/update" -o "$stage/update.pkg" || die "packing failed"
"$pkgtool" list "$stage/update.pkg" || die "listing the package failed"
echo "What the manifest asks for (section UPDATE of UPDATE.INI):"
sed -n '/^\[UPDATE\]/,$p' samples/update/UPDATE.INI | sed '1d; s/^/  /'
"$pkgtool" embed --stub "$stub" --package "$stage/update.pkg" -o "$stage/StarRouteUpdate.exe" ||
  die "embedding the package failed"

step "Installing the sample game in a fresh Wine prefix"
wine_prefix_create "$prefix" || die "making the Wine prefix failed"
inst=$prefix/drive_c/Games/StarRoute
copy_sample samples/installed "$inst" "$installed_time"
# Disc 1: the sample disc and a generated movie file, always the same bytes.
copy_sample samples/disc1 "$stage/disc1" "$installed_time"
yes 'STARROUTE MOVIE FRAME 0123456789' | head -c 262144 >"$stage/disc1/MOVIE.DAT"
touch -d "$installed_time" "$stage/disc1/MOVIE.DAT"
wine_prefix_add_cdrom "$prefix" D: "$stage/disc1" || die "adding the optical drive failed"

ini_value() { iconv -f CP932 -t UTF-8 "$1" | tr -d '\r' | sed -n "s/^$2=//p" | head -n 1; }
company=$(ini_value "$stage/update/UPDATE.INI" CompanyName)
game_dir=$(ini_value "$stage/update/UPDATE.INI" GameDir)
version=$(ini_value "$stage/update/UPDATE.INI" UpdaterVersion)
title=$(ini_value "$inst/SETUP.INI" GameTitle)
{
  printf 'Windows Registry Editor Version 5.00\n\n'
  printf '[HKEY_CURRENT_USER\\Software\\%s\\%s]\n' "$company" "$game_dir"
  printf '"InstPath"="C:\\\\Games\\\\StarRoute"\n'
  printf '"DataPath"="C:\\\\Games\\\\StarRoute\\\\data"\n'
  printf '"InstMode"=dword:00000001\n'
} | sed 's/$/\r/' | iconv -f UTF-8 -t UTF-16 >"$stage/record.reg"
wine_run "$prefix" regedit /S "$(wine_path "$stage/record.reg")" </dev/null >/dev/null 2>&1 ||
  die "importing the installation record failed"
printf 'HKCU\\Software\\%s\\%s: InstPath C:\\Games\\StarRoute, DataPath C:\\Games\\StarRoute\\data, InstMode 1\n' \
  "$company" "$game_dir"
echo 'C:\Games\StarRoute: samples/installed; drive D: (optical): samples/disc1 and MOVIE.DAT'

listing() {
  (cd "$inst" && TZ=UTC find . -type f -printf '%P\t%s\t%TY-%Tm-%Td %TH:%TM:%.2TS\n' | sort)
}
before=$(listing)
declare -A sums_before
while IFS= read -r -d '' file; do
  sums_before[$file]=$(md5sum <"$inst/$file")
done < <(cd "$inst" && find . -type f -printf '%P\0')

exe_win=$(wine_path "$stage/StarRouteUpdate.exe")
status=0
if ((interactive)); then
  step "Opening the updater on your display; click through the wizard"
  wine_run "$prefix" reg delete 'HKCU\Software\Wine\Drivers' /v Graphics /f </dev/null >/dev/null 2>&1 || true
  wine_prefix_settle "$prefix"
  env WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=ja_JP.UTF-8 \
      LANG=ja_JP.UTF-8 wine "$exe_win" </dev/null || status=$?
  echo "updater.exe exit code: $status"
else
  step "Running the updater; the robot plays the player"
  caption="$title アップデータ $version"
  cat >"$stage/demo.robot" <<EOF
window UPDATE
answer ok
window "$caption"
press 1002
expect-enabled 1 1
press 1
expect-text 1001 "アップデートを実行します"
press 1
expect-text 1001 "アップデートは完了しました" timeout=120
press 1
expect-exit 1
EOF
  wine_run "$prefix" "$robot" --print "$(wine_path "$stage/demo.robot")" -- "$exe_win" \
    </dev/null || status=$?
fi

step "Files in C:\\Games\\StarRoute before the update (size, last write UTC)"
printf '%s\n' "$before" | awk -F'\t' '{ printf "  %-18s %8s  %s\n", $1, $2, $3 }'
step "After the update"
while IFS=$'\t' read -r file size when; do
  if [[ -z ${sums_before[$file]+set} ]]; then
    note='new'
  elif [[ $(md5sum <"$inst/$file") != "${sums_before[$file]}" ]]; then
    note='replaced'
  elif ! grep -qF "$file"$'\t'"$size"$'\t'"$when" <<<"$before"; then
    note='written again, same bytes'
  else
    note=''
  fi
  printf '  %-18s %8s  %s  %s\n' "$file" "$size" "$when" "$note"
done < <(listing)

if ((interactive)); then
  exit 0
fi
if ((status == 0)); then
  echo
  echo "demo: the update completed; updater.exe ended with exit code 1"
else
  echo
  echo "demo: the robot's run failed (exit code $status)" >&2
fi
exit $status
