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
#   qb_session_track_work DIR                  remove DIR too if the caller dies
#                                              without stopping the session
#   QB_SESSION_XVFB_PID, QB_SESSION_WM_PID      the server's and the window manager's
#                                              processes ("" for none), for tests that
#                                              take them away
#   qb_session_screenshot NAME                 $ARTEFACT_DIR/NAME.png; prints the path
#   qb_session_stop                            stops everything started, newest first
#   qb_session_release                         leaves the session running past the
#                                              caller; QB_SESSION_RECORD stops it
#                                              (session_guard.pl stop RECORD)
#   qb_record_new FILE, qb_record_pid FILE PID  a record of processes, each with its
#                                              start time, for session_guard.pl
#
# QB_SESSION_SERVER_ARGS adds arguments to the X server's (e.g. "-listen tcp").
# QB_SESSION_SERVER picks the server: xvfb (the default), or xorg-dual: Xorg with
# the dummy video driver and two RandR monitors, a 1024x768 one at the desktop's
# origin and the primary one ($QB_SESSION_GEOMETRY's size) to its right, 100
# pixels lower. Xorg runs as nobody when the caller is root, so it takes no
# virtual terminal. The tray stands on the primary monitor.
#
# qb_session_start installs EXIT/INT/TERM/HUP traps that call qb_session_stop, so
# nothing outlives the shell that sourced this. A caller with its own cleanup
# calls qb_session_stop from it. A shell killed outright runs no trap: a guard
# (session_guard.pl) that sees the shell go stops the session then, each piece
# with its process group (what a piece started goes with it), and removes its
# folders. Every process is recorded with its start time, so a pid that names
# another process by then is left alone. Every wait is bounded; a start that
# fails stops what it had started and returns non-zero with the reason on stderr.

_qb_session_repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
: "${ARTEFACT_DIR:=${BUILD_DIR:-$_qb_session_repo/build}/test-artefacts}"
: "${QB_SESSION_GEOMETRY:=1280x800x24}"
: "${QB_SESSION_TIMEOUT:=20}"    # seconds allowed for each piece to come up
: "${QB_WM:=openbox}"

_qb_session_guard=$_qb_session_repo/tests/desktop/session_guard.pl
QB_SESSION_PIDS=()
QB_SESSION_DIR=
QB_SESSION_RECORD=
QB_SESSION_GUARD_PID=
QB_SESSION_GUARD_START=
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
  qb_session_track "$pid"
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

# The process's start time (/proc/PID/stat field 22), which a reused pid does not share.
_qb_start_time() {
  local stat fields
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  read -ra fields <<<"${stat##*) }"
  echo "${fields[19]}"
}

# qb_record_new FILE / qb_record_pid FILE PID: a record session_guard.pl stops.
qb_record_new() { echo "boot $(cat /proc/sys/kernel/random/boot_id)" >"$1"; }
qb_record_pid() {
  local start
  start=$(_qb_start_time "$2") && echo "pid $2 $start" >>"$1"
  return 0
}

qb_session_track() {
  QB_SESSION_PIDS+=("$1")
  qb_record_pid "$QB_SESSION_RECORD" "$1"
}

qb_session_track_work() { echo "work $1" >>"$QB_SESSION_RECORD"; }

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
  QB_SESSION_RECORD=$QB_SESSION_DIR/record
  qb_record_new "$QB_SESSION_RECORD"
  echo "dir $QB_SESSION_DIR" >>"$QB_SESSION_RECORD"
  # The guard watches this shell (a subshell's session goes with the subshell);
  # $BASHPID is read out here, for inside $(...) it names the substitution's.
  local shell=$BASHPID
  QB_SESSION_GUARD_PID=$(perl "$_qb_session_guard" watch "$QB_SESSION_RECORD" "$shell" \
    </dev/null 2>/dev/null)
  QB_SESSION_GUARD_START=$(_qb_start_time "$QB_SESSION_GUARD_PID") || QB_SESSION_GUARD_PID=

  # The server picks a free display itself and writes its number once it accepts
  # clients. It and the other pieces get a process group of their own, so a Ctrl-C
  # in the terminal reaches only the caller, whose trap stops clients before the server.
  local numfile=$QB_SESSION_DIR/display server_log server=()
  : >"$numfile"
  local server_args=()
  read -ra server_args <<<"${QB_SESSION_SERVER_ARGS:-}"
  case ${QB_SESSION_SERVER:-xvfb} in
    xvfb)
      server_log=$QB_SESSION_DIR/Xvfb.log
      server=(Xvfb -screen 0 "$QB_SESSION_GEOMETRY") ;;
    xorg-dual)
      server_log=$QB_SESSION_DIR/Xorg.err   # its full log: xorg/Xorg.log
      _qb_xorg_dummy server || { qb_session_stop; return 1; } ;;
    *) _qb_log "unknown server QB_SESSION_SERVER=$QB_SESSION_SERVER"; qb_session_stop; return 1 ;;
  esac
  perl -e "$_qb_own_group" "${server[@]}" -displayfd 3 -nolisten tcp -noreset \
    "${server_args[@]}" 3>"$numfile" >"$server_log" 2>&1 </dev/null &
  qb_session_track "$!"
  QB_SESSION_XVFB_PID=$!
  if ! _qb_wait_until "$QB_SESSION_TIMEOUT" _qb_piece_ready "$!" test -s "$numfile"; then
    _qb_log "the X server did not start; its log:"
    sed 's/^/  /' "$server_log" >&2 || true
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
  if [[ ${QB_SESSION_SERVER:-xvfb} == xorg-dual ]] && ! _qb_dual_monitors; then
    _qb_log "xrandr could not set up the two monitors"
    qb_session_stop
    return 1
  fi

  # Keep the session to itself: no desktop of the caller's leaks in.
  unset WAYLAND_DISPLAY SESSION_MANAGER
  export XDG_RUNTIME_DIR=$QB_SESSION_DIR/runtime
  export QT_QPA_PLATFORM=xcb

  # A private session bus, so nothing auto-launches a stray one on our display.
  # Not forked off: a child in a group of its own, so the services it starts
  # (xfconfd under xfwm4) stay in its group and go with it. What it starts keeps
  # its settings in the session's home, not the caller's.
  mkdir -p "$QB_SESSION_DIR/home"
  if _qb_start_piece dbus-daemon test -S "$QB_SESSION_DIR/bus" -- \
      env HOME="$QB_SESSION_DIR/home" XDG_CONFIG_HOME="$QB_SESSION_DIR/home/.config" \
      dbus-daemon --session --nofork --nopidfile --address="unix:path=$QB_SESSION_DIR/bus"; then
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$QB_SESSION_DIR/bus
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
        --SetDockType true --SetPartialStrut true --expand true --monitor primary \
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

