#!/usr/bin/env bash
# shellcheck disable=SC2317 # the little functions run through qb_check and qb_wait
# End to end, what the program's surroundings take away from it:
# - the X server dies while the program is idle, shows its palette, its
#   contextual menu or a message box: each time it ends with status 1 and one
#   line saying why, never a crash;
# - the window manager dies: "Hide Application" unmaps the application's window
#   and a click on its icon maps it again, as with no window manager; the
#   click's sound player, which finds no audio device, prints nothing through
#   the program.
#
#   test_lost.sh <path to Quillbar.app/Contents/MacOS/Quillbar>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=SCRIPTDIR/lib.sh
source "$here/lib.sh"

qb_begin desktop_lost "${1:-}"
LOST="Quillbar: the connection to the display was lost; quitting."
HIDE=2   # the contextual menu's "Hide Application", as steps down

# A session with xlogo, and the program started from a fresh bundle and settled.
settled_session() {
  qb_bundle "$QB_DEFAULT_PREF"
  qb_session "$@"
  qb_start_x XLOGO XLogo xlogo -geometry 120x120+20+460
  qb_start_settled "$XLOGO_WIN"
}

end_session() {
  qb_session_stop
  _qb_traps   # qb_session_stop took the work folder's cleanup away too
}

# Kills the X server under the program, which must end with status 1 and the line.
lose_display() { # STATE
  local out
  disown "$QB_SESSION_XVFB_PID"   # no job notice
  kill -KILL "$QB_SESSION_XVFB_PID"
  qb_ended 10
  out=$(qb_output)
  qb_check "the X server dies, $1: Quillbar ends with status 1 ($QB_STATUS)" test "$QB_STATUS" = 1
  qb_check "... saying so in one line: '${out//$'\n'/|}'" test "$out" = "$LOST"
  end_session
}

# --- the display goes ------------------------------------------------------------
settled_session --tray
lose_display "Quillbar idle"

settled_session --tray
qb_palette_from_tray || qb_abort "the tray icon shows no palette"
lose_display "the palette open"

settled_session --tray
qb_palette_from_tray || qb_abort "the tray icon shows no palette"
qb_hover_icon 0 || qb_abort "no name tip over the first icon"
xdo click 3 >/dev/null
qb_wait 5 qb_menu >/dev/null || qb_abort "no contextual menu on the first icon"
lose_display "a contextual menu open"

# Without a tray the status item cannot be placed: a message box says so.
# fluxbox and icewm hold a tray of their own, so there it cannot be shown.
if [[ $QB_WM == openbox || $QB_WM == none ]]; then
  qb_bundle "$QB_DEFAULT_PREF"
  qb_session
  qb_start
  qb_wait_window_of_type DIALOG 30 >/dev/null || qb_abort "no message box without a tray"
  lose_display "a message box open"
else
  qb_note "$QB_WM has a tray of its own: no message box to lose the display under"
fi

# --- the window manager goes --------------------------------------------------------
if [[ $QB_WM == none ]]; then
  qb_note "QB_WM=none: no window manager to take away"
  qb_finish
fi
# A player that finds no audio device and says so, as aplay does; it leaves a mark.
mkdir -p "$QB_WORK/bin"
cat >"$QB_WORK/bin/aplay" <<PLAYER
#!/bin/sh
echo "ALSA lib confmisc.c:855:(parse_card) cannot find card '0'" >&2
echo "aplay: main:831: audio open error: No such file or directory" >&2
: >"$QB_WORK/player-ran"
exit 1
PLAYER
chmod +x "$QB_WORK/bin/aplay"
PATH=$QB_WORK/bin:$PATH settled_session --tray
disown "$QB_SESSION_WM_PID"
kill -KILL "$QB_SESSION_WM_PID"
qb_wait 10 qb_not qb_running "$QB_SESSION_WM_PID" || qb_abort "the window manager does not die"
qb_check "the window manager's check window is still named on the root" \
  qb_wait 2 _qb_wm_ready
mapped() { timeout 5 xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
unmapped() { timeout 5 xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsUnMapped'; }
qb_check "xlogo is on screen" qb_wait 5 mapped "$XLOGO_WIN"
if [[ $QB_WM != openbox ]]; then
  # The tray went with the window manager: a tray of its own takes the icon back.
  _qb_start_piece trayer _qb_named_window trayer -- trayer --edge top --align right \
    || qb_abort "no tray after the window manager"
  qb_wait 10 qb_tray_icon >/dev/null || qb_abort "the icon does not come back to a new tray"
fi

qb_palette_from_tray || qb_abort "the tray icon shows no palette"
qb_icon_menu 0 $HIDE || qb_abort "no contextual menu on xlogo's icon"
qb_check "Hide Application: xlogo's window is unmapped" qb_wait 5 unmapped "$XLOGO_WIN"
qb_palette_from_tray || qb_abort "the tray icon shows no palette"
qb_icon_centre 0
qb_click "$IX" "$IY"
qb_check "a click on xlogo's icon maps its window again" qb_wait 5 mapped "$XLOGO_WIN"
qb_check "the click played the sound" qb_wait 5 test -e "$QB_WORK/player-ran"
out=$(qb_output)
qb_check "... and the player's complaints stay out of the program's output: '${out//$'\n'/|}'" \
  test -z "$out"
qb_check "SIGTERM ends Quillbar with status 0" qb_stop
qb_finish
