#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quillbar.
#
#   ./scripts/run.sh            on $DISPLAY when it answers; otherwise on a private
#                               virtual display (Xvfb, openbox, xcompmgr, trayer),
#                               with a screenshot in ./quillbar-screenshot.png;
#                               Ctrl-C stops it all
#   ./scripts/run.sh --detach   the same, but leave Quillbar (and the virtual
#                               display) running in the background
#   ./scripts/run.sh --stop     stop what --detach left running
#
# BUILD_DIR overrides ./build; QB_SCREENSHOT overrides the screenshot's path.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$repo/build}
# What --detach left running: each process with its start time, so that a
# stale record (a reboot, a session that crashed) signals nothing that now
# has one of its pids.
pidfile=$build_dir/run-session.pids
screenshot=${QB_SCREENSHOT:-$PWD/quillbar-screenshot.png}
# shellcheck source=SCRIPTDIR/../tests/desktop/xvfb_session.sh
source "$repo/tests/desktop/xvfb_session.sh"

stop_detached() {
  [[ -s $pidfile ]] || { echo "run.sh: nothing to stop"; return 0; }
  if perl "$repo/tests/desktop/session_guard.pl" stop "$pidfile"; then
    echo "run.sh: stopped"
  else
    echo "run.sh: nothing it started was still running"
  fi
  rm -f "$pidfile"
}

detach=0
case ${1:-} in
  --stop) stop_detached; exit 0 ;;
  --detach) detach=1 ;;
  "") ;;
  *) echo "usage: $0 [--detach | --stop]" >&2; exit 2 ;;
esac

BUILD_DIR=$build_dir "$repo/scripts/build.sh"
exe=$build_dir/Quillbar.app/Contents/MacOS/Quillbar
[[ -x $exe ]] || { echo "run.sh: $exe was not built" >&2; exit 1; }

log=$build_dir/quillbar-run.log
if ((detach)) && [[ -s $pidfile ]]; then stop_detached; fi   # one detached session at a time

if [[ -n ${DISPLAY:-} ]] && timeout 5 xdpyinfo >/dev/null 2>&1; then
  echo "run.sh: starting Quillbar on $DISPLAY"
  ((detach)) || exec "$exe"
  # In a session of its own, away from this terminal.
  # shellcheck disable=SC2016 # perl's own variables
  perl -e 'use POSIX; POSIX::setsid(); exec { $ARGV[0] } @ARGV or die "cannot run $ARGV[0]: $!\n"' \
    "$exe" >"$log" 2>&1 </dev/null &
  pid=$!
  qb_record_new "$pidfile"
  qb_record_pid "$pidfile" "$pid"
  cat <<EOF
Quillbar is running (pid $pid) on $DISPLAY.
Output:     $log
Stop:       ./scripts/run.sh --stop
EOF
  exit 0
fi

echo "run.sh: no usable display; starting a virtual one"
qb_session_start --compositor --tray

if ((detach)); then
  "$exe" >"$log" 2>&1 </dev/null &
else
  "$exe" </dev/null &
fi
pid=$!
qb_session_track "$pid"

# Give it time to map its first window and fade it in.
deadline=$((SECONDS + 20))
while ((SECONDS < deadline)); do
  kill -0 "$pid" 2>/dev/null || break
  win=$(timeout 5 xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true)
  [[ -n $win ]] && break
  sleep 0.2
done
if ! kill -0 "$pid" 2>/dev/null; then
  status=0
  wait "$pid" || status=$?
  echo "run.sh: Quillbar exited at start (status $status)" >&2
  exit 1
fi
[[ -n ${win:-} ]] || echo "run.sh: Quillbar has mapped no window after 20 s"
sleep 3

mkdir -p "$(dirname "$screenshot")"
ARTEFACT_DIR=$(cd "$(dirname "$screenshot")" && pwd) \
  qb_session_screenshot "$(basename "$screenshot" .png)" >/dev/null
shot=$(cd "$(dirname "$screenshot")" && pwd)/$(basename "$screenshot" .png).png

cat <<EOF

Quillbar is running (pid $pid) on the virtual display $DISPLAY (1280x800).
Screenshot: $shot  (open it in any image viewer)
Another:    DISPLAY=$DISPLAY import -window root another.png
EOF

if ((detach)); then
  cp "$QB_SESSION_RECORD" "$pidfile"
  qb_session_release
  cat <<EOF
Output:     $log
Stop:       ./scripts/run.sh --stop
EOF
  exit 0
fi

echo "Stop:       Ctrl-C here (or kill $pid); the virtual display goes with it."
status=0
wait "$pid" || status=$?
echo "run.sh: Quillbar exited (status $status)"
exit "$status"
