#!/usr/bin/env bash
# shellcheck disable=SC2317 # the little functions run through qb_check and qb_wait
# End to end on two RandR monitors, the primary one away from the desktop's
# origin (Xorg's dummy driver, see QB_SESSION_SERVER in xvfb_session.sh): the
# main screen is the primary monitor.
# - the splash opens centred across it, 50 pixels above its middle;
# - the palette shown by the chord opens centred across it and wholly on it,
#   its strip beside it, and a saved top above it is brought onto it;
# - the About and preferences windows open centred on it;
# - after the monitors change while the program runs (the other monitor
#   becomes the primary one, elsewhere), the palette shown from the tray and
#   the About window and the donation window it opens open centred on the new
#   primary monitor;
# - with no monitor marked primary, the palette opens on the one at the origin.
#
#   test_monitors.sh <path to Quillbar.app/Contents/MacOS/Quillbar>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=SCRIPTDIR/lib.sh
source "$here/lib.sh"

qb_begin desktop_monitors "${1:-}"
# A saved top of 30: above the primary monitor, which starts 100 pixels down.
qb_bundle '\x00\x01\x00\x1e\x00\x00\x01\x01\x01\x00'
QB_SESSION_SERVER=xorg-dual qb_session --tray

ABOUT_ITEM=2 PREFS_ITEM=3   # in the tray menu's File menu

# The primary monitor (or the first that matches PATTERN): MX MY MW MH.
primary() {
  local line
  line=$(timeout 5 xrandr --listmonitors 2>/dev/null | grep -m1 -E "${1:- \+\*}") || return 1
  [[ $line =~ \ ([0-9]+)/[0-9]+x([0-9]+)/[0-9]+\+([0-9]+)\+([0-9]+) ]] || return 1
  MW=${BASH_REMATCH[1]} MH=${BASH_REMATCH[2]} MX=${BASH_REMATCH[3]} MY=${BASH_REMATCH[4]}
}

near() { (($1 - $2 <= 1 && $2 - $1 <= 1)); }

# Window W centred across the primary monitor (to the pixel a half may cost).
across() { qb_geometry "$1" && near $((2 * GX + GW)) $((2 * MX + MW)); }
# ... and wholly on it.
on_primary() {
  qb_geometry "$1" && ((GX >= MX && GY >= MY && GX + GW <= MX + MW && GY + GH <= MY + MH))
}
centred() { across "$1" && near $((2 * GY + GH)) $((2 * MY + MH)); }
placed() { on_primary "$1" && across "$1"; }
# The splash: its top 50 pixels above what would centre it.
splash_placed() { across "$1" && near "$GY" $((MY + (MH - GH) / 2 - 50)); }

monitors() { primary && echo "primary monitor ${MW}x${MH}+${MX}+${MY}"; }
qb_check "two monitors, the primary one away from the origin" \
  test "$(timeout 5 xrandr --listmonitors | grep -c '^ *[0-9]:')" -eq 2
primary || qb_abort "no primary monitor"
qb_note "$(monitors)"
((MX > 0 && MY > 0)) || qb_abort "the primary monitor stands at the origin"

qb_start_x XLOGO XLogo xlogo -geometry "120x120+$((MX + 20))+$((MY + 460))"

# --- the splash ----------------------------------------------------------------
qb_start
splash=$(qb_wait_window StartWin 30) || qb_abort "no splash window at start-up"
qb_check "the splash opens centred across the primary monitor, 50 pixels above its middle" \
  qb_wait 2 splash_placed "$splash" || qb_note "splash at ${GX},${GY} ${GW}x${GH}"
qb_wait_no_window StartWin 15 || qb_abort "the splash window stays"
qb_wait 2 qb_window ProcessWin >/dev/null

# --- the palette by the chord ----------------------------------------------------
# With xlogo active, holds the chord and checks the palette it shows, then
# runs CHECK... while the chord is still held.
palette_by_chord() { # WHERE [CHECK...]
  local where=$1
  shift
  qb_activate "$XLOGO_WIN" || qb_abort "cannot make xlogo active"
  qb_wait_palette_closed 15 || qb_abort "the palette stays while xlogo is active"
  xdo keydown super alt ctrl >/dev/null
  if qb_palette 10; then
    qb_check "the palette by the chord opens centred across $where, wholly on it" placed "$PAL" ||
      qb_note "palette at ${PX},${PY} ${PW}x${PH}"
    "$@"
  else
    qb_fail "the chord shows no palette ($where)"
  fi
  xdo keyup super alt ctrl >/dev/null
}
strip_under() { placed "$1" && ((GY == PY + PH)); }
top_and_strip() {
  qb_check "the saved top above the primary monitor brings the palette to its top" \
    test "$PY" -eq "$MY"
  qb_check "the strip stands on the primary monitor, centred, under the palette" \
    strip_under "$(qb_window OptionFunctionWin)" || qb_note "strip at ${GX},${GY} ${GW}x${GH}"
  qb_shot palette-by-chord >/dev/null
}
palette_by_chord "the primary monitor" top_and_strip
qb_wait_palette_closed 15 || qb_abort "the palette stays after the chord"

