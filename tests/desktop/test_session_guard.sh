#!/usr/bin/env bash
# shellcheck disable=SC2317 # the little functions run through qb_check and qb_wait
# A test killed from outside leaves nothing of its session behind: a test
# shell starts a whole session (X server, bus, window manager and what the bus
# started for it, tray, Quillbar, an X program) and is killed with SIGKILL,
# alone (a killed run) or with every process it started (a ctest timeout);
# then every process that ran in that session is gone, and so are the
# session's and the test's folders.
#
#   test_session_guard.sh <path to Quillbar>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=SCRIPTDIR/lib.sh
source "$here/lib.sh"

qb_begin desktop_session_guard "${1:-}"

# The test shell to be killed: it says where its session is, then waits.
cat >"$QB_WORK/victim.sh" <<'VICTIM'
source "$1/lib.sh"
qb_begin desktop_session_guard_victim "$2"
qb_bundle "$QB_DEFAULT_PREF"
qb_session --tray
qb_start
qb_wait_window StartWin 30 >/dev/null || qb_abort "no splash at start-up"
qb_start_x XLOGO XLogo xlogo -geometry 120x120+20+460
printf '%s\n' "$QB_SESSION_DIR" "$QB_WORK" "$QB_SESSION_XVFB_PID" "$QB_PID" >"$3.tmp"
mv "$3.tmp" "$3"
while :; do sleep 1; done
VICTIM
names() { local p; for p in "$@"; do tr '\0' ' ' <"/proc/$p/cmdline"; echo; done 2>/dev/null; }

# The processes started from PID, its children's children and so on.
tree() {
  local child
  for child in $(ps -o pid= --ppid "$1"); do
    echo "$child"
    tree "$child"
  done
}

# kill_and_check HOW: starts the test shell, kills it (HOW: "shell" alone, or
# the shell and its whole "tree" at once, as a ctest timeout does), and checks
# that its session is gone.
kill_and_check() {
  local how=$1 where=$QB_WORK/where session work xvfb program victim pid start
  rm -f "$where"
  bash "$QB_WORK/victim.sh" "$here" "$QB_SOURCE_EXE" "$where" >"$QB_WORK/victim.log" 2>&1 </dev/null &
  victim=$!
  if ! qb_wait 60 test -s "$where"; then
    kill -KILL "$victim"
    cat "$QB_WORK/victim.log"
    qb_abort "the test shell's session did not come up"
  fi
  { read -r session; read -r work; read -r xvfb; read -r program; } <"$where"

  # The session's processes: all that carry its folder in their environment
  # (what the bus and the window manager started among them), and the X server.
  session_pids() {
    grep -lsF "$session" /proc/[0-9]*/environ | cut -d/ -f3
    echo "$xvfb"
  }
  declare -A started=()
  for pid in $(session_pids); do
    start=$(_qb_start_time "$pid") && started[$pid]=$start
  done
  qb_note "the session's processes: $(names "${!started[@]}" | cut -c1-40 | sort | tr '\n' ';')"
  qb_check "$how: the session's processes are known: Quillbar's among them" \
    test -n "${started[$program]:-}"
  [[ $QB_WM == xfwm4 ]] &&
    qb_check "$how: ... and xfconfd, which the bus started for xfwm4" \
      grep -q xfconfd <(names "${!started[@]}")

  if [[ $how == tree ]]; then
    # shellcheck disable=SC2046 # pids, one a word
    kill -KILL "$victim" $(tree "$victim")
  else
    kill -KILL "$victim"
  fi
  wait "$victim" 2>/dev/null
  # Still there: a process of the session, by pid and start time.
  left() {
    local pid
    for pid in "${!started[@]}" $(session_pids); do
      if [[ -n ${started[$pid]:-} && $(_qb_start_time "$pid") != "${started[$pid]}" ]]; then continue; fi
      qb_running "$pid" && echo "$pid"
    done | sort -u
  }
  nothing_left() { [[ -z $(left) ]]; }
  if ! qb_check "$how killed: nothing of its session runs" qb_wait 20 nothing_left; then
    # shellcheck disable=SC2046 # pids, one a word
    qb_note "still running: $(names $(left) | tr '\n' ';')"
  fi
  qb_check "$how killed: its session folder is gone" qb_wait 5 test ! -e "$session"
  qb_check "$how killed: its work folder is gone" qb_wait 5 test ! -e "$work"
}

kill_and_check shell
kill_and_check tree
qb_finish
