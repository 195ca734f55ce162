#!/usr/bin/env bash
# shellcheck disable=SC2317 # the little functions run through qb_check and qb_wait
# End to end, a window names its process only when the X server vouches for it:
# - tcp: a client over TCP (for which X-Resource knows no process) that puts
#   another process's pid in _NET_WM_PID is not listed; a local one is;
# - no-xres: on a server without X-Resource, a window's _NET_WM_PID counts
#   only when its WM_CLIENT_MACHINE is this machine, and never for pid 1 or
#   for another user's process.
#
#   test_trust.sh <path to Quillbar> tcp|no-xres <path to qb_claimer>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=SCRIPTDIR/lib.sh
source "$here/lib.sh"

mode=${2:-}
claimer=${3:-}
qb_begin "desktop_trust_$mode" "${1:-}"
[[ -x $claimer ]] || qb_abort "no claimer program given: '$claimer'"
case $mode in
  tcp) export QB_SESSION_SERVER_ARGS="-listen tcp" ;;
  no-xres) export QB_SESSION_SERVER_ARGS="-extension X-Resource" ;;
  *) qb_abort "unknown mode '$mode'" ;;
esac
qb_bundle "$QB_DEFAULT_PREF"
qb_session --tray
host=$(uname -n)

xres() {
  local info
  info=$(timeout 5 xdpyinfo -queryExtensions 2>/dev/null) || return 2
  grep -q 'X-Resource' <<<"$info"
}

# A process of ours that windows will claim to be.
sleeper() {
  sleep 600 >/dev/null 2>&1 &
  SLEEPER=$!
  disown "$SLEEPER"
  qb_session_track "$SLEEPER"
}

# Opens the palette from the tray, checks it lists N applications, closes it.
lists() {
  qb_palette_from_tray || qb_abort "the tray icon shows no palette"
  qb_check "$2: the palette lists $1 applications (it lists $COUNT)" test "$COUNT" -eq "$1"
  qb_shot "palette" >/dev/null
  qb_click_tray || qb_abort "cannot click the tray icon"
  qb_wait_no_window ProcessWin 10 || qb_abort "the palette stays"
}

if [[ $mode == tcp ]]; then
  qb_check "the server has X-Resource" xres || qb_finish
  sleeper
  claimed=$SLEEPER
  qb_start_x LOCAL Local "$claimer" Local
  qb_start_x REMOTE Remote env DISPLAY="127.0.0.1$DISPLAY" "$claimer" Remote "$claimed" "$host"
  qb_check "the TCP window claims the sleeper's pid" \
    bash -c "timeout 5 xprop -id $REMOTE_WIN _NET_WM_PID | grep -q '= $claimed\$'"
  qb_start_settled "$LOCAL_WIN"
  lists 2 "the local window and Quillbar, not the TCP client's claim"
  qb_check "the claimed process still runs" qb_running "$claimed"
else
  xres
  qb_check "the server has no X-Resource" test $? -eq 1 || qb_finish
  sleeper
  here_pid=$SLEEPER
  sleeper
  elsewhere_pid=$SLEEPER
  qb_start_x HERE Here "$claimer" Here "$here_pid" "$host"
  qb_start_x ELSEWHERE Elsewhere "$claimer" Elsewhere "$elsewhere_pid" elsewhere.invalid
  qb_start_x INIT Init "$claimer" Init 1 "$host"
  if ((EUID == 0)) && command -v setpriv >/dev/null; then
    setpriv --reuid=nobody --regid=nogroup --clear-groups sleep 600 </dev/null >/dev/null 2>&1 &
    other_pid=$!
    disown "$other_pid"
    qb_session_track "$other_pid"
    qb_start_x OTHER Other "$claimer" Other "$other_pid" "$host"
  else
    qb_note "not root: no process of another user to claim; that case is left out"
  fi
  qb_start_settled "$HERE_WIN"
  lists 2 "the window from this machine and Quillbar; not pid 1, another machine or another user"
fi

qb_check "SIGTERM ends Quillbar with status 0" qb_stop
qb_finish
