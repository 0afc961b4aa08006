# shellcheck shell=bash
# Wine prefixes for the Win32 and end-to-end tests. Source this file; it
# defines functions and changes nothing by itself.
#
#   wine_prefix_create DIR            a ready prefix at DIR (a copy of the template)
#   wine_prefix_add_cdrom DIR D: HOST an optical drive D: whose disc is the folder HOST
#   wine_run DIR PROGRAM [ARGS...]    runs PROGRAM in the prefix (wine's exit code)
#   wine_prefix_kill DIR              ends the prefix's wineserver and every process in it
#   wine_prefix_remove DIR            kills, then deletes the prefix
#   wine_sweep_stale_prefixes PARENT  removes prefixes PARENT/NAME-PID whose PID has gone
#   wine_path HOSTPATH                the Windows path of a host path (through drive Z:)
#
# The template is booted once (wineboot -i) next to the prefixes, in
# DIR/../.template, under a lock so that parallel tests boot it only once;
# WINE_TEMPLATE_DIR names another place. The template has the null display
# driver, so no X server is needed. Programs run with LC_ALL=ja_JP.UTF-8,
# which gives the ANSI code page 932 (the locale must be generated:
# locale-gen ja_JP.UTF-8). No Mono or Gecko prompts, and no desktop menu
# entries written into $HOME.

# wine_env DIR COMMAND...: COMMAND with the environment of every wine
# command in the prefix DIR.
wine_env() {
  local dir=$1
  shift
  env WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" \
      LC_ALL=ja_JP.UTF-8 LANG=ja_JP.UTF-8 DISPLAY= WINEPREFIX="$dir" "$@"
}

# The Windows path of a host path, through the prefix's drive Z: (the root).
wine_path() {
  local path
  path=$(readlink -m "$1")
  printf 'Z:%s\n' "${path//\//\\}"
}

wine_run() {
  local dir=$1
  shift
  wine_env "$dir" wine "$@"
}

wine_prefix_kill() {
  local running
  running=$(wine_prefix_pids "$1")
  wine_env "$1" wineserver -k >/dev/null 2>&1
  # -k signals the server and its processes; wait until every one of them has
  # ended, so that nothing of this prefix outlives the call.
  local tries=0
  # shellcheck disable=SC2086 # a list of process ids
  while [[ -n $(wine_live_pids $running) ]] && ((tries < 100)); do
    sleep 0.1
    tries=$((tries + 1))
  done
  local left
  # shellcheck disable=SC2046 # a list of process ids
  left=$(wine_live_pids $(wine_prefix_pids "$1"))
  if [[ -n $left ]]; then
    echo "wine prefix: killing what is left of $1: $left" >&2
    # shellcheck disable=SC2086 # a list of process ids
    kill -9 $left 2>/dev/null
  fi
  return 0
}

# Those of the given processes that still run (a zombie has ended).
wine_live_pids() {
  local pid state live=()
  for pid in "$@"; do
    state=$(sed -n 's/^State:[[:space:]]*\([A-Z]\).*/\1/p' "/proc/$pid/status" 2>/dev/null)
    [[ -n $state && $state != Z && $state != X ]] && live+=("$pid")
  done
  printf '%s\n' "${live[*]}"
}

# The processes that run in the prefix (their environment names it).
wine_prefix_pids() {
  grep -lzxF "WINEPREFIX=$1" /proc/[0-9]*/environ 2>/dev/null | sed 's|^/proc/\([0-9]*\)/environ$|\1|' | tr '\n' ' '
}

# Waits until the prefix's server has ended by itself, so that what it keeps
# in memory (the registry) is written to the prefix.
wine_prefix_settle() {
  wine_env "$1" wineserver -w >/dev/null 2>&1
  return 0
}

wine_template_dir() {
  if [[ -n ${WINE_TEMPLATE_DIR:-} ]]; then
    printf '%s\n' "$WINE_TEMPLATE_DIR"
  else
    printf '%s/.template\n' "$(dirname "$1")"
  fi
}

