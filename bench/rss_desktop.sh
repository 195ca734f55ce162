#!/usr/bin/env bash
# shellcheck disable=SC2317 # the little functions run through qb_wait
# The real bundle's memory over many palettes: a private copy started on a
# private Xvfb session (the first start's settings), then the palette opened
# with Super+Alt+Control and closed by letting go, CYCLES times (100), each
# time waited until it is shown and until it has gone. Prints the resident
# size after the 10th and the last cycle and the growth between them; exits
# non-zero when the size passes 80 MB or grows by more than 2 MB.
#
#   bench/rss_desktop.sh [path to Quillbar.app/Contents/MacOS/Quillbar] [CYCLES]
#
# Without a path it takes the bundle in $BUILD_DIR (./build).
# A benchmark, not a test: ctest and CI leave it out.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
exe=${1:-${BUILD_DIR:-$here/../build}/Quillbar.app/Contents/MacOS/Quillbar}
cycles=${2:-100}
limit_kb=$((80 * 1024))
growth_kb=$((2 * 1024))
((cycles >= 10)) || { echo "rss_desktop: CYCLES must be 10 or more" >&2; exit 2; }
[[ -x $exe ]] || { echo "rss_desktop: no executable at $exe (build first)" >&2; exit 2; }
# Screenshots and the program's output go beside the build, not into the sources.
: "${ARTEFACT_DIR:=$(cd "$(dirname "$exe")/../../.." && pwd)/bench-artefacts}"
# shellcheck source=SCRIPTDIR/../tests/desktop/lib.sh
source "$here/../tests/desktop/lib.sh"

qb_begin rss_desktop "$exe"
qb_bundle "$QB_DEFAULT_PREF"
# shellcheck disable=SC2119 # no tray wanted
qb_session
# Another program to be active, so that the palette shown at start-up goes.
qb_start_x XLOGO XLogo xlogo -geometry 120x120+20+460
qb_start_settled "$XLOGO_WIN"
# The pointer away from the palette: letting go only closes it.
xdo mousemove 5 795 >/dev/null

rss_kb() { sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB$/\1/p' "/proc/$QB_PID/status"; }

cycle() {
  xdo keydown super alt ctrl >/dev/null
  if ! qb_palette 10; then
    xdo keyup super alt ctrl >/dev/null
    return 1
  fi
  xdo keyup super alt ctrl >/dev/null
  qb_wait_no_window ProcessWin 10
}

start=$SECONDS
rss10=
for ((i = 1; i <= cycles; i++)); do
  cycle || qb_abort "cycle $i: the palette did not show and go"
  qb_running "$QB_PID" || qb_abort "cycle $i: the program ended"
  ((i == 10)) && rss10=$(rss_kb)
done
rss_end=$(rss_kb)
[[ -n $rss10 && -n $rss_end ]] || qb_abort "no VmRSS in /proc/$QB_PID/status"
growth=$((rss_end - rss10))

mb() { awk -v k="$1" 'BEGIN { printf "%.1f MB", k / 1024 }'; }
echo "rss_desktop: $cycles cycles in $((SECONDS - start)) s"
printf 'VmRSS after cycle %-5s %7d kB (%s)\n' "10:" "$rss10" "$(mb "$rss10")"
printf 'VmRSS after cycle %-5s %7d kB (%s)\n' "$cycles:" "$rss_end" "$(mb "$rss_end")"
printf 'growth:                 %7d kB\n' "$growth"

qb_check "SIGTERM ends Quillbar with status 0" qb_stop
qb_check "resident size at most 80 MB" test "$rss_end" -le "$limit_kb"
qb_check "no growth from cycle 10 to $cycles beyond 2 MB" test "$growth" -le "$growth_kb"
qb_finish
