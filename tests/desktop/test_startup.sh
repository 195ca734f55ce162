#!/usr/bin/env bash
# End to end: a first start of the real bundle on a private X session shows its
# first window, and SIGTERM ends the program cleanly (exit status 0) within 10 s.
#
#   test_startup.sh <path to Quillbar.app/Contents/MacOS/Quillbar>
#
# The bundle is copied to a temporary folder so that the "ProcessPref" a run
# writes beside the executable never reaches the build's bundle, and so that
# every run of this test is a first start.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
name=desktop_startup

# Until the donation window exists in the program, any mapped window of the
# process counts as started; set QB_REQUIRE_DONATION=1 to demand the window.
: "${QB_REQUIRE_DONATION:=0}"
window_timeout=30
term_timeout=10

fail() {
  echo "FAIL: $name: $*"
  if [[ -n ${log:-} && -s $log ]]; then
    echo "--- program output ---"
    tail -n 40 "$log"
    echo "----------------------"
  fi
  exit 1
}

exe=${1:-}
[[ -n $exe && -x $exe ]] || fail "no executable given or not executable: '${exe}'"
exe=$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")

# shellcheck source=SCRIPTDIR/xvfb_session.sh
source "$here/xvfb_session.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/qb-startup.XXXXXX")
cleanup() {
  qb_session_stop
  rm -rf "$work"
}

# Copy the whole bundle when the executable sits in one, else its folder.
macos_dir=$(dirname "$exe")
if [[ $(basename "$macos_dir") == MacOS && $(basename "$(dirname "$macos_dir")") == Contents ]]; then
  bundle=$(dirname "$(dirname "$macos_dir")")
  cp -a "$bundle" "$work/" || { rm -rf "$work"; fail "cannot copy $bundle"; }
  copy_exe=$work/$(basename "$bundle")/Contents/MacOS/$(basename "$exe")
else
  cp -a "$macos_dir" "$work/app" || { rm -rf "$work"; fail "cannot copy $macos_dir"; }
  copy_exe=$work/app/$(basename "$exe")
fi
rm -f "$(dirname "$copy_exe")/ProcessPref"   # a first start has none

qb_session_start --compositor --tray || { rm -rf "$work"; fail "the X session did not start"; }
trap cleanup EXIT
trap 'cleanup; exit 130' INT
trap 'cleanup; exit 143' TERM
trap 'cleanup; exit 129' HUP

mkdir -p "$ARTEFACT_DIR"
log=$ARTEFACT_DIR/$name.log
"$copy_exe" >"$log" 2>&1 </dev/null &
pid=$!
qb_session_track "$pid"

# Wait for the donation window, or (until it exists) any window the process maps.
found=
deadline=$((SECONDS + window_timeout))
while ((SECONDS < deadline)); do
  kill -0 "$pid" 2>/dev/null || { wait "$pid"; fail "the program exited (status $?) before showing a window"; }
  if win=$(timeout 5 xdotool search --all --onlyvisible --pid "$pid" --name '^Donation$' 2>/dev/null) && [[ -n $win ]]; then
    found="the donation window"
    break
  fi
  if ((!QB_REQUIRE_DONATION)); then
    if win=$(timeout 5 xdotool search --onlyvisible --pid "$pid" 2>/dev/null) && [[ -n $win ]]; then
      found="a window (no 'Donation' window yet)"
      break
    fi
  fi
  sleep 0.2
done
[[ -n $found ]] || fail "no window within ${window_timeout}s"
win=${win%%$'\n'*}
echo "$name: $found is mapped: $(timeout 5 xdotool getwindowname "$win" 2>/dev/null || echo '?')"

sleep 1   # let a fade-in get under way before the picture
shot=$(qb_session_screenshot "$name") || fail "no screenshot"
echo "$name: screenshot $shot"

# SIGTERM must end the program with status 0 within the limit.
kill -TERM "$pid"
( sleep "$term_timeout"; kill -KILL "$pid" 2>/dev/null && echo timeout >"$work/killed" ) >/dev/null 2>&1 &
watchdog=$!
wait "$pid"
status=$?
kill "$watchdog" 2>/dev/null
wait "$watchdog" 2>/dev/null
[[ -e $work/killed ]] && fail "still running ${term_timeout}s after SIGTERM"
((status == 0)) || fail "exit status $status after SIGTERM (0 expected)"

echo "PASS: $name"
