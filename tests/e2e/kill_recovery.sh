#!/usr/bin/env bash
# An update of 112 MB in four large files, two small ones and a 24 MB copy
# from the disc, with the updater's process killed (kill -9) at several
# moments of its write phase. Each time the next start of the same exe puts
# the old installation back (checked byte for byte and time for time while
# its wizard is up) and then completes the update; no temporary manifest,
# temporary file, backup or journal is left.
#
# The moments are read from the install folder while the update runs: the
# journal (~UPDATE.JNL, one line a step) and the temporary files.
source "$(dirname "$0")/lib.sh"
e2e_begin kill_recovery

old_time='2020-01-01 00:00:00 UTC'
packed='2024-03-01 10:00:00 UTC'

# random_files FOLDER MIB DATE: DATA1.PAK to DATA4.PAK of MIB MiB of random
# bytes each, with the modification time DATE.
random_files() {
  local n
  mkdir -p "$1"
  for n in 1 2 3 4; do
    head -c $(($2 * 1024 * 1024)) /dev/urandom >"$1/DATA$n.PAK"
    touch -d "$3" "$1/DATA$n.PAK"
  done
}

pkg=$work/pkg
e2e_manifest "$pkg" '' 'UpdateFile00=DATA1.PAK
UpdateFile01=DATA2.PAK
UpdateFile02=DATA3.PAK
UpdateFile03=DATA4.PAK
UpdateFile04=GAME.EXE
UpdateFile05=d,CONFIG.DAT
CopyFile00=1:MOVIE.DAT'
random_files "$pkg" 28 "$packed"
write_file_at "$pkg/GAME.EXE" 'game 1.02' "$packed"
write_file_at "$pkg/CONFIG.DAT" 'default settings' "$packed"
# Stored, not compressed: packing 112 MB of random bytes gains nothing.
e2e_pack "$pkg" "$work/update.pkg" --store
exe=$work/update.exe
e2e_embed "$work/update.pkg" "$exe"
rm -f "$work/update.pkg"

e2e_install
random_files "$inst" 20 "$old_time"
write_file_at "$inst/GAME.EXE" 'game 1.01' "$old_time"
write_file_at "$inst/MOVIE.DAT" 'movie 1.01' "$old_time"
write_file_at "$data/CONFIG.DAT" 'player settings' "$old_time"
pristine=$work/pristine
mkdir -p "$pristine"
cp -a "$inst" "$pristine/inst"
cp -a "$data" "$pristine/data"
old_state=$(e2e_snapshot "$inst"; e2e_snapshot "$data")

disc=$work/disc1
write_file_at "$disc/STARROUTE.ID" 'STARROUTE DISC 1' "$old_time"
head -c $((24 * 1024 * 1024)) /dev/urandom >"$disc/MOVIE.DAT"
e2e_disc_drive D: "$disc"

journal=$inst/~UPDATE.JNL

# Counts the journal's lines by their first field into the array `steps`
# (TEMP, REPLACED, CREATED, COMMIT, MOVIE for a line naming MOVIE.DAT). Read
# by the shell itself, without a command of its own, so that polling stays
# quick.
declare -A steps
count_steps() {
  local line
  steps=([TEMP]=0 [REPLACED]=0 [CREATED]=0 [COMMIT]=0 [MOVIE]=0)
  [[ -f $journal ]] || return 0
  while IFS=$'\t' read -r kind rest || [[ -n $kind ]]; do
    [[ -n ${steps[$kind]+set} ]] && ((steps[$kind]++))
    [[ $rest == *MOVIE.DAT* ]] && ((steps[MOVIE]++))
  done <"$journal" 2>/dev/null
  return 0
}

# The moments, each a condition on the steps the run has announced.
moment_first_file() { ((steps[TEMP] >= 1 && steps[REPLACED] == 0)); }
moment_third_file() { ((steps[TEMP] >= 3 && steps[REPLACED] == 2)); }
moment_disc_copy() { ((steps[MOVIE] >= 1)); }

# A pause of a millisecond or two without starting a command.
mkfifo "$work/tick"
exec {tick}<>"$work/tick"
pause() { read -r -t 0.001 -u "$tick" || true; }

# Run in the background from before the update starts: polls until the
# moment has come (at most a minute), then kills the updater with SIGKILL and
# tells what the journal held at that time. A line starting with FAIL is a
# failed check.
kill_at() {
  local moment=$1 pid=$2 tries=0
  count_steps
  until "moment_$moment"; do
    ((++tries > 30000)) && { echo "FAIL: the moment $moment never came"; return 0; }
    pause
    count_steps
  done
  kill -9 "$pid"
  while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
  count_steps
  echo "killed at $moment: the journal announced ${steps[TEMP]} temporary files, ${steps[REPLACED]} replaced" \
    "and ${steps[CREATED]} created files, ${steps[COMMIT]} commit"
}

# arm-MOMENT starts the watcher while the wizard waits for the second Next;
# killed waits for it to have killed the updater.
watcher=
arm() {
  local pid
  pid=$(e2e_updater_pid) || { e2e_fail "no updater process to kill at $1"; return 0; }
  kill_at "$1" "$pid" >"$work/watcher.log" &
  watcher=$!
}
await_kill() {
  [[ -n $watcher ]] && wait "$watcher"
  watcher=
  local line
  while IFS= read -r line; do
    if [[ $line == FAIL:* ]]; then e2e_fail "${line#FAIL: }"; else echo "$line"; fi
  done <"$work/watcher.log"
}

on_signal() {
  case $1 in
    arm-*) arm "${1#arm-}" ;;
    killed) await_kill ;;
    check-old)
      [[ $(e2e_snapshot "$inst"; e2e_snapshot "$data") == "$old_state" ]] ||
        e2e_fail "the next start did not put the old installation back ($round)"
      e2e_expect_no_update_leftovers "$inst"
      e2e_expect_no_update_leftovers "$data"
      ;;
    *) return 1 ;;
  esac
}

for round in ${KILL_ROUNDS:-first_file third_file disc_copy}; do
  rm -rf "$inst" "$data"
  cp -a "$pristine/inst" "$inst"
  cp -a "$pristine/data" "$data"
  # Wine reports a process that was killed with the exit code 0.
  e2e_play "
start killed
window \"$caption\"
press 1
expect-text 1001 \"アップデートを実行します\"
signal arm-$round
press 1
signal killed timeout=120
expect-exit 0 killed timeout=30
start next
window \"$caption\"
signal check-old
press 1
expect-text 1001 \"アップデートを実行します\"
press 1
expect-text 1001 \"アップデートは完了しました\" timeout=120
press 1
expect-exit 1 next timeout=30
"
  for n in 1 2 3 4; do e2e_expect_same "$inst/DATA$n.PAK" "$pkg/DATA$n.PAK"; done
  e2e_expect_same "$inst/GAME.EXE" "$pkg/GAME.EXE"
  e2e_expect_same "$inst/MOVIE.DAT" "$disc/MOVIE.DAT"
  e2e_expect_text "$data/CONFIG.DAT" 'player settings'
  e2e_expect_files "$inst" SETUP.INI DATA1.PAK DATA2.PAK DATA3.PAK DATA4.PAK GAME.EXE MOVIE.DAT
  e2e_expect_files "$data" CONFIG.DAT
  e2e_expect_no_update_leftovers "$inst"
  e2e_expect_no_update_leftovers "$data"
  e2e_expect_no_temp_manifest
done
e2e_finish
