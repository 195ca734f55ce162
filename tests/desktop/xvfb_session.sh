# shellcheck shell=bash
# A private X session for desktop tests and scripts/run.sh. Source it, then:
#
#   qb_session_start [--compositor] [--tray]   Xvfb (1280x800x24) on a free display,
#                                              a private D-Bus session bus, a window
#                                              manager ($QB_WM: openbox, the default,
#                                              xfwm4, fluxbox, icewm or none, each in its
#                                              stock configuration), and optionally a
#                                              compositor (xcompmgr; xfwm4's own under
#                                              xfwm4) and trayer; exports DISPLAY once
#                                              each is ready
#   qb_session_start_wm WM                     starts that window manager in a running
#                                              session (after another went, or none ran)
#   qb_session_track PID                       stop PID with the session too
#   QB_SESSION_XVFB_PID, QB_SESSION_WM_PID      the server's and the window manager's
#                                              processes ("" for none), for tests that
#                                              take them away
#   qb_session_screenshot NAME                 $ARTEFACT_DIR/NAME.png; prints the path
#   qb_session_stop                            stops everything started, newest first
#
# QB_SESSION_SERVER_ARGS adds arguments to Xvfb's (e.g. "-listen tcp").
#
# qb_session_start installs EXIT/INT/TERM/HUP traps that call qb_session_stop, so
# nothing outlives the shell that sourced this. A caller with its own cleanup
# calls qb_session_stop from it. Every wait is bounded; a start that fails stops
# what it had started and returns non-zero with the reason on stderr.

_qb_session_repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
: "${ARTEFACT_DIR:=${BUILD_DIR:-$_qb_session_repo/build}/test-artefacts}"
: "${QB_SESSION_GEOMETRY:=1280x800x24}"
: "${QB_SESSION_TIMEOUT:=20}"    # seconds allowed for each piece to come up
: "${QB_WM:=openbox}"

QB_SESSION_PIDS=()
QB_SESSION_DIR=
QB_SESSION_DISPLAY=
QB_SESSION_XVFB_PID=
QB_SESSION_WM_PID=

# Runs its arguments, same pid, in a process group of its own (perl-base is
# always there; setsid forks when the caller has job control).
# shellcheck disable=SC2016 # perl's own variables
_qb_own_group='setpgrp(0, 0); exec { $ARGV[0] } @ARGV or die "cannot run $ARGV[0]: $!\n"'

_qb_log() { echo "xvfb_session: $*" >&2; }

# _qb_wait_until SECONDS COMMAND...: polls COMMAND every 0.1 s until it succeeds.
_qb_wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

_qb_alive() { kill -0 "$1" 2>/dev/null; }
_qb_gone() { ! kill -0 "$1" 2>/dev/null; }

_qb_display_ready() { timeout 5 xdpyinfo >/dev/null 2>&1; }