# Boots the template once; a later call finds it ready.
wine_template_ensure() {
  local template=$1
  [[ -f $template/.template-ready ]] && return 0
  mkdir -p "$(dirname "$template")" || return 1
  (
    if ! flock -w 900 9; then
      echo "wine prefix: timed out waiting for $template.lock" >&2
      exit 1
    fi
    [[ -f $template/.template-ready ]] && exit 0
    local boot=$template.boot
    rm -rf "$template" "$boot"
    if ! wine_env "$boot" wineboot -i >/dev/null 2>&1; then
      echo "wine prefix: wineboot -i failed in $boot" >&2
      wine_prefix_kill "$boot"
      exit 1
    fi
    wine_env "$boot" wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
    wine_prefix_settle "$boot"
    if ! grep -q '"Graphics"="null"' "$boot/user.reg"; then
      echo "wine prefix: the null display driver was not recorded in $boot" >&2
      exit 1
    fi
    # The server's private file is made anew in each copy.
    rm -f "$boot/wineserver"
    touch "$boot/.template-ready"
    mv "$boot" "$template"
  ) 9>"$template.lock"
}

# A copy of the template: the large system binaries are hard links (nothing
# writes them), every other file is a copy of its own, so that a test that
# changes a file of its prefix changes no other prefix.
wine_prefix_copy() {
  local template=$1 dir=$2
  cp -al "$template" "$dir" || return 1
  (
    cd "$template" || exit 1
    find . -type f ! \( -iname '*.dll' -o -iname '*.exe' -o -iname '*.nls' -o -iname '*.sys' \
        -o -iname '*.drv' -o -iname '*.ocx' -o -iname '*.cpl' -o -iname '*.acm' -o -iname '*.tlb' \
        -o -iname '*.ax' -o -iname '*.ds' -o -iname '*.com' -o -iname '*.msstyles' \) -print0 |
      xargs -0 -r cp -a --parents --remove-destination -t "$dir"
  ) || return 1
  rm -f "$dir/.template-ready"
}

# Wine takes the code page from the locale; without the Japanese one it
# would silently run with another code page.
wine_check_locale() {
  if ! locale -a 2>/dev/null | grep -qiE '^ja_JP\.utf-?8$'; then
    echo "wine prefix: the locale ja_JP.UTF-8 is not generated (code page 932 needs it):" >&2
    echo "  apt-get install -y locales && sed -i 's/^# *ja_JP.UTF-8/ja_JP.UTF-8/' /etc/locale.gen && locale-gen" >&2
    return 1
  fi
}

wine_prefix_create() {
  local dir=$1
  wine_check_locale || return 1
  local template
  template=$(wine_template_dir "$dir")
  wine_template_ensure "$template" || return 1
  if [[ -e $dir ]]; then
    echo "wine prefix: $dir already exists" >&2
    return 1
  fi
  mkdir -p "$(dirname "$dir")" || return 1
  wine_prefix_copy "$template" "$dir"
}

# An optical drive LETTER ("d:" or "D") whose disc is the host folder HOST.
# The drive type is read when the prefix's services start, so the server is
# restarted: it writes the registry and the next program sees the drive.
# Call it while no program runs in the prefix (it waits for the server to end).
wine_prefix_add_cdrom() {
  local dir=$1 letter=${2%%:*} host=$3
  letter=${letter,,}
  if [[ ! $letter =~ ^[a-z]$ ]]; then
    echo "wine prefix: bad drive letter '$2'" >&2
    return 1
  fi
  if [[ ! -d $host ]]; then
    echo "wine prefix: disc folder $host does not exist" >&2
    return 1
  fi
  ln -sfn "$(readlink -f "$host")" "$dir/dosdevices/$letter:" || return 1
  # A server that ends as soon as the last program has (no linger time).
  wine_env "$dir" wineserver -p0 >/dev/null 2>&1
  wine_env "$dir" wine reg add 'HKLM\Software\Wine\Drives' /v "$letter:" /d cdrom /f >/dev/null 2>&1
  wine_prefix_settle "$dir"
  grep -q "\"$letter:\"=\"cdrom\"" "$dir/system.reg"
}

# Prefixes left behind by runs that were killed outright (no clean-up can
# run after SIGKILL, for example a test timeout): a prefix named NAME-PID
# whose process has gone is ended and removed, unless it was kept on purpose
# (it holds a file .kept).
wine_sweep_stale_prefixes() {
  local parent=$1 dir pid
  for dir in "$parent"/*-[0-9]*; do
    [[ -d $dir && ! -e $dir/.kept ]] || continue
    pid=${dir##*-}
    [[ $pid =~ ^[0-9]+$ ]] || continue
    kill -0 "$pid" 2>/dev/null && continue
    wine_prefix_remove "$dir"
  done
}

wine_prefix_remove() {
  wine_prefix_kill "$1"
  rm -rf "$1"
}
