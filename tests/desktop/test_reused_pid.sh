#!/usr/bin/env bash
# shellcheck disable=SC2317 # the little functions run through qb_check and qb_wait
# End to end, a listed program that ends while the contextual menu on its
# icon is open, and another program of the user that gets its pid: "Kill
# Process", "Quit Application" and a click on the old icon leave the newcomer
# running and as it was, start nothing, and say nothing; the next palette
# lists the newcomer as itself.
#
# The pid is given again on purpose: the whole session runs in a pid namespace
# of its own, whose ns_last_pid names the pid the next process gets. That takes
# root, or a user namespace where the system allows one; where neither can be
# made the test is skipped (status 77).
#
#   test_reused_pid.sh <path to Quillbar>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

if [[ ${QB_PID_NAMESPACE:-} != 1 ]]; then
  export QB_PID_NAMESPACE=1
  ns=(unshare --pid --fork --mount-proc --kill-child)
  ((EUID == 0)) || ns+=(--map-root-user)
  if ! "${ns[@]}" sh -c 'echo 1 >/proc/sys/kernel/ns_last_pid' 2>/dev/null; then
    echo "SKIP: desktop_reused_pid: no pid namespace whose next pid can be chosen"
    exit 77
  fi
  exec "${ns[@]}" bash "$0" "$@"
fi

# shellcheck source=SCRIPTDIR/lib.sh
source "$here/lib.sh"

qb_begin desktop_reused_pid "${1:-}"
qb_bundle "$QB_DEFAULT_PREF"
qb_session --tray

# The contextual menu, as steps down from the top (separators are skipped).
KILL=4 QUIT=5

qb_start_x XCALC XCalc xcalc -geometry +1030+370
qb_start_settled "$XCALC_WIN"

gone() { [[ ! -e /proc/$1 ]]; }   # not even a zombie holds the pid
xlogos() { pgrep -xc xlogo; }

# One round: xlogo listed, the pointer on its icon (and with a menu item, its
# contextual menu open); xlogo ends and xclock gets its pid; then the item
# DOWNS steps down is chosen, or with "click" the icon is clicked. Both are
# minimized: neither takes nor moves the focus, which would close the palette.
round() {
  local what=$1 downs=$2
  # Minimized, so that its end moves no focus (which would close the palette).
  qb_start_x OLD XLogo xlogo -iconic -geometry 120x120+300+460
  qb_palette_from_tray || qb_abort "$what: the tray icon shows no palette"
  # Quillbar started first, so xlogo, the newest, is the last icon.
  qb_hover_icon $((COUNT - 1)) || qb_abort "$what: no name tip on xlogo's icon"
  if [[ $downs != click ]]; then
    xdo click 3 >/dev/null
    qb_wait 5 qb_menu >/dev/null || qb_abort "$what: no contextual menu on xlogo's icon"
  fi

  kill -KILL "$OLD_PID"
  qb_wait 5 gone "$OLD_PID" || qb_abort "$what: xlogo's pid stays taken"
  # The next process of the namespace gets xlogo's pid: this shell starts
  # xclock with its very next fork.
  echo $((OLD_PID - 1)) >/proc/sys/kernel/ns_last_pid
  qb_start_x NEW XClock xclock -iconic -geometry 120x120+300+460
  ((NEW_PID == OLD_PID)) || qb_abort "$what: xclock got pid $NEW_PID, not xlogo's $OLD_PID"
  qb_wait 5 qb_iconic "$NEW_WIN" || qb_abort "$what: xclock is not minimized"

  if [[ $downs == click ]]; then
    xdo click 1 >/dev/null
  else
    qb_menu_choose "$downs" || qb_abort "$what: the menu does not take the choice"
  fi
  # The tray's click comes after the choice: once the palette has gone, the
  # choice has been carried out.
  qb_wait_palette_closed 1 || qb_click_tray
  qb_wait_palette_closed 15 || qb_abort "$what: the palette stays"
  qb_check "$what on the ended xlogo: xclock, which got its pid, runs on" qb_running "$NEW_PID"
  # What the window manager or xclock does with a request reaches them after
  # Quillbar sent it; a second is long past that.
  qb_check "$what on the ended xlogo: xclock stays minimized" \
    qb_not qb_wait 1 qb_not qb_iconic "$NEW_WIN"
  qb_check "$what on the ended xlogo: xclock runs still" qb_running "$NEW_PID"
  qb_check "$what on the ended xlogo: no xlogo is started" test "$(xlogos)" -eq 0
  qb_check "$what on the ended xlogo: no message" qb_not qb_window_of_type DIALOG

  # The next palette lists xclock as itself: a click on its icon brings it.
  qb_palette_from_tray || qb_abort "$what: the tray icon shows no palette"
  qb_hover_icon $((COUNT - 1)) || qb_abort "$what: no name tip on xclock's icon"
  xdo click 1 >/dev/null
  qb_check "$what, then a click on xclock's own icon brings it forward" \
    qb_wait 5 qb_normal "$NEW_WIN"
  qb_wait_palette_closed 15 || qb_abort "$what: the palette stays"
  kill -KILL "$NEW_PID" 2>/dev/null
  qb_wait 5 gone "$NEW_PID"
}

round "Kill Process" "$KILL"
round "Quit Application" "$QUIT"
round "A click (bring forward)" click

qb_check "SIGTERM ends Quillbar with status 0" qb_stop
qb_finish
