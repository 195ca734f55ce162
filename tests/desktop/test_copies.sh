#!/usr/bin/env bash
# shellcheck disable=SC2317 # the little functions run through qb_check and qb_wait
# End to end, two copies of one program (xlogo): a click on one copy's icon
# brings that copy forward and leaves the other as it was:
# - the first copy minimized, a click on the second's icon: only the second
#   comes back;
# - both minimized, the same click: only the second comes back.
#
#   test_copies.sh <path to Quillbar>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=SCRIPTDIR/lib.sh
source "$here/lib.sh"

qb_begin desktop_copies "${1:-}"
qb_bundle "$QB_DEFAULT_PREF"
qb_session --tray

qb_start_x ONE XLogo xlogo -geometry 120x120+20+460
# The second copy: the XLogo window that is not the first's.
xlogo -geometry 120x120+300+460 >>"$QB_WORK/x-programs.log" 2>&1 </dev/null &
TWO_PID=$!
disown "$TWO_PID"
qb_session_track "$TWO_PID"
second_xlogo() {
  local w
  for w in $(qb_clients); do
    w=$(printf '%d' "$w")
    [[ $w != "$ONE_WIN" ]] || continue
    timeout 5 xprop -id "$w" WM_CLASS 2>/dev/null | grep -q '"XLogo"$' && echo "$w" && return 0
  done
  return 1
}
TWO_WIN=$(qb_wait_output 15 second_xlogo) || qb_abort "the second xlogo mapped no window"
# Each copy has a window; the palette lists them oldest first.
qb_start_settled "$ONE_WIN"

minimize() {
  xdo windowminimize "$1" >/dev/null
  qb_wait 5 qb_iconic "$1"
}

# Clicks the second copy's icon in a palette shown from the tray: the copies
# are listed oldest first, the one before Quillbar's (last) icon is the second.
click_second_copy() {
  qb_palette_from_tray || qb_abort "the tray icon shows no palette"
  qb_check "the palette lists both copies and Quillbar" test "$COUNT" -ge 3
  qb_icon_centre $((COUNT - 2))
  qb_click "$IX" "$IY"
  qb_check "the second copy comes back" qb_wait 5 qb_normal "$TWO_WIN"
  qb_check "... and is active" qb_wait 5 qb_is_active "$TWO_WIN"
  # The palette's fade-out gives a late restore of the first copy time to show.
  qb_wait_no_window ProcessWin 10
}

# --- the first copy minimized ---------------------------------------------------
minimize "$ONE_WIN" || qb_abort "cannot minimize the first xlogo"
click_second_copy
qb_check "the first copy stays minimized" qb_iconic "$ONE_WIN"
qb_shot first-minimized >/dev/null

# --- both minimized ---------------------------------------------------------------
minimize "$TWO_WIN" || qb_abort "cannot minimize the second xlogo"
click_second_copy
qb_check "the first copy stays minimized" qb_iconic "$ONE_WIN"

qb_check "SIGTERM ends Quillbar with status 0" qb_stop
qb_finish
