#!/usr/bin/env bash
# shellcheck disable=SC2317 # the little functions run through qb_check and qb_wait
# End to end, quitting writes nothing and opens nothing:
# - SIGTERM, and File > Quit from the tray menu, while the first start's
#   donation window is open end the program with status 0 and no ProcessPref
#   (the donation window's close, which writes it, does not run);
# - SIGTERM during the splash makes no window on the way out (the splash's
#   close, which opens the palette and the strip, does not run);
# - SIGHUP (the session closing) ends it with status 1 and one line saying why.
#
#   test_quit.sh <path to Quillbar.app/Contents/MacOS/Quillbar>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=SCRIPTDIR/lib.sh
source "$here/lib.sh"

qb_begin desktop_quit "${1:-}"
qb_bundle ""
qb_session --tray

# --- the donation window ------------------------------------------------------------
qb_start
qb_wait_window DonationwareInfoWin 30 >/dev/null || qb_abort "no donation window at the first start"
qb_check "SIGTERM during the donation window ends Quillbar with status 0" qb_stop
qb_check "... and writes no ProcessPref" test ! -e "$QB_PREF"

rm -f "$QB_PREF"   # a first start again, whatever the quit left
qb_start
qb_wait_window DonationwareInfoWin 30 >/dev/null || qb_abort "no donation window at the first start"
qb_tray_menu 1 || qb_fail "the tray menu's Quit could not be chosen"
qb_ended 10
qb_check "File > Quit during the donation window ends Quillbar with status 0 ($QB_STATUS)" \
  test "$QB_STATUS" = 0
qb_check "... and writes no ProcessPref" test ! -e "$QB_PREF"

# --- the splash -------------------------------------------------------------------------
# Every window made on the screen, as the root's substructure events tell.
qb_bundle "$QB_DEFAULT_PREF"
timeout 120 xev -root -event substructure >"$QB_WORK/xev.log" 2>&1 </dev/null &
qb_session_track $!
# The windows a client made after line N of the log, "WIDTHxHEIGHT" each; the
# client is the one that made window W (a client's ids share the bits above
# the server's resource mask, 0x1fffff on Xvfb).
created_after() { # N W
  local id w h
  tail -n +$(($1 + 1)) "$QB_WORK/xev.log" |
    sed -n 's/.*window \(0x[0-9a-f]*\), ([-0-9]*,[-0-9]*), width \([0-9]*\), height \([0-9]*\).*/\1 \2 \3/p' |
    while read -r id w h; do
      ((id >> 21 == $2 >> 21)) && echo "${w}x${h}"
    done
}
qb_start
splash=$(qb_wait_window StartWin 30) || qb_abort "no splash"
# xev listened from before the program's start: it saw the splash made.
qb_wait 5 grep -q "window $(printf '0x%x' "$splash")," "$QB_WORK/xev.log" ||
  qb_abort "xev saw the splash's window made"
mark=$(wc -l <"$QB_WORK/xev.log")
qb_check "SIGTERM during the splash ends Quillbar with status 0" qb_stop
# Qt makes a 1x1 helper window of its own as it ends; the program's windows are larger.
made=$(created_after "$mark" "$splash" | grep -vx 1x1 | tr '\n' ' ')
qb_check "... making no window on the way out (made: ${made:-none})" test -z "$made"

# --- a closing session --------------------------------------------------------------------
qb_start
qb_wait_window StartWin 30 >/dev/null || qb_abort "no splash"
qb_wait_no_window StartWin 15 || qb_abort "the splash window stays"
kill -HUP "$QB_PID"
qb_ended 10
out=$(qb_output)
qb_check "SIGHUP ends Quillbar with status 1 ($QB_STATUS)" test "$QB_STATUS" = 1
qb_check "... saying so in one line: '${out//$'\n'/|}'" \
  test "$out" = "Quillbar: the session is closing (hangup); quitting."
qb_finish
