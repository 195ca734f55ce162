#!/usr/bin/env bash
# shellcheck disable=SC2317,SC2119 # the little functions run through qb_check and qb_wait; a session without a tray
# End to end, hiding and showing while no window manager runs keeps each
# window's ICCCM state (WM_STATE), and a window manager started later manages
# the windows as they are:
# - with none running, "Hide Application" leaves xlogo unmapped and Iconic;
#   the program's About window is Normal while shown, and Withdrawn once the
#   program hid itself (another program took the focus);
# - the window manager started then manages xlogo, minimized; the tray click
#   brings the About window back, Normal and managed, and a click on xlogo's
#   icon brings xlogo back;
# - xlogo hidden under the window manager, which then dies, and restored by a
#   click on its icon is Normal, and the next window manager leaves it shown.
# The window manager started later is $QB_WM; the test begins with none.
#
#   test_wmstate.sh <path to Quillbar.app/Contents/MacOS/Quillbar>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=SCRIPTDIR/lib.sh
source "$here/lib.sh"

LATER=$QB_WM
QB_WM=none
qb_begin desktop_wmstate "${1:-}"
HIDE=2         # the contextual menu's "Hide Application", as steps down

mapped() { timeout 5 xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
unmapped() { timeout 5 xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsUnMapped'; }
managed() { qb_clients | grep -qx "$(printf '0x%x' "$1")"; }
shown() { mapped "$1" && qb_normal "$1"; }
minimized() { unmapped "$1" && qb_iconic "$1"; }
withdrawn() {
  unmapped "$1" && timeout 5 xprop -id "$1" WM_STATE 2>/dev/null | grep -q 'window state: Withdrawn'
}
later_wm() {
  qb_session_start_wm "$LATER" || qb_abort "$LATER does not start"
  _qb_traps   # its start put the session's own in place
}

qb_bundle "$QB_DEFAULT_PREF"
qb_session
# qb_start_x's finding by the window manager's list, without one.
start_x() { # VAR CLASS COMMAND...
  local var=$1 class=$2 win
  shift 2
  "$@" >>"$QB_WORK/x-programs.log" 2>&1 </dev/null &
  disown "$!"
  qb_session_track "$!"
  win=$(qb_wait_output 15 xdo search --onlyvisible --class "$class") || qb_abort "no $class window"
  printf -v "${var}_WIN" '%s' "${win%%$'\n'*}"
}
start_x XLOGO XLogo xlogo -geometry 120x120+20+460
start_x XCLOCK XClock xclock -geometry 120x120+1100+460
# The tray after xlogo: with no window manager its window is listed too, and
# xlogo stays the oldest program, the palette's first icon.
start_tray() {
  _qb_start_piece trayer _qb_named_window trayer -- trayer --edge top --align right \
    --widthtype request --height 24 || qb_abort "no tray"
}
start_tray

qb_start
qb_wait_window StartWin 30 >/dev/null || qb_abort "no splash at start-up"
qb_wait_no_window StartWin 15 || qb_abort "the splash stays"
qb_wait 2 qb_window ProcessWin >/dev/null
xdo windowfocus --sync "$XLOGO_WIN" >/dev/null || qb_abort "cannot give xlogo the focus"
qb_wait_palette_closed 15 || qb_abort "the palette stays while xlogo has the focus"

# --- hidden with no window manager -------------------------------------------------
qb_palette_from_tray || qb_abort "the tray icon shows no palette"
qb_icon_menu 0 $HIDE || qb_abort "no contextual menu on xlogo's icon"
qb_check "Hide Application: xlogo is unmapped and Iconic" qb_wait 5 minimized "$XLOGO_WIN"
qb_palette_from_tray || qb_abort "the tray icon shows no palette"
qb_click $((PX + 40)) $((PY + PH - 8))   # "About Quillbar"
about=$(qb_wait_window AboutWin 10) || qb_abort "no About window"
qb_check "the About window is Normal while shown" shown "$about"
# The focus goes from the About window to another program: the program, no
# longer active, hides itself.
xdo windowfocus --sync "$about" >/dev/null || qb_abort "cannot give the About window the focus"
xdo windowfocus --sync "$XCLOCK_WIN" >/dev/null || qb_abort "cannot give xclock the focus"
qb_check "the program hides itself: the About window is unmapped and Withdrawn" \
  qb_wait 5 withdrawn "$about"

# --- a window manager comes --------------------------------------------------------
later_wm
qb_check "$LATER manages xlogo" qb_wait 10 managed "$XLOGO_WIN"
qb_check "... minimized" minimized "$XLOGO_WIN"
qb_shot after-wm >/dev/null
qb_palette_from_tray || qb_abort "the tray icon shows no palette"
qb_check "the tray click brings the About window back" qb_wait 5 shown "$about"
qb_check "... which $LATER manages" qb_wait 5 managed "$about"
qb_geometry "$about" && qb_click $((GX + 207)) $((GY + 262))   # its Close
qb_wait_no_window AboutWin 10 || qb_abort "the About window's Close does not close it"
qb_click 1160 520   # xclock's face: it takes the focus
qb_palette_from_tray || qb_abort "the tray icon shows no palette"
qb_icon_centre 0
qb_click "$IX" "$IY"
qb_check "a click on xlogo's icon brings xlogo back" qb_wait 5 shown "$XLOGO_WIN"

# --- restored while no window manager runs -----------------------------------------
qb_palette_from_tray || qb_abort "the tray icon shows no palette"
qb_icon_menu 0 $HIDE || qb_abort "no contextual menu on xlogo's icon"
qb_check "Hide Application under $LATER: xlogo is minimized" qb_wait 5 minimized "$XLOGO_WIN"
disown "$QB_SESSION_WM_PID"
kill -KILL "$QB_SESSION_WM_PID"
qb_wait 10 qb_not qb_running "$QB_SESSION_WM_PID" || qb_abort "$LATER does not die"
qb_wait 10 qb_not _qb_wm_running || qb_abort "$LATER still answers"
if [[ $LATER == icewm || $LATER == fluxbox ]]; then
  # Its own tray took the icon and went with it: a new tray takes it back.
  start_tray
  qb_wait 10 qb_tray_icon >/dev/null || qb_abort "the icon does not come back to a new tray"
fi
qb_palette_from_tray || qb_abort "the tray icon shows no palette"
qb_icon_centre 0
qb_click "$IX" "$IY"
qb_check "with no window manager a click on xlogo's icon shows it, Normal" \
  qb_wait 5 shown "$XLOGO_WIN"
later_wm
qb_check "$LATER manages xlogo" qb_wait 10 managed "$XLOGO_WIN"
qb_check "... and leaves it shown" shown "$XLOGO_WIN"
qb_shot end >/dev/null
qb_check "SIGTERM ends Quillbar with status 0" qb_stop
qb_finish
