#!/usr/bin/env bash
# shellcheck disable=SC2317 # the little functions run through qb_check and qb_wait
# End to end, the program's activation as the desktop sees it (run under each
# window manager):
# - the palette the end of start-up shows, with xcalc active before the
#   start, stays until its idle countdown: the splash's going does not count
#   as the program's deactivation;
# - windows the user opens take the keyboard: the preferences window opened
#   by Control+, on a palette from the tray, or by the palette's prefs icon
#   (on a palette from the tray, and on the chord's with xlogo active),
#   closes on Escape; the About window opened by the palette's label, and the
#   donation window opened by its button, have the keyboard focus;
# - the window manager's own window menu (Alt+Space) on the preferences
#   window, and an Alt+drag move of it, leave the program active: the window
#   stays, and then still answers Escape;
# - a click on xcalc's quit badge quits xcalc and leaves the palette open,
#   with the keyboard.
#
#   test_focus.sh <path to Quillbar.app/Contents/MacOS/Quillbar>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=SCRIPTDIR/lib.sh
source "$here/lib.sh"

qb_begin desktop_focus "${1:-}"
qb_bundle "$QB_DEFAULT_PREF"
qb_session --tray
qb_note "window manager $QB_WM"
qb_start_x XLOGO XLogo xlogo -geometry 120x120+20+460
qb_start_x XCALC XCalc xcalc -geometry +1030+370

# --- the end of start-up ------------------------------------------------------------
qb_activate "$XCALC_WIN" || qb_abort "cannot make xcalc active"
qb_start
qb_wait_window StartWin 30 >/dev/null || qb_abort "no splash at start-up"
qb_wait_no_window StartWin 15 || qb_abort "the splash stays"
if qb_check "the end of start-up shows the palette" qb_palette 5; then
  # A palette the program lost would be gone within half a second (its
  # fade-out); its idle countdown takes six.
  sleep 2
  qb_check "... which stays while nobody acts" qb_window ProcessWin
  qb_check "... with the keyboard" qb_ours_focused
fi
qb_activate "$XLOGO_WIN" || qb_abort "cannot make xlogo active"
qb_wait_palette_closed 15 || qb_abort "the palette stays while xlogo is active"

prefs_closes_on_escape() {
  local prefs
  prefs=$(qb_wait_window PrefWin 10) || return 1
  qb_wait_opacity "$prefs" 100 5
  xdo key Escape >/dev/null
  qb_wait_no_window PrefWin 5
}

# --- windows the user opens -----------------------------------------------------------
qb_palette_from_tray || qb_abort "the tray icon shows no palette"
xdo key ctrl+comma >/dev/null
qb_check "Control+, on a palette from the tray opens the preferences window, which Escape closes" \
  prefs_closes_on_escape

qb_activate "$XLOGO_WIN" || qb_abort "cannot make xlogo active"
qb_palette_from_tray || qb_abort "the tray icon shows no palette"
qb_click $((PX + PW - 8)) $((PY + 7))   # the prefs icon
qb_check "the palette's prefs icon opens the preferences window, which Escape closes" \
  prefs_closes_on_escape

# With xlogo active, the chord's palette: a window manager that prevents focus
# stealing must still give the window the click opens the keyboard.
qb_activate "$XLOGO_WIN" || qb_abort "cannot make xlogo active"
qb_wait_palette_closed 15 || qb_abort "the palette stays while xlogo is active"
xdo keydown super alt ctrl >/dev/null
qb_palette 5 || { xdo keyup super alt ctrl; qb_abort "the chord shows no palette"; }
qb_click $((PX + PW - 8)) $((PY + 7))   # the prefs icon
xdo keyup super alt ctrl >/dev/null
qb_check "the prefs icon on the chord's palette opens the preferences window, which Escape closes" \
  prefs_closes_on_escape

