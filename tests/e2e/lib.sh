# shellcheck shell=bash
# Shared set-up of the end-to-end scenarios: source it from a scenario
# script. It runs the real updater.exe, with a package embedded, in a Wine
# prefix of the scenario's own, in front of the robot (robot.exe), and checks
# the files afterwards from the Linux side.
#
# Environment (set by tests/e2e/CMakeLists.txt):
#   E2E_ROBOT        robot.exe
#   E2E_UPDATER      updater.exe without a package (the stub)
#   E2E_PKGTOOL      the Linux pkgtool; when it is missing, E2E_PKGTOOL_EXE
#                    (pkgtool.exe) runs under Wine instead
#   E2E_BUILD        the build folder: prefixes go to $E2E_BUILD/wine/prefixes,
#                    next to the template that tests/wine/prefix.sh boots once
#   KEEP_E2E=1       keeps the prefix and the work folder of a failed scenario
#   E2E_PRINT=1      the robot prints every screen it sees
#
# A scenario calls e2e_begin, builds its package and installation with the
# helpers below, runs the robot with e2e_robot and checks with e2e_expect_*;
# e2e_finish reports and gives the exit code. The prefix's wineserver is
# ended and the prefix removed on every way out.
set -uo pipefail

e2e_here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
# shellcheck source=../wine/prefix.sh
source "$e2e_here/../wine/prefix.sh"

e2e_failures=()
e2e_started=0

# ---- set-up and clean-up ---------------------------------------------------------

# e2e_begin NAME: the scenario's prefix ($prefix) and work folder ($work).
e2e_begin() {
  e2e_name=$1
  e2e_started=$(date +%s)
  local root=${E2E_BUILD:?E2E_BUILD is not set}
  for tool in "${E2E_ROBOT:?}" "${E2E_UPDATER:?}"; do
    [[ -f $tool ]] || { echo "e2e: missing $tool" >&2; exit 1; }
  done
  work=$root/e2e/$e2e_name-$$
  prefix=$root/wine/prefixes/e2e-$e2e_name-$$
  rm -rf "$work"
  mkdir -p "$work/signals"
  trap e2e_cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  if ! wine_prefix_create "$prefix"; then
    echo "e2e: could not make the prefix $prefix" >&2
    exit 1
  fi
  drive_c=$prefix/drive_c
}

# e2e_at_cleanup COMMAND...: runs COMMAND before the prefix is removed.
e2e_at_cleanup() {
  local command
  printf -v command '%q ' "$@"
  e2e_cleanup_steps+=("$command")
}
e2e_cleanup_steps=()

e2e_cleanup() {
  local status=$?
  local step
  for step in "${e2e_cleanup_steps[@]}"; do eval "$step"; done
  [[ -n ${prefix:-} ]] && wine_prefix_kill "$prefix"
  if [[ $status -ne 0 && -n ${KEEP_E2E:-} ]]; then
    echo "e2e: kept $prefix and $work" >&2
  else
    [[ -n ${prefix:-} ]] && rm -rf "$prefix"
    [[ -n ${work:-} ]] && rm -rf "$work"
  fi
  exit $status
}

