#!/usr/bin/env bash
# shellcheck disable=SC2317 # the little functions run through qb_check and qb_wait
# End to end, keys in a window and a message box that waits:
# - in the preferences window, after a box is changed, Escape is Cancel (the
#   window fades out, ProcessPref stays) and Return is OK (the window closes,
#   ProcessPref holds the change);
# - "Kill Process" refused by the system (kill() fails with EPERM) shows
#   "Can't kill the process. 1" in a message box that waits: the palette stays
#   as it is until the box's OK, and fades out after it; the box is modal, so a
#   click on the palette meanwhile (on xlogo's quit badge) does nothing, then
#   or after the OK.
#
#   test_dialogs.sh <path to Quillbar> <path to qb_no_kill>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=SCRIPTDIR/lib.sh
source "$here/lib.sh"

qb_begin desktop_dialogs "${1:-}"
no_kill=${2:-}
[[ -x $no_kill ]] || qb_abort "no qb_no_kill given: '$no_kill'"
qb_bundle "$QB_DEFAULT_PREF"
qb_session --tray
qb_start_x XLOGO XLogo xlogo -geometry 120x120+20+460
QB_RUN=("$no_kill")
qb_start_settled "$XLOGO_WIN"

PREFS_ITEM=3   # in the tray menu's File menu
KILL=4         # in the palette's contextual menu

# closed WIN SECS: waits up to SECS for the X window WIN to be destroyed (a
# window closed is gone, one hidden with the program is not).
gone() { [[ $(timeout 5 xwininfo -id "$1" 2>&1) == *"Bad Drawable"* ]]; }
closed() { qb_wait "$2" gone "$1"; }

# Opens the preferences from the tray menu and ticks "Shift Key"; the click
# gives the window the keyboard focus. The window in PREFS.
prefs_with_shift() {
  qb_tray_menu $PREFS_ITEM || return 1
  PREFS=$(qb_wait_window PrefWin 10) && qb_wait_opacity "$PREFS" 100 5 && qb_geometry "$PREFS" ||
    return 1
  qb_click $((GX + 58)) $((GY + 136))
  qb_wait 5 qb_is_active "$PREFS"
}

# --- Escape and Return in the preferences window ---------------------------------
prefs_with_shift || qb_abort "no preferences window with the focus"
qb_shot prefs-shift >/dev/null
xdo key Escape >/dev/null
qb_check "Escape fades the preferences window out and closes it" closed "$PREFS" 10
qb_check "... and ProcessPref stays as it was: $(qb_pref_bytes)" \
  test "$(qb_pref_bytes)" = "$QB_DEFAULT_PREF_HEX"

prefs_with_shift || qb_abort "no preferences window with the focus"
xdo key Return >/dev/null
qb_check "Return closes the preferences window" closed "$PREFS" 10
qb_check "... and ProcessPref now holds Shift on: $(qb_pref_bytes)" \
  test "$(qb_pref_bytes)" = 00000000000001010101

# --- a kill the system refuses ---------------------------------------------------
qb_activate "$XLOGO_WIN" || qb_abort "cannot make xlogo active"
qb_palette_from_tray || qb_abort "the tray icon shows no palette"
qb_check "the palette lists xlogo and Quillbar" test "$COUNT" -eq 2
pal=$PAL
qb_icon_menu 0 $KILL || qb_abort "no contextual menu on xlogo's icon"
box=$(qb_wait_window_of_type DIALOG 10) || qb_abort "no message box after the refused kill"
qb_check "the message box is Quillbar's" qb_titled "$box" Quillbar
box_focused() { [[ $(xdo getwindowfocus) == "$box" ]]; }
qb_check "... and has the keyboard" qb_wait 5 box_focused
qb_box_says "$box" "Can't kill the process. 1"
tip=$(qb_window ToolTipWin)
# shellcheck disable=SC2086 # no tip, no word
qb_check "the box stands above the palette and its name tip" \
  test "$(qb_topmost_of "$box" "$pal" $tip)" = "$box"
# While the box waits the palette neither fades nor closes.
palette_intact() { [[ $(qb_window ProcessWin) == "$pal" ]] && _qb_opacity_at_least "$pal" 100; }
qb_check "the palette stays, opaque, while the box waits" qb_not qb_wait 2 qb_not palette_intact
qb_shot kill-refused >/dev/null
# The badge is the 14-pixel square in the hovered icon's top-left corner.
qb_click $((PX + QB_MARGIN + 7)) $((PY + QB_MARGIN + 7))
qb_box_return "$box"
qb_check "Return is the box's OK" qb_wait 5 qb_not qb_window_of_type DIALOG
qb_check "... after which the palette fades out" closed "$pal" 10
# A click the box did not stop would quit xlogo within moments.
qb_check "xlogo still runs: the click on its badge while the box was up went nowhere" \
  qb_not qb_wait 3 qb_not qb_running "$XLOGO_PID"

qb_check "SIGTERM ends Quillbar with status 0" qb_stop
qb_finish
