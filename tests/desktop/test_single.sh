#!/usr/bin/env bash
# shellcheck disable=SC2317 # the little functions run through qb_check and qb_wait
# End to end, one Quillbar per display:
# - a second start while Quillbar runs ends at once with status 0, and the
#   running one comes forward (its palette shows); one Quillbar and one tray
#   icon are left;
# - after the running one was killed, a new start is not held back;
# - while the running one hangs (stopped), a new start waits a moment, then
#   says on stderr and in a message box that the running one (its pid) does
#   not answer, and ends with status 1 after the OK; the hung one keeps its
#   place and, going on again, answers the next start;
# - when another program holds Quillbar's name and answers nothing, a new
#   start says so, naming its pid, takes the name over and starts; the next
#   start brings it forward.
#
#   test_single.sh <path to Quillbar> <path to qb_selection_holder>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=SCRIPTDIR/lib.sh
source "$here/lib.sh"

qb_begin desktop_single "${1:-}"
holder=${2:-}
[[ -x $holder ]] || qb_abort "no selection holder given: '$holder'"
qb_bundle "$QB_DEFAULT_PREF"
qb_session --tray

qb_start_x XLOGO XLogo xlogo -geometry 120x120+20+460
qb_start_settled "$XLOGO_WIN"
first=$QB_PID
copies() { pgrep -fc -- "$QB_EXE"; }
qb_check "one Quillbar runs" test "$(copies)" -eq 1
qb_check "with its tray icon" qb_tray_icon

# --- a second start -------------------------------------------------------------
qb_start
if qb_ended 10; then
  qb_check "a second start ends with status 0" test "$QB_STATUS" -eq 0
else
  qb_fail "a second start ends by itself ($QB_STATUS)"
fi
QB_PID=$first
qb_check "the running Quillbar comes forward: its palette shows" qb_wait_window ProcessWin 5
qb_check "one Quillbar runs" test "$(copies)" -eq 1
qb_check "the first is the one left" qb_running "$first"
qb_check "the first keeps its tray icon" qb_tray_icon
qb_shot after-second-start >/dev/null

# --- a start after a crash ------------------------------------------------------
kill -KILL "$first"
qb_wait 5 qb_not qb_running "$first"
qb_start
qb_check "after the running one was killed, a new start shows its splash" \
  qb_wait_window StartWin 30
qb_wait_no_window StartWin 15 || qb_abort "the splash window stays"
running=$QB_PID

# A start that ends by itself; its exit status in QB_STATUS, QB_PID back to `running`.
start_ends() {
  qb_ended "$1"
  local ended=$?
  QB_PID=$running
  return $ended
}
said() { qb_output | grep -qF -- "Quillbar: $1"; }
box() { qb_window_of_type DIALOG; }

# --- a start while the running one hangs ----------------------------------------------
kill -STOP "$running"
qb_start
hung_text="The Quillbar already running (process $running) does not answer; this start ends."
if box=$(qb_wait_window_of_type DIALOG 15); then
  qb_pass "a start while the running one hangs shows a message box"
  qb_check "... and says on stderr that process $running does not answer" said "$hung_text"
  qb_box_says "$box" "$hung_text"
  qb_shot hung-box >/dev/null
  qb_box_return "$box"
else
  qb_fail "a start while the running one hangs shows a message box (it printed: $(qb_output))"
fi
if start_ends 10; then
  qb_check "... and ends with status 1 after the OK" test "$QB_STATUS" -eq 1
else
  qb_fail "... and ends after the OK ($QB_STATUS)"
fi
kill -CONT "$running"
qb_check "the hung one, going on, still runs" qb_running "$running"
qb_check "one Quillbar runs" test "$(copies)" -eq 1
qb_wait_palette_closed 15
qb_start
if start_ends 10; then
  qb_check "the next start ends with status 0: the one that hung answers" test "$QB_STATUS" -eq 0
else
  qb_fail "the next start ends by itself ($QB_STATUS)"
fi
qb_check "... and its palette shows" qb_wait_window ProcessWin 5
qb_check "SIGTERM ends Quillbar with status 0" qb_stop

# --- another program holding the name ---------------------------------------------------
qb_start_x HOLDER Holder "$holder" "_QUILLBAR_S_UID$(id -u)"
qb_start
running=$QB_PID
foreign_text="Process $HOLDER_PID held Quillbar's place on this display and did not answer; this Quillbar takes it over."
if box=$(qb_wait_window_of_type DIALOG 15); then
  qb_pass "a start while another program holds the name shows a message box"
  qb_check "... and says on stderr that process $HOLDER_PID does not answer" said "$foreign_text"
  qb_box_says "$box" "$foreign_text"
  qb_box_return "$box"
else
  qb_fail "a start while another program holds the name shows a message box (it printed: $(qb_output))"
fi
qb_check "... takes the name over and starts: its splash shows" qb_wait_window StartWin 30
qb_wait_no_window StartWin 15 || qb_abort "the splash window stays"
qb_check "... the holder is left running" qb_running "$HOLDER_PID"
qb_activate "$HOLDER_WIN" || qb_abort "cannot make the holder's window active"
qb_wait_palette_closed 15
qb_start
if start_ends 10; then
  qb_check "the next start ends with status 0" test "$QB_STATUS" -eq 0
else
  qb_fail "the next start ends by itself ($QB_STATUS)"
fi
qb_check "... and the Quillbar that took the name over comes forward" qb_wait_window ProcessWin 5
qb_check "no message box" qb_not box
qb_check "SIGTERM ends Quillbar with status 0" qb_stop
qb_finish
