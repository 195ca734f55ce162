#!/usr/bin/env bash
# shellcheck disable=SC2317 # the little functions run through qb_wait
# The palette as the user feels it, on a real X display: for each count N of
# running programs, a private Xvfb session (openbox, compositor, tray host), N
# X programs (xterm, xclock, xeyes, xlogo, xcalc in turn) and a private copy
# of the bundle (first-start settings, QUILLBAR_TIMING=1); then
# - idle CPU: the program's CPU time in each of IDLE seconds with its palette
#   closed, against the floor's (desktop_floor, polling the modifier state
#   every 100 ms on the same display) in the same seconds, both kept on one
#   processor meanwhile; the medians compared, and the totals;
# - chord-to-mapped: CYCLES palette cycles by desktop_probe (XTest presses
#   Super+Alt+Control; the time from the last key to the palette's MapNotify;
#   a random 0-100 ms pause between cycles), the first a warm-up;
# - resident size after the 10th and the last of those cycles;
# - release-to-active: RELEASES cycles letting go over the icon of an xcalc,
#   then of an xlogo, and so on (the two programs in the middle of the list):
#   the time from the last key released to the root's _NET_ACTIVE_WINDOW
#   naming that program's window;
# - poll-to-map in the program: its own "quillbar-timing: poll-to-map" lines
#   for the chords after the warm-up.
# Prints a table per N with each figure's median, 90th percentile and
# maximum, and the targets (set for N=30 on an idle machine: a figure over
# target there says MISSED). Exits non-zero only when something crashed or a
# palette never appeared.
#
#   bench/desktop.sh [--cycles K] [--releases R] [--idle S] [--exe PATH] [N...]
#
# N defaults to 3 30 100; K to 100 (QB_BENCH_CYCLES), R to 20
# (QB_BENCH_RELEASES), S to 60 (QB_BENCH_IDLE); PATH to the bundle in
# $BUILD_DIR (./build). The probe and the floor are built beside it with cc.
# A benchmark, not a test: ctest leaves it out; CI runs a short smoke.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${BUILD_DIR:-$here/../build}
exe=$build/Quillbar.app/Contents/MacOS/Quillbar
cycles=${QB_BENCH_CYCLES:-100}
releases=${QB_BENCH_RELEASES:-20}
idle=${QB_BENCH_IDLE:-60}
counts=()
usage() { sed -n 's/^#   //p' "${BASH_SOURCE[0]}" >&2; exit 2; }
while (($#)); do
  case $1 in
    --cycles) cycles=${2-}; shift 2 || usage ;;
    --releases) releases=${2-}; shift 2 || usage ;;
    --idle) idle=${2-}; shift 2 || usage ;;
    --exe) exe=${2-}; shift 2 || usage ;;
    -h | --help) usage ;;
    *) counts+=("$1"); shift ;;
  esac