# _qb_xorg_dummy ARRAY: puts in ARRAY the command that starts Xorg on the dummy
# driver with a configuration of its own (no input devices, no system snippets),
# its log in the session.
_qb_xorg_dummy() {
  local -n _cmd=$1
  local xorg dir=$QB_SESSION_DIR/xorg
  xorg=/usr/lib/xorg/Xorg
  [[ -x $xorg ]] || xorg=$(command -v Xorg) || { _qb_log "no Xorg installed"; return 1; }
  mkdir -p "$dir/conf.d"
  cat >"$dir/xorg.conf" <<'CONF'
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 262144
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0 - 1000.0
  VertRefresh 5.0 - 200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 4096 2048
  EndSubSection
EndSection
CONF
  _cmd=("$xorg" -config "$dir/xorg.conf" -configdir "$dir/conf.d" -logfile "$dir/Xorg.log")
  if ((EUID == 0)); then
    # Run as root, Xorg would take over a virtual terminal.
    chmod 711 "$QB_SESSION_DIR"
    chown -R nobody "$dir"
    _cmd=(setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups "${_cmd[@]}")
  fi
}

# _qb_mode OUTPUT W H: a mode of that size (made up for the dummy) on OUTPUT; prints its name.
_qb_mode() {
  local name=qb-$2x$3
  if ! timeout 5 xrandr | grep -q "^ *$name "; then
    # Timings the dummy accepts: a little blanking, 60 Hz.
    # shellcheck disable=SC2046 # the numbers split into words
    timeout 5 xrandr --newmode "$name" $(awk -v w="$2" -v h="$3" 'BEGIN {
      ht = w + 160; vt = h + 30
      printf "%.2f %d %d %d %d %d %d %d %d", ht * vt * 60 / 1e6, w, w + 48, w + 80, ht, h, h + 3, h + 9, vt
    }') 2>/dev/null || return 1
  fi
  timeout 5 xrandr --addmode "$1" "$name" 2>/dev/null
  echo "$name"
}

# The dummy's first two outputs as two monitors side by side (see QB_SESSION_SERVER).
_qb_dual_monitors() {
  local size=${QB_SESSION_GEOMETRY%x*} other primary
  other=$(_qb_mode DUMMY0 1024 768) && primary=$(_qb_mode DUMMY1 "${size%x*}" "${size#*x}") &&
    timeout 5 xrandr --output DUMMY0 --mode "$other" --pos 0x0 \
      --output DUMMY1 --mode "$primary" --pos 1024x100 --primary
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

# The guard stands down: nothing stops the session when this shell ends.
_qb_guard_off() {
  [[ -n $QB_SESSION_GUARD_PID ]] || return 0
  # Not a child of ours: known by its start time too.
  if [[ $(_qb_start_time "$QB_SESSION_GUARD_PID") == "$QB_SESSION_GUARD_START" ]]; then
    kill -TERM "$QB_SESSION_GUARD_PID" 2>/dev/null || true
  fi
  QB_SESSION_GUARD_PID=
  QB_SESSION_GUARD_START=
}

qb_session_release() {
  _qb_guard_off
  trap - EXIT INT TERM HUP
}

# The guard stays on until the end: a shell killed during its stop (a
# timeout's SIGTERM, then SIGKILL) leaves the rest to the guard.
qb_session_stop() {
  if [[ -n $QB_SESSION_RECORD && -e $QB_SESSION_RECORD ]]; then
    perl "$_qb_session_guard" stop "$QB_SESSION_RECORD" || true
  fi
  # Reap our own children quietly.
  wait "${QB_SESSION_PIDS[@]}" 2>/dev/null || true
  QB_SESSION_PIDS=()
  if [[ -n $QB_SESSION_DIR ]]; then
    rm -rf "$QB_SESSION_DIR"
  fi
  _qb_guard_off
  QB_SESSION_DIR=
  QB_SESSION_RECORD=
  QB_SESSION_DISPLAY=
  # shellcheck disable=SC2034 # for the tests
  QB_SESSION_XVFB_PID='' QB_SESSION_WM_PID=''
  trap - EXIT INT TERM HUP
}