_qb_wm_ready() {
  timeout 5 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# The root names a check window that names itself: one that went away leaves
# the root's name behind.
_qb_wm_running() {
  local check
  check=$(timeout 5 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # //p')
  [[ -n $check ]] &&
    timeout 5 xprop -id "$check" _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id # $check\$"
}

# xcompmgr and trayer each map a window named after themselves once they own
# their selections.
_qb_named_window() {
  timeout 5 xwininfo -root -children 2>/dev/null | grep -qF "\"$1\""
}

_qb_start_piece() { # NAME READY-CHECK... -- COMMAND...
  local name=$1
  shift
  local check=()
  while [[ $1 != -- ]]; do check+=("$1"); shift; done
  shift
  perl -e "$_qb_own_group" "$@" >"$QB_SESSION_DIR/$name.log" 2>&1 </dev/null &
  local pid=$!
  QB_SESSION_PIDS+=("$pid")
  if ! _qb_wait_until "$QB_SESSION_TIMEOUT" _qb_piece_ready "$pid" "${check[@]}"; then
    _qb_log "$name did not come up within ${QB_SESSION_TIMEOUT}s; its log:"
    sed 's/^/  /' "$QB_SESSION_DIR/$name.log" >&2 || true
    return 1
  fi
}

_qb_piece_ready() { # PID CHECK...: a piece that died is never ready
  local pid=$1
  shift
  _qb_alive "$pid" || return 1
  "$@"
}

qb_session_track() { QB_SESSION_PIDS+=("$1"); }

qb_session_start() {
  local compositor=0 tray=0 arg
  for arg in "$@"; do
    case $arg in
      --compositor) compositor=1 ;;
      --tray) tray=1 ;;
      *) _qb_log "unknown option $arg"; return 2 ;;
    esac
  done
  if [[ -n $QB_SESSION_DIR ]]; then
    _qb_log "a session is already running on $QB_SESSION_DISPLAY"
    return 1
  fi

  trap 'qb_session_stop' EXIT
  trap 'qb_session_stop; exit 130' INT
  trap 'qb_session_stop; exit 143' TERM
  trap 'qb_session_stop; exit 129' HUP

  QB_SESSION_DIR=$(mktemp -d "${TMPDIR:-/tmp}/qb-session.XXXXXX")
  mkdir -m 700 "$QB_SESSION_DIR/runtime"

  # Xvfb picks a free display itself and writes its number once it accepts clients.
  # It and the other pieces get a process group of their own, so a Ctrl-C in the
  # terminal reaches only the caller, whose trap stops clients before the server.
  local numfile=$QB_SESSION_DIR/display
  : >"$numfile"
  local server_args=()
  read -ra server_args <<<"${QB_SESSION_SERVER_ARGS:-}"
  perl -e "$_qb_own_group" Xvfb -displayfd 3 -screen 0 "$QB_SESSION_GEOMETRY" -nolisten tcp -noreset \
    "${server_args[@]}" 3>"$numfile" >"$QB_SESSION_DIR/Xvfb.log" 2>&1 </dev/null &
  QB_SESSION_PIDS+=("$!")
  QB_SESSION_XVFB_PID=$!
  if ! _qb_wait_until "$QB_SESSION_TIMEOUT" _qb_piece_ready "$!" test -s "$numfile"; then
    _qb_log "Xvfb did not start; its log:"
    sed 's/^/  /' "$QB_SESSION_DIR/Xvfb.log" >&2 || true
    qb_session_stop
    return 1
  fi
  QB_SESSION_DISPLAY=:$(head -n1 "$numfile")
  export DISPLAY=$QB_SESSION_DISPLAY
  if ! _qb_wait_until "$QB_SESSION_TIMEOUT" _qb_display_ready; then
    _qb_log "display $DISPLAY does not answer"
    qb_session_stop
    return 1
  fi

  # Keep the session to itself: no desktop of the caller's leaks in.
  unset WAYLAND_DISPLAY SESSION_MANAGER
  export XDG_RUNTIME_DIR=$QB_SESSION_DIR/runtime
  export QT_QPA_PLATFORM=xcb

  # A private session bus, so nothing auto-launches a stray one on our display.
  # What it starts on demand (xfwm4's settings daemon, xfconfd) keeps its
  # settings in the session's home, not the caller's.
  mkdir -p "$QB_SESSION_DIR/home"
  local bus
  if bus=$(timeout 10 env HOME="$QB_SESSION_DIR/home" XDG_CONFIG_HOME="$QB_SESSION_DIR/home/.config" \
      dbus-daemon --session --fork --nopidfile \
      --address="unix:path=$QB_SESSION_DIR/bus" --print-address=1 --print-pid=1 2>/dev/null); then
    export DBUS_SESSION_BUS_ADDRESS=${bus%%$'\n'*}
    QB_SESSION_PIDS+=("${bus##*$'\n'}")
  else
    _qb_log "no D-Bus session bus (dbus-daemon failed); going on without one"
    export DBUS_SESSION_BUS_ADDRESS=disabled:
  fi

  if [[ $QB_WM != none ]]; then
    qb_session_start_wm "$QB_WM" || { qb_session_stop; return 1; }
  fi
  if ((compositor)) && [[ $QB_WM != xfwm4 ]]; then
    _qb_start_piece xcompmgr _qb_named_window xcompmgr -- xcompmgr || { qb_session_stop; return 1; }
  fi
  if ((tray)); then
    _qb_start_piece trayer _qb_named_window trayer -- \
      trayer --edge top --align right --widthtype request --height 24 \
        --SetDockType true --SetPartialStrut true --expand true \
      || { qb_session_stop; return 1; }
  fi
  _qb_log "session up on $DISPLAY (logs in $QB_SESSION_DIR)"
}

# Each window manager with a private home, so its stock configuration is what runs.
qb_session_start_wm() {
  case $1 in
    openbox) _qb_start_piece openbox _qb_wm_running -- openbox --sm-disable ;;
    # Its stock configuration composites: the compositor is its own, not xcompmgr.
    xfwm4) _qb_start_piece xfwm4 _qb_wm_running -- env HOME="$QB_SESSION_DIR/home" \
      XDG_CONFIG_HOME="$QB_SESSION_DIR/home/.config" xfwm4 --compositor=on ;;
    fluxbox) _qb_start_piece fluxbox _qb_wm_running -- env HOME="$QB_SESSION_DIR/home" fluxbox ;;
    icewm) _qb_start_piece icewm _qb_wm_running -- env HOME="$QB_SESSION_DIR/home" icewm ;;
    *) _qb_log "unknown window manager $1"; return 1 ;;
  esac || return 1
  QB_SESSION_WM_PID=${QB_SESSION_PIDS[-1]}
}

qb_session_screenshot() {
  local name=${1:?qb_session_screenshot NAME}
  mkdir -p "$ARTEFACT_DIR"
  local out=$ARTEFACT_DIR/$name.png
  # shellcheck disable=SC2016 # $1 is expanded by the inner shell
  if timeout 15 import -display "$DISPLAY" -window root "$out" 2>/dev/null \
      || timeout 15 bash -c 'xwd -root -silent | convert xwd:- png:"$1"' _ "$out" 2>/dev/null; then
    echo "$out"
  else
    _qb_log "screenshot $out failed"
    return 1
  fi
}

qb_session_stop() {
  local i pid
  # Politely and newest first, so clients leave before their X server does;
  # each gets 2 s, then whatever is left goes by force.
  for ((i = ${#QB_SESSION_PIDS[@]} - 1; i >= 0; i--)); do
    pid=${QB_SESSION_PIDS[i]}
    kill -TERM "$pid" 2>/dev/null || continue
    _qb_wait_until 2 _qb_gone "$pid" || true
  done
  for pid in "${QB_SESSION_PIDS[@]}"; do
    kill -KILL "$pid" 2>/dev/null || true
  done
  # Reap our own children quietly; the bus was forked off and is not one of them.
  wait "${QB_SESSION_PIDS[@]}" 2>/dev/null || true
  QB_SESSION_PIDS=()
  if [[ -n $QB_SESSION_DIR ]]; then
    rm -rf "$QB_SESSION_DIR"
  fi
  QB_SESSION_DIR=
  QB_SESSION_DISPLAY=
  # shellcheck disable=SC2034 # for the tests
  QB_SESSION_XVFB_PID='' QB_SESSION_WM_PID=''
  trap - EXIT INT TERM HUP
}
