#!/usr/bin/env bash
# shellcheck disable=SC2317 # the little functions run through qb_check and qb_wait
# End to end, where a save of ProcessPref goes:
# - at the first start the donation window's Close writes ProcessPref itself,
#   a plain file, and leaves nothing else beside it (what lies at the save's
#   temporary name is the unit tests' to plant: the name is random);
# - a ProcessPref the user may write, in a folder the user may not, is
#   rewritten in place when the palette is moved. Run as root, the program runs
#   as an unprivileged uid of the test's own (setpriv), since root writes
#   every folder; without setpriv that part is skipped with a note.
#
#   test_saving.sh <path to Quillbar.app/Contents/MacOS/Quillbar>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=SCRIPTDIR/lib.sh
source "$here/lib.sh"

qb_begin desktop_saving "${1:-}"
qb_session --tray
pref_is() { [[ $(qb_pref_bytes) == "$1" ]]; }

# --- the first save -------------------------------------------------------------
qb_bundle ""
qb_start
donation=$(qb_wait_window DonationwareInfoWin 30) || qb_abort "no donation window at the first start"
before=$(LC_ALL=C ls -A "${QB_EXE%/*}")
qb_geometry "$donation" || qb_abort "the donation window has no geometry"
qb_click $((GX + 258)) $((GY + 333))   # "Close"
qb_check "Close closes the donation window" qb_wait_no_window DonationwareInfoWin 10
qb_wait 5 pref_is "$QB_DEFAULT_PREF_HEX"
qb_check "... and writes the default ProcessPref: $(qb_pref_bytes)" pref_is "$QB_DEFAULT_PREF_HEX"
qb_check "ProcessPref is a plain file" test -f "$QB_PREF" -a ! -L "$QB_PREF"
after=$(LC_ALL=C ls -A "${QB_EXE%/*}")
qb_check "nothing else was left beside it: '${after//$'\n'/ }'" \
  test "$after" = "$(printf '%s\n' "$before" ProcessPref | sed "/^$/d" | LC_ALL=C sort)"
qb_check "SIGTERM ends Quillbar with status 0" qb_stop

# --- a folder the user cannot write ------------------------------------------------
qb_bundle "$QB_DEFAULT_PREF"
macos=${QB_EXE%/*}
run_as=()
if ((EUID == 0)); then
  if ! command -v setpriv >/dev/null; then
    qb_note "SKIPPED the read-only folder: running as root without setpriv, no unprivileged user to run as"
    qb_finish
  fi
  user=54321   # no one's: the test's own
  chmod 755 "$QB_WORK"   # the bundle copy lies in it
  mkdir -m 700 "$QB_WORK/home"
  chown "$user:$user" "$QB_PREF" "$QB_WORK/home"
  run_as=(setpriv --reuid="$user" --regid="$user" --clear-groups
          env HOME="$QB_WORK/home" XDG_RUNTIME_DIR="$QB_WORK/home" DBUS_SESSION_BUS_ADDRESS=disabled:)
else
  chmod a-w "$macos"
  trap 'chmod u+w "$macos"; _qb_cleanup' EXIT
fi
qb_check "the program's folder is not writable to its user" "${run_as[@]}" test ! -w "$macos"
qb_check "... its ProcessPref is" "${run_as[@]}" test -w "$QB_PREF"
entries=$(find "$macos" -mindepth 1 -maxdepth 1 | wc -l)

qb_start_x XLOGO XLogo xlogo -geometry 120x120+20+460
# qb_start_settled, with the program started as that user.
echo "=== start $(date +%T) as ${run_as[*]:-this user} ===" >>"$QB_LOG"
"${run_as[@]}" "$QB_EXE" >>"$QB_LOG" 2>&1 </dev/null &
QB_PID=$!
qb_session_track "$QB_PID"
qb_wait_window StartWin 30 >/dev/null || qb_abort "no splash window at start-up"
qb_wait_no_window StartWin 15 || qb_abort "the splash window stays"
qb_wait 2 qb_window ProcessWin >/dev/null
qb_activate "$XLOGO_WIN" || qb_abort "cannot make xlogo active"
qb_wait_palette_closed 15 || qb_abort "the palette stays while xlogo is active"

# Held keys show the palette; a press in its top margin, off the icons, moves it.
xdo keydown super alt ctrl
if ! qb_palette 5; then
  xdo keyup super alt ctrl
  qb_abort "Super+Alt+Control shows no palette"
fi
x=$((PX + PW / 2)) y=$((PY + 7))
qb_point "$x" "$y"
xdo mousedown 1
for d in 10 20 30 40; do xdo mousemove "$x" $((y + d)); done
xdo mouseup 1
xdo keyup super alt ctrl
# The palette's position, then the texts and keys as they were.
moved() {
  [[ $(qb_pref_bytes) =~ ^[0-9a-f]{8}${QB_DEFAULT_PREF_HEX:8}$ ]] && ! pref_is "$QB_DEFAULT_PREF_HEX"
}
qb_wait 5 moved
qb_check "moving the palette rewrites ProcessPref in place: $(qb_pref_bytes)" moved
qb_check "... and adds nothing to the folder" test "$(find "$macos" -mindepth 1 -maxdepth 1 | wc -l)" -eq "$entries"
qb_check "SIGTERM ends Quillbar with status 0" qb_stop
qb_finish