# --- About and Preferences ---------------------------------------------------------
opened() { # ROLE OPACITY: WIN
  WIN=$(qb_wait_window "$1" 10) && qb_wait_opacity "$WIN" "$2" 5
}
close_about() { qb_click $((GX + 207)) $((GY + 262)) && qb_wait_no_window AboutWin 10; }   # "Close"
cancel_prefs() { qb_click $((GX + 147)) $((GY + 184)) && qb_wait_no_window PrefWin 10; }  # "Cancel"

# Opens About from the tray menu and checks it; its geometry stays in GX GY GW GH.
about_centred() {
  qb_tray_menu $ABOUT_ITEM || { qb_fail "the tray menu's About Quillbar... could not be chosen"; return 1; }
  if opened AboutWin 70; then
    qb_check "the About window opens centred on the primary monitor ($1)" qb_wait 2 centred "$WIN" ||
      qb_note "About at ${GX},${GY} ${GW}x${GH}"
    qb_geometry "$WIN"
  else
    qb_fail "the About window does not open ($1)"
  fi
}

about_centred "as the program started" && qb_check "its Close button closes it" close_about
qb_tray_menu $PREFS_ITEM || qb_fail "the tray menu's Preferences... could not be chosen"
if opened PrefWin 100; then
  qb_check "the preferences window opens centred on the primary monitor" qb_wait 2 centred "$WIN" ||
    qb_note "Preferences at ${GX},${GY} ${GW}x${GH}"
  qb_geometry "$WIN" && qb_check "its Cancel button closes it" cancel_prefs
else
  qb_fail "the preferences window does not open"
fi

# --- the monitors change while it runs ---------------------------------------------
# The other monitor becomes the primary one, to the right of the first and lower.
old="${MX},${MY}"
timeout 5 xrandr --output DUMMY1 --pos 0x0 --output DUMMY0 --pos 1280x150 --primary ||
  qb_abort "xrandr cannot rearrange the monitors"
if ! primary || [[ "${MX},${MY}" == "$old" ]]; then qb_abort "the primary monitor did not move"; fi
qb_note "now $(monitors)"

qb_activate "$XLOGO_WIN" || qb_abort "cannot make xlogo active"
if qb_palette_from_tray; then
  qb_check "the palette from the tray opens centred across the new primary monitor, wholly on it" \
    placed "$PAL" || qb_note "palette at ${PX},${PY} ${PW}x${PH}"
  qb_shot palette-after-change >/dev/null
  qb_click_tray || qb_fail "the tray icon cannot be clicked"
else
  qb_fail "the tray icon shows no palette after the change"
fi
# Its "Make a Donation" opens the donation window.
if about_centred "after the change"; then
  qb_click $((GX + 207)) $((GY + 218))
  if opened DonationwareInfoWin 70; then
    qb_check "the donation window opens centred on the new primary monitor" qb_wait 2 centred "$WIN" ||
      qb_note "donation window at ${GX},${GY} ${GW}x${GH}"
    qb_geometry "$WIN" && qb_click $((GX + 258)) $((GY + 333))   # "Close"
    qb_check "its Close closes it" qb_wait_no_window DonationwareInfoWin 10
    # and shows the splash, which goes by itself
    qb_wait_no_window StartWin 15 || qb_abort "the splash window stays"
  else
    qb_fail "About's \"Make a Donation\" opens no donation window"
  fi
fi

# --- none primary: the monitor at the origin ----------------------------------------
timeout 5 xrandr --noprimary || qb_abort "xrandr cannot unmark the primary monitor"
primary '\+0\+0 ' || qb_abort "no monitor at the origin"
qb_note "none primary, at the origin ${MW}x${MH}+${MX}+${MY}"
palette_by_chord "the monitor at the origin, none being primary"

qb_check "Quillbar quits cleanly on SIGTERM" qb_stop
qb_finish
