#!/usr/bin/env bash
# shellcheck disable=SC2317 # the little functions run through qb_check and qb_wait
# End to end, the About and preferences windows:
# - About and Preferences open from the tray icon's menu, Preferences from its
#   shortcut (Ctrl+,) in a Quillbar window, and both from the palette (its
#   "About Quillbar" label and its prefs icon at the top right);
# - the preferences' OK saves the chord: with Control unchecked, ProcessPref
#   holds Control off, Super+Alt shows the palette and Super+Alt+Control no
#   longer does.
#
#   test_windows.sh <path to Quillbar.app/Contents/MacOS/Quillbar>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=SCRIPTDIR/lib.sh
source "$here/lib.sh"

qb_begin desktop_windows "${1:-}"
qb_bundle "$QB_DEFAULT_PREF"
qb_session --tray
qb_start_x XLOGO XLogo xlogo -geometry 120x120+20+460
qb_start_settled "$XLOGO_WIN"

ABOUT_ITEM=2 PREFS_ITEM=3   # in the tray menu's File menu

# Waits for a window of that role to be faded in; its geometry in GX GY GW GH.
opened() { # ROLE OPACITY
  local w
  w=$(qb_wait_window "$1" 10) && qb_wait_opacity "$w" "$2" 5 && qb_geometry "$w"
}
close_about() { qb_click $((GX + 207)) $((GY + 262)) && qb_wait_no_window AboutWin 10; }   # "Close"
cancel_prefs() { qb_click $((GX + 147)) $((GY + 184)) && qb_wait_no_window PrefWin 10; }  # "Cancel"

# --- from the menu -------------------------------------------------------------
qb_tray_menu $ABOUT_ITEM || qb_fail "the tray menu's About Quillbar... could not be chosen"
if qb_check "the tray menu's \"About Quillbar...\" opens the About window" opened AboutWin 70; then
  qb_check "the About window is 414x292" test "$GW" -eq 414 -a "$GH" -eq 292
  qb_shot about-from-menu >/dev/null
  qb_check "its Close button closes it" close_about
fi

qb_tray_menu $PREFS_ITEM || qb_fail "the tray menu's Preferences... could not be chosen"
if qb_check "the tray menu's \"Preferences...\" opens the preferences window" opened PrefWin 100; then
  qb_check "the preferences window is 381x214" test "$GW" -eq 381 -a "$GH" -eq 214
  qb_shot prefs-from-menu >/dev/null
  qb_check "its Cancel button closes it" cancel_prefs
fi

# The shortcut, in a Quillbar window: the tray's click makes the program
# active, its palette and strip come up, one of them has the focus.
qb_palette_from_tray || qb_abort "the tray icon shows no palette"
qb_check "a Quillbar window has the focus" qb_wait 5 qb_ours_focused
xdo key ctrl+comma >/dev/null
if qb_check "Ctrl+, there opens the preferences window" opened PrefWin 100; then
  qb_shot prefs-from-shortcut >/dev/null
  prefs_over_palette() {
    local prefs palette
    prefs=$(qb_window PrefWin) && palette=$(qb_window ProcessWin) || return 1
    [[ $(qb_topmost_of "$palette" "$prefs") == "$prefs" ]]
  }
  qb_check "... above the palette it was opened from" qb_wait 5 prefs_over_palette
  cancel_prefs
fi

# --- from the palette ------------------------------------------------------------
qb_palette_from_tray || qb_abort "the tray icon shows no palette"
qb_click $((PX + 40)) $((PY + PH - 8))
if qb_check "the palette's \"About Quillbar\" opens the About window" opened AboutWin 70; then
  qb_check "... and the palette closes" qb_wait_no_window ProcessWin 10
  qb_shot about-from-palette >/dev/null
  close_about
fi

qb_palette_from_tray || qb_abort "the tray icon shows no palette"
qb_click $((PX + PW - 8)) $((PY + 7))
opened PrefWin 100 || qb_abort "the palette's prefs icon opens no preferences window"
qb_pass "the palette's prefs icon opens the preferences window"
qb_check "... and the palette closes" qb_wait_no_window ProcessWin 10
qb_shot prefs-from-palette >/dev/null

# --- the chord without Control ---------------------------------------------------
qb_click $((GX + 199)) $((GY + 136))   # "Control Key"
qb_shot prefs-control-off >/dev/null
qb_click $((GX + 234)) $((GY + 184))   # "OK"
qb_check "OK closes the preferences window" qb_wait_no_window PrefWin 10
qb_check "ProcessPref now holds Control off: $(qb_pref_bytes)" \
  test "$(qb_pref_bytes)" = 00000000000001010000

qb_activate "$XLOGO_WIN" || qb_abort "cannot make xlogo active"
qb_wait_palette_closed 15 || qb_abort "the palette stays while xlogo is active"
# Control goes down first and up last: no moment holds Super+Alt alone.
xdo keydown ctrl super alt
qb_check "Super+Alt+Control shows no palette any more" qb_not qb_wait 2 qb_window ProcessWin
xdo keyup super alt ctrl
qb_wait_palette_closed 15 || qb_abort "a palette stays"
xdo keydown super alt
qb_check "Super+Alt shows the palette" qb_palette 5
qb_shot chord-super-alt >/dev/null
xdo keyup super alt
qb_check "releasing Super+Alt fades it out" qb_wait_no_window ProcessWin 10

qb_check "SIGTERM ends Quillbar with status 0" qb_stop
qb_finish