# Reports the checks that failed; the exit code of the scenario.
e2e_finish() {
  local took=$(($(date +%s) - e2e_started))
  if ((${#e2e_failures[@]} > 0)); then
    printf 'FAIL: %s\n' "${e2e_failures[@]}" >&2
    echo "$e2e_name: ${#e2e_failures[@]} check(s) failed (${took}s)" >&2
    exit 1
  fi
  echo "$e2e_name: passed (${took}s)"
  exit 0
}

e2e_fail() { e2e_failures+=("$*"); }

# ---- paths and texts ---------------------------------------------------------------

# Writes stdin (UTF-8, LF) to FILE as code page 932 with CR LF line ends, the
# form of the profile files and texts the updater reads.
write_cp932() {
  mkdir -p "$(dirname "$1")"
  sed 's/$/\r/' | iconv -f UTF-8 -t CP932 >"$1"
}

# Writes TEXT to FILE and gives it the modification time DATE (any form of
# `date -d`, e.g. "2020-01-02 03:04:05 UTC").
write_file_at() {
  local file=$1 text=$2 when=$3
  mkdir -p "$(dirname "$file")"
  printf '%s' "$text" >"$file"
  touch -d "$when" "$file"
}

mtime() { stat -c %Y "$1"; }

# ---- package and updater -----------------------------------------------------------

# e2e_pack DIR PKG [OPTIONS...]: packs the folder DIR (with its UPDATE.INI)
# into PKG, with pkgtool's pack OPTIONS (--store, ...).
e2e_pack() {
  local dir=$1 package=$2
  shift 2
  if [[ -x ${E2E_PKGTOOL:-} ]]; then
    "$E2E_PKGTOOL" pack "$dir" -o "$package" "$@" >"$work/pkgtool.log" 2>&1
  else
    wine_run "$prefix" "${E2E_PKGTOOL_EXE:?}" pack "$(wine_path "$dir")" -o "$(wine_path "$package")" "$@" \
      </dev/null >"$work/pkgtool.log" 2>&1
  fi || {
    cat "$work/pkgtool.log" >&2
    echo "e2e: packing $dir failed" >&2
    exit 1
  }
}

# e2e_embed PKG EXE: a copy of the updater stub with PKG embedded.
e2e_embed() {
  local package=$1 exe=$2
  if [[ -x ${E2E_PKGTOOL:-} ]]; then
    "$E2E_PKGTOOL" embed --stub "$E2E_UPDATER" --package "$package" -o "$exe" >"$work/pkgtool.log" 2>&1
  else
    wine_run "$prefix" "${E2E_PKGTOOL_EXE:?}" embed --stub "$(wine_path "$E2E_UPDATER")" \
      --package "$(wine_path "$package")" -o "$(wine_path "$exe")" </dev/null >"$work/pkgtool.log" 2>&1
  fi || {
    cat "$work/pkgtool.log" >&2
    echo "e2e: embedding $package failed" >&2
    exit 1
  }
}

# e2e_build_updater DIR: packs DIR and embeds it; the result is $exe.
e2e_build_updater() {
  exe=$work/update.exe
  e2e_pack "$1" "$work/update.pkg"
  e2e_embed "$work/update.pkg" "$exe"
}

# ---- the installation --------------------------------------------------------------

# e2e_record COMPANY GAMEDIR INSTPATH DATAPATH INSTMODE: the installer's record
# in HKCU; an empty DATAPATH or INSTMODE leaves that value out. One registry
# import (UTF-16, so any text goes) instead of a `wine reg add` per value.
e2e_record() {
  local file=$work/record-$((++e2e_records)).reg
  {
    printf 'Windows Registry Editor Version 5.00\n\n'
    printf '[HKEY_CURRENT_USER\\Software\\%s\\%s]\n' "$1" "$2"
    printf '"InstPath"="%s"\n' "$(reg_escape "$3")"
    [[ -n $4 ]] && printf '"DataPath"="%s"\n' "$(reg_escape "$4")"
    [[ -n $5 ]] && printf '"InstMode"=dword:%08x\n' "$5"
  } | sed 's/$/\r/' | iconv -f UTF-8 -t UTF-16 >"$file"
  wine_run "$prefix" regedit /S "$(wine_path "$file")" </dev/null >/dev/null 2>&1 || {
    echo "e2e: importing the installation record $file failed" >&2
    exit 1
  }
}
e2e_records=0

reg_escape() {
  local text=${1//\\/\\\\}
  printf '%s' "${text//\"/\\\"}"
}

# The installed SETUP.INI of the test game in FOLDER (code page 932).
e2e_setup_ini() {
  write_cp932 "$1/SETUP.INI" <<'EOF'
[SETUP]
CompanyName=Kirameki Works
GameTitle=星の航路
GameClass=HoshiNoKouro
GameDir=StarRoute
GameExe=GAME.EXE
UninstExe=UNINST.EXE
SetupBmp=SETUP.BMP
InstallSelects=2
InstallTitle0=通常インストール
InstallFiles0=GAME.EXE,README.TXT,SCENARIO.DAT
InstallTitle1=フルインストール
InstallFiles1=GAME.EXE,README.TXT,SCENARIO.DAT,1:MOVIE.DAT
Shortcuts=1
Shortcut0=星の航路,GAME.EXE
DiskCheckFile1=STARROUTE.ID
EOF
}

# The caption of the wizard and of the notices once the installation is known.
# shellcheck disable=SC2034  # used by the scenarios
caption='星の航路 アップデータ 1.02'
# shellcheck disable=SC2034
interrupted='アップデートが中断されました'

# e2e_install: the test game installed at C:\Games\StarRoute, its data folder
# C:\GameData\StarRoute, the record with install mode 1. Sets $inst and $data.
e2e_install() {
  inst=$drive_c/Games/StarRoute
  data=$drive_c/GameData/StarRoute
  mkdir -p "$inst" "$data"
  e2e_setup_ini "$inst"
  e2e_record 'Kirameki Works' StarRoute 'C:\Games\StarRoute' 'C:\GameData\StarRoute' 1
}

# e2e_game_exe_update: the wizard scenarios' update, one that replaces
# GAME.EXE ("game 1.01" installed, "game 1.02" in $pkg), built into $exe,
# with the test game installed.
e2e_game_exe_update() {
  pkg=$work/pkg
  e2e_manifest "$pkg" '' 'UpdateFile00=GAME.EXE'
  write_file_at "$pkg/GAME.EXE" 'game 1.02' '2024-03-01 10:00:00 UTC'
  e2e_build_updater "$pkg"
  e2e_install
  write_file_at "$inst/GAME.EXE" 'game 1.01' '2020-01-01 00:00:00 UTC'
}

# e2e_disc_drive LETTER FOLDER: an optical drive whose disc is FOLDER.
e2e_disc_drive() {
  mkdir -p "$2"
  wine_prefix_add_cdrom "$prefix" "$1" "$2" || {
    echo "e2e: could not add the optical drive $1" >&2
    exit 1
  }
}

# A listing of every file below FOLDER with size, time and checksum, to tell
# that nothing changed.
e2e_snapshot() {
  (cd "$1" && find . -type f -printf '%p %s %T@\n' | sort && find . -type f -print0 | sort -z | xargs -0 -r md5sum)
}

# ---- running ---------------------------------------------------------------------

# e2e_updater_pid: the Linux process id of the running $exe in the prefix:
# the process whose program (its first argument) is that file, not the
# robot, whose later arguments name it too. Fails when there is none. Reads
# /proc with the shell's own read, so that it stays quick enough to poll.
e2e_updater_pid() {
  local pid program name=${exe##*/}
  for pid in $(wine_prefix_pids "$prefix"); do
    program=
    IFS= read -r -d '' program <"/proc/$pid/cmdline" 2>/dev/null
    if [[ ${program,,} == *"${name,,}" ]]; then
      echo "$pid"
      return 0
    fi
  done
  return 1
}

# e2e_robot SCRIPT [ROBOT OPTIONS...]: runs the robot against $exe with the
# script, in the prefix. While it runs, each `signal NAME` of the script
# calls the scenario's function on_signal NAME MOMENT (MOMENT: the robot's
# clock at the signal, in seconds, for timing steps). Returns the robot's exit
# code; its output is shown.
e2e_robot() {
  local script=$1
  shift
  local signals=$work/signals
  local print=()
  [[ -n ${E2E_PRINT:-} ]] && print=(--print)
  wine_run "$prefix" "$E2E_ROBOT" "${print[@]}" "$@" --signals "$(wine_path "$signals")" "$(wine_path "$script")" \
    -- "$(wine_path "$exe")" </dev/null &
  local robot=$!
  local request name moment
  while kill -0 "$robot" 2>/dev/null; do
    for request in "$signals"/*.req; do
      [[ -e $request ]] || continue
      name=$(basename "$request" .req)
      moment=$(cat "$request" 2>/dev/null)
      rm -f "$request"
      if declare -F on_signal >/dev/null && on_signal "$name" "$moment"; then
        touch "$signals/$name.ack"
      else
        echo "e2e: no answer to the signal $name" >&2
      fi
    done
    sleep 0.1
  done
  wait "$robot"
}

# e2e_play SCRIPT_TEXT: writes the script (UTF-8) and runs the robot with it;
# a failed run is a failed check.
e2e_play() {
  local script=$work/scenario-$((++e2e_plays)).robot
  printf '%s\n' "$1" >"$script"
  e2e_robot "$script" || e2e_fail "the robot's script $(basename "$script") failed"
}
e2e_plays=0

# ---- checks ------------------------------------------------------------------------

e2e_expect_same() {
  cmp -s "$1" "$2" || e2e_fail "$1 does not hold the bytes of $2"
}

e2e_expect_text() {
  [[ -f $1 && $(cat "$1") == "$2" ]] || e2e_fail "$1 does not hold '$2'"
}

e2e_expect_mtime() {
  local actual
  actual=$(mtime "$1" 2>/dev/null)
  [[ $actual == "$2" ]] || e2e_fail "$1 has the time ${actual:-none}, expected $2"
}

# e2e_expect_unchanged FOLDER BEFORE: FOLDER's e2e_snapshot is still BEFORE.
e2e_expect_unchanged() {
  [[ $(e2e_snapshot "$1") == "$2" ]] || e2e_fail "the installation changed"
}

# No temporary manifest, and no temporary file of the file writer's form,
# is left in the user's temporary folder.
e2e_expect_no_temp_manifest() {
  local left
  left=$(find "$drive_c/users" -ipath '*/temp/*' \( -iname 'UPDATE*.INI' -o -name '~U*.TMP' \) 2>/dev/null)
  [[ -z $left ]] || e2e_fail "temporary manifest left behind: $left"
}

# None of the updater's own files of an update is left below FOLDER: the
# journal, backups, temporary files.
e2e_expect_no_update_leftovers() {
  local left
  left=$(find "$1" \( -name '~UPDATE.JNL' -o -name '~U*.TMP' -o -name '~UPB*.BAK' -o -name '~B*.BAK' \) 2>/dev/null)
  [[ -z $left ]] || e2e_fail "left behind by the update: $(tr '\n' ' ' <<<"$left")"
}

# The files below FOLDER are exactly the listed ones (paths relative to it).
e2e_expect_files() {
  local folder=$1
  shift
  local expected actual
  expected=$(printf '%s\n' "$@" | sort)
  actual=$(cd "$folder" && find . -type f -printf '%P\n' | sort)
  [[ $expected == "$actual" ]] ||
    e2e_fail "files in $folder: $(tr '\n' ' ' <<<"$actual")expected $(tr '\n' ' ' <<<"$expected")"
}

# e2e_manifest DIR SETUP_LINES UPDATE_LINES: DIR/UPDATE.INI for the test game.
# The manifest's GameClass differs from the installed SETUP.INI's on purpose:
# everything after the installation check must use the installed values.
e2e_manifest() {
  write_cp932 "$1/UPDATE.INI" <<EOF2
[SETUP]
CompanyName=Kirameki Works
GameTitle=星の航路
GameClass=ManifestClass
GameDir=StarRoute
UpdaterVersion=1.02
$2

[UPDATE]
$3
EOF2
}
