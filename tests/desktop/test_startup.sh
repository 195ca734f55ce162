#!/usr/bin/env bash
# shellcheck disable=SC2317 # the little functions run through qb_check and qb_wait
# End to end, the start of the real bundle:
# - the first start (no ProcessPref) shows the donation window; its Close
#   writes the default ProcessPref and the splash follows;
# - the next start shows the splash and no donation window;
# - SIGTERM ends the program with status 0 within 10 s, both times.
# Each window is kept as a screenshot.
#
#   test_startup.sh <path to Quillbar.app/Contents/MacOS/Quillbar>
#
# The bundle is a copy in a temporary folder, so the ProcessPref a run writes
# never reaches the build's bundle and the first run is always a first start.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=SCRIPTDIR/lib.sh
source "$here/lib.sh"

qb_begin desktop_startup "${1:-}"
qb_bundle ""
qb_session --tray

# --- the first start -----------------------------------------------------------
qb_start
donation=$(qb_wait_window DonationwareInfoWin 30) || qb_abort "no donation window at the first start"
qb_check "the first start shows the donation window, titled \"Donation\"" qb_titled "$donation" Donation
qb_check "... faded in" qb_wait_opacity "$donation" 70 10
qb_geometry "$donation"
qb_check "... 488x363" test "$GW" -eq 488 -a "$GH" -eq 363
qb_shot donation-first-start >/dev/null
spread=$(qb_spread "$QB_SHOT" "$GX" "$GY" "$GW" "$GH")
qb_check "... showing its content (spread $spread)" test "${spread:-0}" -gt 20
qb_check "no splash before the donation window closes" qb_not qb_window StartWin
qb_check "no ProcessPref before the donation window closes" test ! -e "$QB_PREF"

qb_click $((GX + 258)) $((GY + 333))   # "Close"
qb_check "Close closes the donation window" qb_wait_no_window DonationwareInfoWin 10
splash=$(qb_wait_window StartWin 10) || qb_abort "no splash after the donation window"
qb_pass "the splash follows the donation window"
qb_wait_opacity "$splash" 90 5
qb_shot splash-after-donation >/dev/null
qb_check "the donation window's close writes the default ProcessPref: $(qb_pref_bytes)" \
  test "$(qb_pref_bytes)" = "$QB_DEFAULT_PREF_HEX"
qb_check "the splash goes by itself" qb_wait_no_window StartWin 15
qb_check "SIGTERM ends Quillbar with status 0" qb_stop

# --- the next start ---------------------------------------------------------------
qb_start
splash=$(qb_wait_window StartWin 30) || qb_abort "no splash at the next start"
qb_check "the next start shows the splash, titled \"Quillbar\"" qb_titled "$splash" Quillbar
qb_check "... and no donation window" qb_not qb_window DonationwareInfoWin
qb_wait_opacity "$splash" 90 5
qb_geometry "$splash"
qb_check "the splash is 128x128" test "$GW" -eq 128 -a "$GH" -eq 128
qb_shot splash-next-start >/dev/null
spread=$(qb_spread "$QB_SHOT" "$GX" "$GY" "$GW" "$GH")
qb_check "the splash shows the icon (spread $spread)" test "${spread:-0}" -gt 20
qb_check "the splash goes by itself" qb_wait_no_window StartWin 15
qb_check "ProcessPref is unchanged" test "$(qb_pref_bytes)" = "$QB_DEFAULT_PREF_HEX"
qb_check "SIGTERM ends Quillbar with status 0" qb_stop
qb_finish