qb_activate "$XLOGO_WIN" || qb_abort "cannot make xlogo active"
qb_palette_from_tray || qb_abort "the tray icon shows no palette"
qb_click $((PX + 40)) $((PY + PH - 8))   # "About Quillbar"
about_focused() {
  local about
  about=$(qb_window AboutWin) && [[ $(xdo getwindowfocus) == "$about" ]]
}
if qb_check "the palette's label opens the About window" qb_wait_window AboutWin 10; then
  qb_check "... with the keyboard" qb_wait 5 about_focused
  about=$(qb_window AboutWin) && qb_geometry "$about" &&
    qb_click $((GX + 207)) $((GY + 218))   # "Make a Donation"
  donation_focused() {
    local donation
    donation=$(qb_window DonationwareInfoWin) && [[ $(xdo getwindowfocus) == "$donation" ]]
  }
  qb_check "its donation button opens the donation window, with the keyboard" \
    qb_wait 5 donation_focused
  donation=$(qb_window DonationwareInfoWin) && qb_wait_opacity "$donation" 70 10 &&
    qb_geometry "$donation" && qb_click $((GX + 258)) $((GY + 333))   # "Close"
  qb_wait_no_window DonationwareInfoWin 10 || qb_abort "the donation window stays"
  # Its close shows the splash again, whose close ends with a palette (as at
  # the first start), which stays.
  qb_wait_window StartWin 10 >/dev/null && qb_wait_no_window StartWin 15
  if qb_check "after the donation window the splash ends with the palette" qb_palette 5; then
    sleep 2
    qb_check "... which stays while nobody acts" qb_window ProcessWin
  fi
fi

# --- the window manager's grabs -------------------------------------------------------
qb_activate "$XLOGO_WIN" || qb_abort "cannot make xlogo active"
qb_wait_palette_closed 15 || qb_abort "the palette stays while xlogo is active"
qb_tray_menu 3 || qb_abort "the tray menu's Preferences... could not be chosen"
prefs=$(qb_wait_window PrefWin 10) || qb_abort "the tray menu opens no preferences window"
qb_wait_opacity "$prefs" 100 5
qb_check "the preferences window from the tray menu is active" qb_wait 5 qb_is_active "$prefs"
xdo key alt+space >/dev/null
sleep 1
qb_shot window-menu >/dev/null
xdo key Escape >/dev/null
sleep 1
qb_check "the window manager's menu (Alt+Space) leaves the preferences window open" qb_window PrefWin
qb_geometry "$prefs" || qb_abort "the preferences window is gone"
before_x=$GX
xdo mousemove $((GX + 20)) $((GY + 100)) >/dev/null
xdo keydown alt >/dev/null
xdo mousedown 1 >/dev/null
for step in 10 20 30 40; do
  xdo mousemove $((GX + 20 + step)) $((GY + 100)) >/dev/null
  sleep 0.1
done
xdo mouseup 1 >/dev/null
xdo keyup alt >/dev/null
sleep 1
qb_check "an Alt+drag move leaves it open" qb_window PrefWin
qb_geometry "$prefs" && qb_note "moved from x $before_x to $GX"
qb_check "... and it still answers Escape" prefs_closes_on_escape

# --- the quit badge --------------------------------------------------------------------
qb_activate "$XLOGO_WIN" || qb_abort "cannot make xlogo active"
qb_palette_from_tray || qb_abort "the tray icon shows no palette"
before_width=$PW
qb_check "Quillbar has the keyboard" qb_wait 5 qb_ours_focused
# The badge is the 14-pixel square in the hovered icon's top-left corner; xcalc's
# icon is the second.
qb_click $((PX + QB_MARGIN + CELL + 7)) $((PY + QB_MARGIN + 7))
qb_check "a click on xcalc's quit badge quits xcalc" qb_wait 10 qb_not qb_running "$XCALC_PID"
sleep 2
if qb_check "the palette stays open after the quit" qb_palette 1; then
  qb_check "... one cell narrower (${before_width} to ${PW} wide)" test "$PW" -eq $((before_width - CELL))
fi
qb_check "... and keeps the keyboard" qb_ours_focused

qb_check "SIGTERM ends Quillbar with status 0" qb_stop
qb_finish
