#!/usr/bin/env bash
# shellcheck disable=SC2317 # the little functions run through qb_check and qb_wait
# End to end, one Quillbar per display:
# - a second start while Quillbar runs ends at once with status 0, and the
#   running one comes forward (its palette shows); one Quillbar and one tray
#   icon are left;
# - after the running one was killed, a new start is not held back.
#
#   test_single.sh <path to Quillbar>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=SCRIPTDIR/lib.sh
source "$here/lib.sh"

qb_begin desktop_single "${1:-}"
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
qb_check "SIGTERM ends Quillbar with status 0" qb_stop
qb_finish