done
((${#counts[@]})) || counts=(3 30 100)
for v in "$cycles" "$releases" "$idle" "${counts[@]}"; do
  [[ $v =~ ^[0-9]+$ ]] || { echo "desktop: '$v' is no count" >&2; usage; }
done
((cycles >= 2 && idle >= 1)) || { echo "desktop: at least 2 cycles and 1 idle second" >&2; exit 2; }
for n in "${counts[@]}"; do
  ((n >= 2)) || { echo "desktop: N must be 2 or more (the release figure uses two programs)" >&2; exit 2; }
done
[[ -x $exe ]] || { echo "desktop: no executable at $exe (build first)" >&2; exit 2; }
exe=$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")

# The probe and the floor, built when their source is newer.
tools=$(cd "$(dirname "$exe")/../../.." && pwd)/bench
mkdir -p "$tools"
for t in probe floor; do
  if [[ ! $tools/desktop_$t -nt $here/desktop_$t.c ]]; then
    cc -O2 -Wall -o "$tools/desktop_$t" "$here/desktop_$t.c" -lXtst -lX11 ||
      { echo "desktop: cannot build desktop_$t" >&2; exit 2; }
  fi
done
probe=$tools/desktop_probe
floor=$tools/desktop_floor

# Screenshots and the program's output go beside the build, not into the sources.
: "${ARTEFACT_DIR:=$(dirname "$tools")/bench-artefacts}"
# shellcheck source=SCRIPTDIR/../tests/desktop/lib.sh
source "$here/../tests/desktop/lib.sh"

# Numbers on stdin: COUNT MEDIAN P90 MAX (nearest rank), or 0 for none.
stats() {
  sort -g | awk '{ v[NR] = $1 }
    END {
      if (!NR) { print 0; exit }
      p = int(0.9 * NR); if (p < 0.9 * NR) p++
      printf "%d %.1f %.1f %.1f\n", NR, NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2, v[p], v[NR]
    }'
}

# True when awk finds the condition true.
holds() { awk "BEGIN { exit !($1) }"; }

# CPU time of a process in ms: its threads' run time, in nanoseconds, where
# the kernel keeps it (utime+stime count 10 ms ticks: too coarse for the floor).
cpu_ms() {
  local f ns=0 t
  if compgen -G "/proc/$1/task/*/schedstat" >/dev/null; then
    for f in /proc/"$1"/task/*/schedstat; do
      read -r t _ <"$f" 2>/dev/null && ns=$((ns + t))
    done
    awk -v n="$ns" 'BEGIN { printf "%.1f\n", n / 1e6 }'
  else
    awk -v tck="$(getconf CLK_TCK)" '{ sub(/.*\) /, ""); printf "%.1f\n", ($12 + $13) * 1000 / tck }' "/proc/$1/stat"
  fi
}

# Times a process went to sleep of its own accord: its wake-ups.
wakes() {
  cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches:/ { n += $2 } END { print n + 0 }'
}

# The programs, listed oldest first in the palette: the mix, with xlogo and
# xcalc as programs K and K+1, whose icons stand mid-palette and so on the
# screen even where the palette is wider than it; the releases bring those
# two forward.
kinds=(xterm xclock xeyes xlogo xcalc)
program() { # I KIND: starts program I, spread over the screen
  local i=$1 x y cmd
  x=$((20 + i * 37 % 1000)) y=$((250 + i * 23 % 380))
  case $2 in
    xterm) cmd=(xterm -geometry "30x6+$x+$y") ;;
    xclock) cmd=(xclock -geometry "100x100+$x+$y") ;;
    xeyes) cmd=(xeyes -geometry "100x80+$x+$y") ;;
    xlogo) cmd=(xlogo -geometry "100x100+$x+$y") ;;
    xcalc) cmd=(xcalc -geometry "+$x+$y") ;;
  esac
  "${cmd[@]}" >>"$QB_WORK/x-programs.log" 2>&1 </dev/null &
  qb_session_track $!
  disown $!
}
clients_at_least() { (($(qb_clients | wc -l) >= $1)); }
# The one client window that is not in the list $1: NEW.
_one_new_client() {
  NEW=$(comm -13 <(printf '%s\n' "$1") <(qb_clients | sort))
  [[ -n $NEW && $NEW != *$'\n'* ]]
}
known() { # VAR I KIND: starts program I and sets VAR_WIN to its window
  local before
  before=$(qb_clients | sort)
  program "$2" "$3"
  qb_wait 30 _one_new_client "$before" || qb_abort "$3 mapped no window"
  printf -v "${1}_WIN" '%s' "$NEW"
}

# One N in a subshell of its own (its session goes with it): its figures as
# KEY VALUE lines in the file $2.
measure() {
  local n=$1 out=$2 i
  qb_begin "bench_desktop_$n" "$exe"
  qb_bundle "$QB_DEFAULT_PREF"
  qb_session --tray
  echo "load_before $(cut -d' ' -f1-3 /proc/loadavg)" >>"$out"
  local base
  base=$(qb_clients | wc -l)
  # Each group started once the one before it has its windows: the palette
  # lists the programs by their start.
  local k=$(((n + 1) / 2 - 1))
  for ((i = 0; i < k; i++)); do program "$i" "${kinds[i % 5]}"; done
  qb_wait 120 clients_at_least $((base + k)) || qb_abort "fewer than $k programs mapped a window"
  known P0 "$k" xlogo
  known P1 $((k + 1)) xcalc
  for ((i = k + 2; i < n; i++)); do program "$i" "${kinds[i % 5]}"; done
  qb_wait 120 clients_at_least $((base + n)) || qb_abort "fewer than $n programs mapped a window"
  export QUILLBAR_TIMING=1
  # The probe follows the start-up from X events: polling for windows with
  # the tests' tools can miss the splash among this many programs.
  "$probe" settle "$P0_WIN" >"$QB_WORK/settle" 2>>"$QB_LOG" </dev/null &
  local settle_pid=$!
  qb_session_track "$settle_pid"
  qb_wait 10 test -s "$QB_WORK/settle" || qb_abort "the probe did not start"
  qb_start
  settled_or_ended() { ! qb_running "$settle_pid" || ! qb_running "$QB_PID"; }
  qb_wait 70 settled_or_ended
  qb_running "$QB_PID" || qb_abort "the program ended at start-up"
  wait "$settle_pid" || qb_abort "start-up: $(tail -n 1 "$QB_LOG")"
  qb_point 5 795
  sleep 2

  # Idle, both at once, the program and the floor, on one processor: on a
  # shared machine each processor's own load weighs on what a wake-up costs.
  local cpu=$(($(nproc) - 1))
  taskset -a -p -c "$cpu" "$QB_PID" >/dev/null || qb_abort "cannot keep the program on processor $cpu"
  taskset -c "$cpu" "$floor" >"$QB_WORK/floor.out" 2>&1 </dev/null &
  local floor_pid=$!
  qb_session_track "$floor_pid"
  qb_wait 10 test -s "$QB_WORK/floor.out" || qb_abort "the floor did not start"
  # Second by second: a wake-up now and then costs many times the usual
  # (another guest's turn on a shared host), so the medians are compared.
  local q f qw0 fw0 qw1 fw1 qs=() fs=()
  q=$(cpu_ms "$QB_PID") f=$(cpu_ms "$floor_pid") qw0=$(wakes "$QB_PID") fw0=$(wakes "$floor_pid")
  for ((i = 0; i < idle; i++)); do
    sleep 1
    qs+=("$q") fs+=("$f")
    q=$(cpu_ms "$QB_PID") f=$(cpu_ms "$floor_pid")
  done
  qs+=("$q") fs+=("$f")
  qw1=$(wakes "$QB_PID") fw1=$(wakes "$floor_pid")
  kill "$floor_pid"
  taskset -a -p -c "0-$cpu" "$QB_PID" >/dev/null
  qb_running "$QB_PID" || qb_abort "the program ended while idle"
  per_second() { awk '{ for (i = 2; i <= NF; i++) print $i - $(i - 1) }' <<<"$*"; }
  {
    echo "idle_q $(per_second "${qs[@]}" | stats) ${qs[-1]} ${qs[0]}"
    echo "idle_f $(per_second "${fs[@]}" | stats) ${fs[-1]} ${fs[0]}"
    awk -v qw="$((qw1 - qw0))" -v fw="$((fw1 - fw0))" -v s="$idle" \
      'BEGIN { printf "wakes %.1f %.1f\n", qw / s, fw / s }'
  } >>"$out"

  local before status
  before=$(grep -c 'quillbar-timing: poll-to-map' "$QB_LOG")
  "$probe" chords "$QB_PID" "$cycles" $((cycles < 10 ? cycles : 10)) >"$QB_WORK/chords" 2>>"$QB_LOG"
  status=$?
  echo "map $(sed -n 's/^map //p' "$QB_WORK/chords" | stats)" >>"$out"
  sed -n 's/^rss /rss /p' "$QB_WORK/chords" >>"$out"
  ((status == 0)) || qb_abort "chords: $(tail -n 1 "$QB_LOG")"

  "$probe" releases "$QB_PID" "$releases" "$k" "$P0_WIN" "$P1_WIN" >"$QB_WORK/releases" 2>>"$QB_LOG"
  status=$?
  echo "active $(sed -n 's/^active \([0-9]\)/\1/p' "$QB_WORK/releases" | stats)" >>"$out"
  echo "active_none $(grep -c '^active none' "$QB_WORK/releases")" >>"$out"
  ((status == 0)) || qb_abort "releases: $(tail -n 1 "$QB_LOG")"

  # The program's own lines, after the warm-up's.
  echo "poll $(grep 'quillbar-timing: poll-to-map' "$QB_LOG" | tail -n +$((before + 2)) |
    sed 's/.*poll-to-map \([0-9.]*\) ms.*/\1/' | stats)" >>"$out"
  echo "load_after $(cut -d' ' -f1-3 /proc/loadavg)" >>"$out"
  qb_stop || qb_abort "the program did not end with status 0 on SIGTERM ($QB_STATUS)"
  echo finished >>"$out"
}

# The table of one N from its figures' file.
table() {
  local n=$1 f=$2 key a b c d
  local map=0 active=0 poll=0 none=0 rss10='' rss10_at='' rss_end='' rss_end_at='' iq=0 fl=0 iq_total='' fl_total='' wake_q='' wake_f=''
  local load_before='' load_after=''
  while read -r key a b c d e g; do
    case $key in
      map) map="$a $b $c $d" ;;
      active) active="$a $b $c $d" ;;
      active_none) none=$a ;;
      poll) poll="$a $b $c $d" ;;
      rss) if [[ -z $rss10 ]]; then rss10_at=$a rss10=$b; fi; rss_end_at=$a rss_end=$b ;;
      idle_q) iq="$a $b $c $d" iq_total=$(awk -v a="$e" -v b="$g" 'BEGIN { print a - b }') ;;
      idle_f) fl="$a $b $c $d" fl_total=$(awk -v a="$e" -v b="$g" 'BEGIN { print a - b }') ;;
      wakes) wake_q=$a wake_f=$b ;;
      load_before) load_before="$a $b $c" ;;
      load_after) load_after="$a $b $c" ;;
    esac
  done <"$f"
  verdict() { # CONDITION
    if ((n != 30)); then echo "-"; elif holds "$1"; then echo "ok"; else echo "MISSED"; fi
  }
  row() { # NAME "COUNT MEDIAN P90 MAX" TARGET VERDICT
    local s
    read -ra s <<<"$2"
    if ((s[0] == 0)); then
      printf '%-27s %6s %9s %9s %9s  %-26s %s\n' "$1" 0 - - - "$3" "$4"
    else
      printf '%-27s %6s %9s %9s %9s  %-26s %s\n' "$1" "${s[@]}" "$3" "$4"
    fi
  }
  local m
  read -ra m <<<"$map"
  echo "== N=$n: $n programs under openbox with a tray and a compositor; load $load_before before, ${load_after:-?} after"
  printf '%-27s %6s %9s %9s %9s  %-26s %s\n' figure count median p90 max target "(N=30)"
  row "chord-to-mapped (ms)" "$map" "median <= 57, p90 <= 105" \
    "$(verdict "${m[0]} > 0 && ${m[1]:-0} <= 57 && ${m[2]:-0} <= 105")"
  row "release-to-active (ms)" "$active" "" "$( ((none)) && echo "$none of them activated nothing")"
  row "poll-to-map in program (ms)" "$poll" "" ""
  if [[ -n $rss_end ]]; then
    local growth=$((rss_end - rss10))
    printf '%-27s %s  %-26s %s\n' "VmRSS (MB)" \
      "$(awk -v a="$rss10" -v b="$rss_end" -v i="$rss10_at" -v j="$rss_end_at" -v g="$growth" \
        'BEGIN { printf "%-36s", sprintf("%.1f at cycle %d, %.1f at %d (%+.1f)", a / 1024, i, b / 1024, j, g / 1024) }')" \
      "<= 40, growth <= 2" "$(verdict "$rss_end <= 40 * 1024 && $growth <= 2 * 1024")"
  fi
  if [[ -n $iq_total ]]; then
    local q f ratio
    read -ra q <<<"$iq"
    read -ra f <<<"$fl"
    row "idle CPU (ms/s), Quillbar" "$iq" "" ""
    row "idle CPU (ms/s), floor" "$fl" "" ""
    ratio=$(awk -v q="${q[1]}" -v f="${f[1]}" -v qt="$iq_total" -v ft="$fl_total" \
      'BEGIN { printf "%s medians, %s totals", (f > 0 ? sprintf("x%.1f", q / f) : "-"), (ft > 0 ? sprintf("x%.1f", qt / ft) : "-") }')
    printf '%-27s %-36s  %-26s %s\n' "idle CPU / floor" "$ratio" "medians <= 1.5 x floor" \
      "$(verdict "${f[1]} > 0 && ${q[1]} <= 1.5 * ${f[1]}")"
    printf '%-27s %s\n' "idle wake-ups (per s)" "Quillbar $wake_q, floor $wake_f"
  fi
}

results=$(mktemp -d "${TMPDIR:-/tmp}/qb-bench-desktop.XXXXXX")
trap 'rm -rf "$results"' EXIT
failed=0
for n in "${counts[@]}"; do
  echo "desktop: N=$n: $cycles cycles, $releases releases, ${idle} s idle" >&2
  start=$SECONDS
  : >"$results/$n"
  (measure "$n" "$results/$n") >&2
  status=$?
  echo "desktop: N=$n took $((SECONDS - start)) s" >&2
  if ((status)) || ! grep -qx finished "$results/$n"; then
    failed=1
    echo "desktop: N=$n FAILED: something crashed or a palette never appeared (log in $ARTEFACT_DIR)" >&2
  fi
done
for n in "${counts[@]}"; do
  table "$n" "$results/$n"
  grep -qx finished "$results/$n" || echo "   FAILED before the end: the figures above are partial"
  echo
done
exit "$failed"
