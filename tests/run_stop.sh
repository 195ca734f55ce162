#!/usr/bin/env bash
# scripts/run.sh --stop signals only what its record still names: a process
# recorded with its start time under this boot. A stale record (another
# boot's, a start time that differs, the older record without start times)
# signals nothing, whatever now has its pids; a true one stops the process
# with its process group.
# Usage: run_stop.sh SOURCE_DIR
set -uo pipefail

src=${1:?usage: run_stop.sh SOURCE_DIR}
# shellcheck source=SCRIPTDIR/desktop/xvfb_session.sh
source "$src/tests/desktop/xvfb_session.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/qb-run-stop.XXXXXX")
children=()
trap 'kill -KILL "${children[@]}" 2>/dev/null; rm -rf "$work"' EXIT
failures=0

# A process in a group of its own, with a child in that group: PID, CHILD.
bystander() {
  # shellcheck disable=SC2016 # the inner shell's variables
  perl -e "$_qb_own_group" sh -c 'sleep 300 & echo $! >"$0"; wait' "$work/child" </dev/null &
  PID=$!
  children+=("$PID")
  _qb_wait_until 10 test -s "$work/child"
  CHILD=$(cat "$work/child")
  rm -f "$work/child"
}

live() { [[ $(_qb_start_time "$1") ]] && [[ $(sed 's/.*) //' "/proc/$1/stat" | cut -d' ' -f1) != Z ]]; }

boot=$(cat /proc/sys/kernel/random/boot_id)
check() { # WHAT RECORD-LINES EXPECTED(runs|stopped)
  bystander
  local start
  start=$(_qb_start_time "$PID")
  local record=${2//@PID@/$PID}
  record=${record//@START@/$start}
  record=${record//@OTHER@/$((start + 1))}
  record=${record//@BOOT@/$boot}
  mkdir -p "$work/build"
  printf '%b\n' "$record" >"$work/build/run-session.pids"
  local said
  said=$(BUILD_DIR=$work/build "$src/scripts/run.sh" --stop 2>&1)
  # run.sh returns once what it stops is gone.
  local now=stopped
  if live "$PID" && live "$CHILD"; then now=runs; elif live "$PID" || live "$CHILD"; then now=half; fi
  if [[ $now == "$3" && ! -e $work/build/run-session.pids ]]; then
    echo "PASS: $1: $now ($said)"
  else
    echo "FAIL: $1: the process $now, expected it $3; run.sh said: $said"
    failures=$((failures + 1))
  fi
  kill -KILL "$PID" "$CHILD" 2>/dev/null
  wait "$PID" 2>/dev/null
}

check "a pid now started at another time" 'boot @BOOT@\npid @PID@ @OTHER@' runs
check "a record of another boot" 'boot not-this-one\npid @PID@ @START@' runs
check "the older record, pids without start times" '/tmp/qb-session.old\n@PID@' runs
check "a process it started" 'boot @BOOT@\npid @PID@ @START@' stopped

((failures == 0))
