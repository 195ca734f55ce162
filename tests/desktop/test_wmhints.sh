#!/usr/bin/env bash
# shellcheck disable=SC2317 # the little functions run through qb_check and qb_wait
# End to end, the fixed windows stay fixed: the donation window, the splash,
# the About and the preferences windows tell the window manager, before they
# map, that their least and largest size is their own (WM_NORMAL_HINTS) and
# that they can be moved, minimized and closed but neither resized nor
# maximized (_MOTIF_WM_HINTS); the window manager offers no resize or maximize
# (_NET_WM_ALLOWED_ACTIONS, where it says), and a maximize request, as a pager
# or a key binding sends, leaves the window at its size.
#
#   test_wmhints.sh <path to Quillbar.app/Contents/MacOS/Quillbar> <path to qb_wm_request>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=SCRIPTDIR/lib.sh
source "$here/lib.sh"

qb_begin desktop_wmhints "${1:-}"
REQUEST=${2:-}
[[ -x $REQUEST ]] || qb_abort "no qb_wm_request given: '$REQUEST'"
ABOUT_ITEM=2 PREFS_ITEM=3   # in the tray menu's File menu

# Motif function bits.
RESIZE=2 MOVE=4 MINIMIZE=8 MAXIMIZE=16 CLOSE=32

fixed_size() { # WIN W H
  local hints
  hints=$(timeout 5 xprop -id "$1" WM_NORMAL_HINTS 2>/dev/null) || return 1
  grep -q "minimum size: $2 by $3\$" <<<"$hints" && grep -q "maximum size: $2 by $3\$" <<<"$hints"
}

# The functions the window's _MOTIF_WM_HINTS allow: all of them when it names none.
motif_functions() {
  local v
  v=$(timeout 5 xprop -id "$1" _MOTIF_WM_HINTS 2>/dev/null | sed -n 's/.*= //p')
  IFS=', ' read -r -a v <<<"$v"
  if ((${#v[@]} == 5 && (v[0] & 1))); then echo $((v[1])); else echo $((RESIZE | MOVE | MINIMIZE | MAXIMIZE | CLOSE)); fi
}

# What the window manager offers on the window, one action a line; "" when it
# does not say.
allowed_actions() {
  timeout 5 xprop -id "$1" _NET_WM_ALLOWED_ACTIONS 2>/dev/null | sed -n 's/.*= //p' | tr ',' '\n' |
    tr -d ' '
}

has_state() { timeout 5 xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q "$2"; }

# Checks the hints of a window of that role and size while it is up.
check_hints() { # ROLE WIN W H
  local f
  qb_check "$1: its size hints hold it at ${3}x$4" fixed_size "$2" "$3" "$4"
  f=$(motif_functions "$2")
  qb_check "$1: its Motif hints allow move, minimize and close ($f)" \
    test $((f & (MOVE | MINIMIZE | CLOSE))) = $((MOVE | MINIMIZE | CLOSE))
  qb_check "$1: ... but neither resize nor maximize" test $((f & (RESIZE | MAXIMIZE))) = 0
}

# The window manager's own view, and a maximize request: the window keeps its
# size. The request to make xlogo stay above comes after it, so once xlogo is
# above the window manager has dealt with the maximize too.
check_managed() { # ROLE WIN W H
  local actions
  actions=$(allowed_actions "$2")
  if [[ -n $actions ]]; then
    qb_check "$1: $QB_WM offers no resize or maximize (${actions//$'\n'/ })" \
      qb_not grep -qE '_NET_WM_ACTION_(RESIZE|MAXIMIZE)' <<<"$actions"
  else
    qb_note "$QB_WM sets no _NET_WM_ALLOWED_ACTIONS on $1"
  fi
  "$REQUEST" "$2" _NET_WM_STATE_MAXIMIZED_VERT _NET_WM_STATE_MAXIMIZED_HORZ
  "$REQUEST" "$XLOGO_WIN" _NET_WM_STATE_ABOVE
  qb_wait 5 has_state "$XLOGO_WIN" _NET_WM_STATE_ABOVE || qb_abort "$QB_WM does not answer requests"
  qb_geometry "$2"
  qb_check "$1: a maximize request leaves it at ${3}x$4 (${GW}x$GH)" test "$GW" = "$3" -a "$GH" = "$4"
  qb_check "$1: ... and not maximized" qb_not has_state "$2" MAXIMIZED
  "$REQUEST" "$XLOGO_WIN" _NET_WM_STATE_BELOW   # undone: xlogo no longer covers ours
}

qb_bundle ""   # the first start: the donation window
qb_session --tray
qb_start_x XLOGO XLogo xlogo -geometry 120x120+20+460
qb_start

# --- the donation window ------------------------------------------------------------
win=$(qb_wait_window DonationwareInfoWin 30) || qb_abort "no donation window at the first start"
qb_wait_opacity "$win" 70 10 || qb_abort "the donation window does not fade in"
check_hints DonationwareInfoWin "$win" 488 363
check_managed DonationwareInfoWin "$win" 488 363
qb_geometry "$win"
qb_shot donation >/dev/null
qb_click $((GX + 258)) $((GY + 333))   # "Close"
qb_wait_no_window DonationwareInfoWin 10 || qb_abort "the donation window's Close does not close it"

# --- the splash: up for two seconds, so only its hints --------------------------------
win=$(qb_wait_window StartWin 10) || qb_abort "no splash after the donation window"
check_hints StartWin "$win" 128 128
qb_wait_no_window StartWin 15 || qb_abort "the splash window stays"
qb_wait 2 qb_window ProcessWin >/dev/null
qb_activate "$XLOGO_WIN" || qb_abort "cannot make xlogo active"
qb_wait_palette_closed 15 || qb_abort "the palette stays while another program is active"

# --- About and preferences, from the tray menu -----------------------------------------
for case in "AboutWin $ABOUT_ITEM 414 292" "PrefWin $PREFS_ITEM 381 214"; do
  read -r role item w h <<<"$case"
  qb_tray_menu "$item" || qb_abort "the tray menu does not open $role"
  win=$(qb_wait_window "$role" 10) || qb_abort "no $role from the tray menu"
  qb_wait_opacity "$win" 70 10 || qb_abort "$role does not fade in"
  check_hints "$role" "$win" "$w" "$h"
  check_managed "$role" "$win" "$w" "$h"
  qb_shot "$role" >/dev/null
  xdo windowactivate "$win" >/dev/null
  qb_wait 5 qb_is_active "$win" && xdo key Escape >/dev/null
  # Escape cancels the preferences; About has no cancel button: its Close.
  if [[ $role == AboutWin ]]; then qb_geometry "$win" && qb_click $((GX + 207)) $((GY + 262)); fi
  qb_wait_no_window "$role" 10 || qb_abort "$role does not close"
done
qb_check "SIGTERM ends Quillbar with status 0" qb_stop
qb_finish
