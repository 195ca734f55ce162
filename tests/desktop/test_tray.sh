#!/usr/bin/env bash
# shellcheck disable=SC2317 # the little functions run through qb_check and qb_wait
# End to end, the status-area icon:
# - with a tray host (trayer) the icon sits in the tray, and a click on it
#   shows the palette, the next hides it, the next shows it again;
# - on a desktop without a tray the program says so in a message box instead, and start-up goes on after its OK.
#
#   test_tray.sh <path to Quillbar.app/Contents/MacOS/Quillbar>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=SCRIPTDIR/lib.sh
source "$here/lib.sh"

qb_begin desktop_tray "${1:-}"
qb_bundle "$QB_DEFAULT_PREF"

# --- with a tray -------------------------------------------------------------
qb_session --tray
qb_start_x XLOGO XLogo xlogo -geometry 120x120+20+460
qb_start_settled "$XLOGO_WIN"

qb_check "trayer holds the tray" qb_client_of_class trayer
tray=$(qb_wait 10 qb_tray_icon >/dev/null && qb_tray_icon) || qb_abort "no icon of Quillbar in the tray"
qb_pass "Quillbar's icon sits in the tray"
qb_geometry "$tray"
qb_shot tray >/dev/null
spread=$(qb_spread "$QB_SHOT" "$GX" "$GY" "$GW" "$GH")
qb_check "the tray icon shows a picture (spread $spread)" test "${spread:-0}" -gt 20
qb_check "no message box with a tray" qb_not qb_window_of_type DIALOG

qb_check "a click on the tray icon shows the palette" qb_palette_from_tray
qb_shot palette-from-tray >/dev/null
qb_click_tray
qb_check "the next click hides it" qb_wait_no_window ProcessWin 10
qb_check "and the next shows it again" qb_palette_from_tray
qb_click $((PX + 8)) $((PY + 8))
qb_check "the palette's close box (its top-left corner) closes it" qb_wait_no_window ProcessWin 3
qb_check "SIGTERM ends Quillbar with status 0" qb_stop

# --- without a tray ----------------------------------------------------------
qb_session_stop
qb_session
qb_check "this session has no tray" qb_not qb_client_of_class trayer
qb_start
box=$(qb_wait_window_of_type DIALOG 30) || qb_abort "no message box without a tray"
qb_check "the message box is Quillbar's" qb_titled "$box" Quillbar
qb_wait_opacity "$box" 100 5
qb_check "start-up waits for the message's OK: no splash yet" qb_not qb_window StartWin
qb_shot no-tray-message >/dev/null
qb_box_says "$box" "No system tray is running, so Quillbar's icon cannot be shown."
qb_box_return "$box"
qb_check "Return closes the message box" qb_wait 5 qb_not qb_window_of_type DIALOG
qb_check "... and start-up goes on with the splash" qb_wait_window StartWin 10
qb_check "Quillbar goes on running without a tray" qb_running "$QB_PID"
qb_check "SIGTERM ends Quillbar with status 0" qb_stop
qb_finish
