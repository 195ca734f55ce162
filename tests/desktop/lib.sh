# shellcheck shell=bash
# What the desktop tests share: results, a private copy of the bundle, the
# program and other X programs, windows found by role, bounded waits, pointer
# and keys, pictures. Source it; it brings xvfb_session.sh along.
#
# Every wait has a limit and every X tool runs under `timeout`, so a test never
# hangs; everything started goes with the session (qb_session_track), and the
# EXIT trap stops the session and removes the work folder.
#
#   qb_begin NAME EXE               results under NAME; a work folder; EXE is the built
#                                   Quillbar.app/Contents/MacOS/Quillbar
#   qb_bundle [PREF-BYTES]          a fresh copy of the bundle with that ProcessPref
#                                   ("" for none, a first start); QB_EXE
#   qb_pref_bytes                   the bytes of QB_EXE's ProcessPref in hex ("" for none)
#   qb_session [--tray]             a session (always with the compositor)
#   qb_start                        starts QB_EXE (under the command in the array QB_RUN,
#                                   when set); QB_PID
#   qb_start_settled WIN            starts it, waits out the splash, makes WIN active
#   qb_stop                         SIGTERM; true when it ends with status 0 within 10 s
#   qb_ended SECS                   waits for it to end; QB_STATUS
#   qb_output                       what it printed since its last start
#   qb_start_x VAR CLASS CMD...     an X program; VAR_PID and VAR_WIN (its client window)
#   qb_check DESC CMD...            PASS or FAIL (and false), and on
#   qb_abort DESC                   FAIL, and the test ends
#   qb_finish                       the summary; exits 0 only when nothing failed
#   qb_window ROLE / qb_wait_window ROLE SECS / qb_wait_no_window ROLE SECS
#   qb_ours_focused                 the keyboard focus is on a window of the program
#   qb_geometry WIN                 GX GY GW GH: the window's own area on the screen
#   qb_palette SECS                 waits for the palette: PAL PX PY PW PH CELL COUNT
#   qb_hold_palette / qb_let_go     holds Super+Alt+Control until the palette shows (PAL ...
#                                   as qb_palette) / lets go until it is gone
#   qb_tray_menu DOWNS              chooses an item of the tray menu's File menu
#   qb_box_says BOX TEXT            checks what the message box BOX says
#   qb_box_return BOX               Return on the message box BOX
#   qb_shot NAME                    a screenshot $ARTEFACT_DIR/<test>_NAME.png; QB_SHOT
#   qb_sandboxed VAR CLASS PROGRAM NAME ARGS...
#                                   qb_start_x of PROGRAM in a sandbox (sandbox.sh), its
#                                   executable at /app/bin/NAME; false where none can be made
#   qb_light_dark FILE              LIGHT and DARK: its shares of light and of dark pixels,
#                                   in thousandths

_qb_lib_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=SCRIPTDIR/xvfb_session.sh
source "$_qb_lib_dir/xvfb_session.sh"

# The first start's defaults: no saved position, no last Exposé or capture,
# Command (Super), Option (Alt) and Control on, Shift off.
# shellcheck disable=SC2034 # for the tests
QB_DEFAULT_PREF='\x00\x00\x00\x00\x00\x00\x01\x01\x01\x00'
# The same bytes as qb_pref_bytes shows them.
# shellcheck disable=SC2034,SC2059 # for the tests; the bytes are escapes for printf
QB_DEFAULT_PREF_HEX=$(printf "$QB_DEFAULT_PREF" | od -An -tx1 | tr -d ' \n')
# The palette's margins: icons start 15 pixels in from each edge.
QB_MARGIN=15

QB_NAME="test"
QB_FAILURES=0
QB_WORK=
QB_EXE=
QB_PID=
QB_STATUS=
QB_LOG=
QB_SHOT=
QB_RUN=()
QB_PRIMARY=

qb_note() { echo "$QB_NAME: $*" >&2; }
qb_pass() { echo "PASS: $QB_NAME: $*"; }
qb_fail() {
  echo "FAIL: $QB_NAME: $*"
  QB_FAILURES=$((QB_FAILURES + 1))
}

qb_check() {
  local desc=$1
  shift
  if "$@" >/dev/null; then
    qb_pass "$desc"
  else
    qb_fail "$desc"
    return 1
  fi
}

_qb_dump_log() {
  [[ -n $QB_LOG && -s $QB_LOG ]] || return 0
  echo "--- program output ($QB_LOG) ---"
  tail -n 40 "$QB_LOG"
  echo "--------------------------------"
}

# What was on the screen when a check failed: the pointer, the window under
# it, and the program's mapped windows (role, geometry, stacking from the top).
_qb_dump_screen() {
  local w role
  echo "--- screen at failure ---"
  xdo getmouselocation
  echo "stacking (top first):"
  timeout 5 xwininfo -root -children 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) .*: *(\(.*\)) *\([0-9x+-]*\) *\([0-9+-]*\)$/  \1 \2 \3/p' | head -n 12
  [[ -n $QB_PID ]] || return 0
  for w in $(_qb_own_windows); do
    role=$(timeout 5 xprop -id "$w" WM_WINDOW_ROLE 2>/dev/null | sed -n 's/.*= //p')
    qb_geometry "$w" && printf '  ours 0x%x %s %sx%s+%s+%s\n' "$w" "${role:-(no role)}" "$GW" "$GH" "$GX" "$GY"
  done
  # Where the program's threads stand, when a debugger is at hand.
  if command -v gdb >/dev/null; then
    timeout 30 gdb -p "$QB_PID" -batch -ex 'thread apply all bt 12' >"$ARTEFACT_DIR/$QB_NAME.stacks" 2>&1
    echo "main thread (all threads in $ARTEFACT_DIR/$QB_NAME.stacks):"
    sed -n '/^Thread 1 /,/^$/p' "$ARTEFACT_DIR/$QB_NAME.stacks" | head -n 14
  fi
}

qb_abort() {
  qb_fail "$*"
  qb_shot "at-failure" >/dev/null 2>&1 || true
  _qb_dump_screen 2>&1 | head -n 40
  _qb_dump_log
  exit 1
}

qb_finish() {
  if ((QB_FAILURES)); then
    echo "FAIL: $QB_NAME: $QB_FAILURES check(s) failed"
    _qb_dump_log
    exit 1
  fi
  echo "PASS: $QB_NAME"
  exit 0
}

_qb_cleanup() {
  qb_session_stop
  [[ -n $QB_WORK ]] && rm -rf "$QB_WORK"
  QB_WORK=
}

_qb_traps() {
  trap '_qb_cleanup' EXIT
  trap '_qb_cleanup; exit 130' INT
  trap '_qb_cleanup; exit 143' TERM
  trap '_qb_cleanup; exit 129' HUP
}

qb_begin() {
  QB_NAME=$1
  local exe=$2
  [[ -n $exe && -x $exe ]] || qb_abort "no executable given or not executable: '$exe'"
  QB_SOURCE_EXE=$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")
  mkdir -p "$ARTEFACT_DIR"
  QB_LOG=$ARTEFACT_DIR/$QB_NAME.log
  : >"$QB_LOG"
  rm -f "$ARTEFACT_DIR/$QB_NAME"_*.png
  QB_WORK=$(mktemp -d "${TMPDIR:-/tmp}/qb-$QB_NAME.XXXXXX")
  _qb_traps
}

qb_bundle() {
  local pref=${1-}
  local macos=${QB_SOURCE_EXE%/*}
  rm -rf "$QB_WORK/bundle"
  mkdir -p "$QB_WORK/bundle"
  if [[ ${macos##*/} == MacOS && $(basename "$(dirname "$macos")") == Contents ]]; then
    local bundle
    bundle=$(dirname "$(dirname "$macos")")
    cp -a "$bundle" "$QB_WORK/bundle/" || qb_abort "cannot copy $bundle"
    QB_EXE=$QB_WORK/bundle/${bundle##*/}/Contents/MacOS/${QB_SOURCE_EXE##*/}
  else
    cp -a "$macos" "$QB_WORK/bundle/app" || qb_abort "cannot copy $macos"
    QB_EXE=$QB_WORK/bundle/app/${QB_SOURCE_EXE##*/}
  fi
  QB_PREF=${QB_EXE%/*}/ProcessPref
  rm -f "$QB_PREF"
  # shellcheck disable=SC2059 # the bytes are escapes for printf
  [[ -n $pref ]] && printf "$pref" >"$QB_PREF"
  return 0
}

qb_pref_bytes() { od -An -tx1 "$QB_PREF" 2>/dev/null | tr -d ' \n'; }

qb_session() {
  qb_session_start --compositor "$@" || qb_abort "the X session did not start"
  qb_session_track_work "$QB_WORK"
  _qb_traps   # qb_session_start put its own in place
}

qb_start() {
  echo "=== start $(date +%T) ===" >>"$QB_LOG"
  "${QB_RUN[@]}" "$QB_EXE" >>"$QB_LOG" 2>&1 </dev/null &
  QB_PID=$!
  qb_session_track "$QB_PID"
}

_qb_splash_or_box() { qb_window StartWin || qb_window_of_type DIALOG; }

# Starts the program and waits out its start-up: the splash comes and goes
# (after the OK of the message a desktop without a tray brings).
# Then WIN (another program's window) is made active and whatever palette the
# start-up showed is waited away, so the test begins from a closed palette
# whether or not the program had the focus at its start.
qb_start_settled() {
  local box
  qb_start
  qb_wait 30 _qb_splash_or_box >/dev/null || qb_abort "no splash window at start-up"
  # Without a tray the program first says so, and start-up goes on after the OK.
  if box=$(qb_window_of_type DIALOG); then qb_box_return "$box"; fi
  qb_wait_window StartWin 30 >/dev/null || qb_abort "no splash window at start-up"
  qb_wait_no_window StartWin 15 || qb_abort "the splash window stays"
  # The splash's close shows the palette unless the program was deactivated
  # meanwhile; the window manager maps it a moment after the splash goes.
  local palette
  if palette=$(qb_wait_output 2 qb_window ProcessWin); then
    # Up with the keyboard, which the window manager may pass on as the
    # splash goes and the program takes back at once.
    qb_wait_opacity "$palette" 100 5
  fi
  qb_activate "$1" || qb_abort "cannot make window $1 active"
  qb_wait_palette_closed 15 || qb_abort "the palette stays while another program is active"
}

# True when a process exists and is not a zombie.
qb_running() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [[ ${stat%% *} != Z ]]
}

# Waits up to SECS for the program to end, and kills it then; its exit status
# in QB_STATUS. True when it ended by itself.
qb_ended() {
  local pid=$QB_PID
  [[ -n $pid ]] || return 1
  QB_PID=
  if ! qb_wait "$1" qb_not qb_running "$pid"; then
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    QB_STATUS="still running after $1 s"
    return 1
  fi
  wait "$pid"
  QB_STATUS=$?
}

# SIGTERM, then up to 10 s for the program to end; true for exit status 0.
qb_stop() {
  [[ -n $QB_PID ]] || return 1
  kill -TERM "$QB_PID" 2>/dev/null
  if ! qb_ended 10; then
    qb_note "still running 10 s after SIGTERM"
    return 1
  fi
  ((QB_STATUS == 0)) || qb_note "exit status $QB_STATUS after SIGTERM"
  ((QB_STATUS == 0))
}

# What the program printed since its last start.
qb_output() {
  awk '/^=== start/ {out = ""; next} {out = out $0 "\n"} END {printf "%s", out}' "$QB_LOG"
}

# qb_wait SECS CMD...: polls CMD every 0.1 s until it succeeds.
qb_wait() { _qb_wait_until "$@"; }

qb_not() { ! "$@" >/dev/null; }

# qb_all CMD ARG...: CMD holds for every ARG.
qb_all() {
  local cmd=$1 arg
  shift
  for arg in "$@"; do "$cmd" "$arg" >/dev/null || return 1; done
}

xdo() { timeout 5 xdotool "$@" 2>/dev/null; }

im() { timeout 30 convert "$@"; }   # ImageMagick

# The program's visible windows, from a walk of the window tree that ran to its
# end. xdotool's walk dies of the X error when a window it is about to look at
# goes meanwhile (a window manager's frame, a menu), and then lists nothing.
_qb_own_windows() {
  local out err=$QB_WORK/search.$BASHPID.err
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    out=$(timeout 5 xdotool search --onlyvisible --pid "$QB_PID" 2>"$err")
    if ! grep -q 'X Error' "$err"; then
      [[ -n $out ]] && echo "$out"
      return 0
    fi
  done
  qb_note "no walk of the window tree ran to its end"
  return 1
}

# The top-level windows the window manager lists (what the program sees).
qb_clients() {
  timeout 5 xprop -root _NET_CLIENT_LIST 2>/dev/null | sed -n 's/.*# //p' | tr -d ',' | tr ' ' '\n' |
    sed '/^$/d'
}

qb_client_of_class() {
  local w
  for w in $(qb_clients); do
    if timeout 5 xprop -id "$w" WM_CLASS 2>/dev/null | grep -q "\"$1\"\$"; then
      printf '%d\n' "$w"
      return 0
    fi
  done
  return 1
}

# qb_start_x VAR CLASS COMMAND...: starts an X program with the session and
# waits for its client window; sets VAR_PID and VAR_WIN (decimal id).
qb_start_x() {
  local var=$1 class=$2 win=
  shift 2
  "$@" >>"$QB_WORK/x-programs.log" 2>&1 </dev/null &
  local pid=$!
  disown "$pid"   # no job notice when a test kills it
  qb_session_track "$pid"
  local deadline=$((SECONDS + 15))
  while ((SECONDS < deadline)); do
    qb_running "$pid" || qb_abort "$1 exited at start"
    win=$(qb_client_of_class "$class") && break
    sleep 0.1
  done
  [[ -n $win ]] || qb_abort "$1 mapped no window of class $class"
  printf -v "${var}_PID" '%s' "$pid"
  printf -v "${var}_WIN" '%s' "$win"
}

qb_active() {
  local w
  w=$(xdo getactivewindow) || return 1
  echo "$w"
}

qb_is_active() { [[ $(qb_active) == "$1" ]]; }

# The keyboard focus is on one of the program's windows. (The palette and its
# strip bypass the window manager, which then names no active window.)
qb_ours_focused() {
  local w
  w=$(xdo getwindowfocus) && [[ $(timeout 5 xprop -id "$w" _NET_WM_PID 2>/dev/null) == *"= $QB_PID" ]]
}

# Makes a window active the way a pager does (a minimized one comes back).
qb_activate() {
  xdo windowactivate "$1" >/dev/null
  qb_wait 5 qb_is_active "$1"
}

# Of the windows given, the one highest in the window manager's stacking order.
qb_topmost_of() {
  local tree w up top='' best='' line
  # The X server's own order (xwininfo lists the top first): fluxbox leaves
  # _NET_CLIENT_LIST_STACKING as it was when it raises a window.
  tree=$(timeout 5 xwininfo -root -children 2>/dev/null) || return 1
  for w in "$@"; do
    up=$(_qb_root_child "$w") || continue
    line=$(grep -nE "^ +$up " <<<"$tree" | cut -d: -f1)
    [[ -n $line ]] || continue
    if [[ -z $best ]] || ((line < best)); then best=$line top=$w; fi
  done
  [[ -n $top ]] && echo "$top"
}

# The child of the root that holds window W (its frame, or W itself), as 0x...
_qb_root_child() {
  local w=$1 info parent root
  for _ in 1 2 3 4 5 6 7 8; do
    info=$(timeout 5 xwininfo -children -id "$w" 2>/dev/null) || return 1
    parent=$(sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p' <<<"$info")
    root=$(sed -n 's/^ *Root window id: \(0x[0-9a-f]*\).*/\1/p' <<<"$info")
    if [[ $parent == "$root" ]]; then
      printf '0x%x\n' "$w"
      return 0
    fi
    w=$parent
  done
  return 1
}

# W is itself a child of the root: 0 yes, 1 no (it sits inside another
# window), 2 when it cannot be read.
_qb_on_root() {
  local top
  top=$(_qb_root_child "$1") || return 2
  [[ $top == "$(printf '0x%x' "$1")" ]]
}

qb_titled() { [[ $(timeout 5 xprop -id "$1" WM_NAME 2>/dev/null) == *"= \"$2\"" ]]; }

qb_iconic() { timeout 5 xprop -id "$1" WM_STATE 2>/dev/null | grep -q 'window state: Iconic'; }
qb_normal() { timeout 5 xprop -id "$1" WM_STATE 2>/dev/null | grep -q 'window state: Normal'; }

# The visible window of the program with that WM_WINDOW_ROLE (the framework
# window's class name).
qb_window() {
  local w
  [[ -n $QB_PID ]] || return 1
  for w in $(_qb_own_windows); do
    if [[ $(timeout 5 xprop -id "$w" WM_WINDOW_ROLE 2>/dev/null) == *"= \"$1\"" ]]; then
      echo "$w"
      return 0
    fi
  done
  return 1
}

# qb_wait_output SECS CMD...: polls CMD every 0.1 s until it succeeds, and
# prints what it printed then.
qb_wait_output() {
  local deadline=$((SECONDS + $1)) out
  shift
  while :; do
    out=$("$@") && { echo "$out"; return 0; }
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

qb_wait_window() { qb_wait_output "$2" qb_window "$1"; }

qb_wait_no_window() { qb_wait "$2" qb_not qb_window "$1"; }

# Waits until the palette has been closed for a second: a deactivation that
# follows a palette's close builds a palette that fades out at once.
qb_wait_palette_closed() {
  local deadline=$((SECONDS + $1)) quiet=0
  while ((quiet < 10)); do
    if qb_window ProcessWin >/dev/null; then quiet=0; else quiet=$((quiet + 1)); fi
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# A visible window of the program whose _NET_WM_WINDOW_TYPE includes TYPE
# (DIALOG, POPUP_MENU, ...).
qb_window_of_type() {
  local w
  for w in $(_qb_own_windows); do
    if timeout 5 xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q "_NET_WM_WINDOW_TYPE_$1\b"; then
      echo "$w"
      return 0
    fi
  done
  return 1
}

qb_wait_window_of_type() { qb_wait_output "$2" qb_window_of_type "$1"; }

qb_geometry() {
  local info
  info=$(timeout 5 xwininfo -id "$1" 2>/dev/null) || return 1
  GX=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
  GY=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
  GW=$(sed -n 's/^ *Width: *//p' <<<"$info")
  GH=$(sed -n 's/^ *Height: *//p' <<<"$info")
  [[ -n $GX && -n $GY && -n $GW && -n $GH ]]
}

# The window's opacity in percent (no property: opaque).
qb_opacity() {
  local v
  v=$(timeout 5 xprop -id "$1" _NET_WM_WINDOW_OPACITY 2>/dev/null) || return 1
  v=${v##*= }
  [[ $v =~ ^[0-9]+$ ]] || v=4294967295
  echo $((v * 100 / 4294967295))
}

_qb_opacity_at_least() {
  local o
  o=$(qb_opacity "$1") && ((o >= $2))
}

# Waits for a window's fade-in to reach PERCENT opacity.
qb_wait_opacity() { qb_wait "$3" _qb_opacity_at_least "$1" "$2"; }

# Moves the pointer to X Y with a last one-pixel step, so the window there
# sees a motion and not only an entry.
qb_point() {
  xdo mousemove "$(($1 - 1))" "$2" >/dev/null
  xdo mousemove "$1" "$2" >/dev/null
}

qb_click() { # X Y [BUTTON [REPEAT]]
  qb_point "$1" "$2"
  xdo click --repeat "${4:-1}" --delay 80 "${3:-1}" >/dev/null
}

# Waits for the palette, fully faded in; PAL PX PY PW PH, CELL (an icon
# cell's edge) and COUNT (icon cells).
qb_palette() {
  PAL=$(qb_wait_window ProcessWin "$1") || return 1
  qb_wait_opacity "$PAL" 100 "$1" || return 1
  qb_geometry "$PAL" || return 1
  PX=$GX PY=$GY PW=$GW PH=$GH
  CELL=$((PH - 2 * QB_MARGIN))
  ((CELL > 0)) || return 1
  # shellcheck disable=SC2034 # for the tests
  COUNT=$(((PW - 2 * QB_MARGIN) / CELL))
  if (((PW - 2 * QB_MARGIN) % CELL)); then
    qb_note "palette ${PW}x${PH}: its width is no whole number of ${CELL}-pixel cells"
    return 1
  fi
}

qb_hold_palette() {
  xdo keydown super alt ctrl >/dev/null
  qb_palette 10 || { xdo keyup super alt ctrl >/dev/null; qb_abort "Super+Alt+Control shows no palette"; }
}

qb_let_go() {
  xdo keyup super alt ctrl >/dev/null
  qb_wait_no_window ProcessWin 10 || qb_abort "the palette stays"
}

# The centre of icon cell I of the palette: IX IY.
qb_icon_centre() {
  IX=$((PX + QB_MARGIN + $1 * CELL + CELL / 2))
  IY=$((PY + QB_MARGIN + CELL / 2))
}

# Puts the pointer over icon I and waits for its name tip.
qb_hover_icon() {
  qb_icon_centre "$1"
  qb_point "$IX" "$IY"
  qb_wait_window ToolTipWin 5 >/dev/null
}

# The program's tray icon: its window embedded in a tray (trayer's panel, or
# the window manager's own tray in fluxbox's and icewm's toolbars): it bypasses
# the window manager, carries no role, and its parent is not the root.
qb_tray_icon() {
  local w
  for w in $(_qb_own_windows); do
    _qb_menu_like "$w" || continue
    _qb_on_root "$w"
    if (($? == 1)); then
      echo "$w"
      return 0
    fi
  done
  return 1
}

# shellcheck disable=SC2120 # the tests give a button
qb_click_tray() {
  local tray
  tray=$(qb_tray_icon) && qb_geometry "$tray" || return 1
  qb_click $((GX + GW / 2)) $((GY + GH / 2)) "${1:-1}"
}

# Qt's menus and the tray icon bypass the window manager; so do the program's
# pop-ups (palette, strip, name tip), which carry the framework window's role.
_qb_override_redirect() {
  timeout 5 xwininfo -id "$1" 2>/dev/null | grep -q 'Override Redirect State: yes'
}
_qb_has_role() { timeout 5 xprop -id "$1" WM_WINDOW_ROLE 2>/dev/null | grep -q '= "'; }
_qb_menu_like() { _qb_override_redirect "$1" && ! _qb_has_role "$1"; }

_qb_menus_open() { (($(_qb_own_windows | while read -r w; do
  _qb_menu_like "$w" && echo "$w"
done | wc -l) >= $1)); }

# The tray menu holds the menu bar: File (&F) then, below "Close Window" and a
# separator, "Quit", "About Quillbar...", "Preferences...". Chooses File's item
# DOWNS steps down (1 is Quit).
qb_tray_menu() {
  local i
  qb_click_tray 3 || return 1
  qb_wait 5 qb_menu >/dev/null || return 1
  xdo key f >/dev/null
  qb_wait 5 _qb_menus_open 3 || return 1   # the tray icon, the menu, File's menu
  for ((i = 1; i < $1; i++)); do xdo key Down >/dev/null; done
  xdo key Down Return >/dev/null
  qb_wait 5 qb_not qb_menu
}

# Shows the palette from the tray icon (which toggles it).
qb_palette_from_tray() {
  qb_wait_palette_closed 15 || return 1
  qb_click_tray && qb_palette 10
}

# A popup menu of the program that is open: an override-redirect window right
# on the root without a role (the tray icon is one too, but inside the tray).
qb_menu() {
  local w
  for w in $(_qb_own_windows); do
    if _qb_menu_like "$w" && _qb_on_root "$w"; then
      echo "$w"
      return 0
    fi
  done
  return 1
}

# Chooses the item DOWNS steps down in the popup menu that opens.
qb_menu_choose() {
  local i
  qb_wait 5 qb_menu >/dev/null || return 1
  for ((i = 0; i < $1; i++)); do xdo key Down >/dev/null; done
  xdo key Return >/dev/null
  qb_wait 5 qb_not qb_menu
}

# The palette's contextual menu on icon I: item DOWNS steps down.
qb_icon_menu() {
  qb_hover_icon "$1" || return 1
  xdo click 3 >/dev/null
  qb_menu_choose "$2"
}

_qb_primary_is() {
  QB_PRIMARY=$(timeout 3 xclip -o -selection primary 2>/dev/null)
  [[ $QB_PRIMARY == "$1" ]]
}

# Checks that the message box BOX says TEXT: its text is selectable, and a
# triple click on its line puts the line in PRIMARY.
qb_box_says() {
  QB_PRIMARY=
  qb_geometry "$1" && qb_click $((GX + GW / 2)) $((GY + 18)) 1 3
  if qb_wait 5 _qb_primary_is "$2"; then
    qb_pass "the message box says \"$2\""
  else
    qb_fail "the message box says \"$2\" (selected: '$QB_PRIMARY')"
  fi
}

# Presses Return on the message box BOX: its OK.
qb_box_return() {
  xdo windowactivate "$1" >/dev/null
  qb_wait 5 qb_is_active "$1" && xdo key Return >/dev/null
}

# A sandbox needs root and mount namespaces: one is tried with true first.
qb_sandboxed() {
  local var=$1 class=$2 program=$3 name=$4
  shift 4
  mkdir -p "$QB_WORK/sandbox-probe" "$QB_WORK/sandbox-$var"
  ((EUID == 0)) && unshare -m sh "$_qb_lib_dir/sandbox.sh" "$QB_WORK/sandbox-probe" "$(type -P true)" \
    true >/dev/null 2>&1 || return 1
  qb_start_x "$var" "$class" unshare -m sh "$_qb_lib_dir/sandbox.sh" "$QB_WORK/sandbox-$var" \
    "$program" "$name" "$@"
  local pid_var=${var}_PID
  [[ $(readlink "/proc/${!pid_var}/exe") == "/app/bin/$name" ]] ||
    qb_abort "the sandboxed program's executable does not read as /app/bin/$name"
}

qb_shot() {
  QB_SHOT=$(qb_session_screenshot "${QB_NAME}_$1") || return 1
  echo "$QB_SHOT"
}

# qb_crop FILE X Y W H OUT
qb_crop() { im "$1" -crop "${4}x${5}+${2}+${3}" +repage "$6"; }

# The standard deviation of a region's grey, in thousandths: 0 for a flat area.
qb_spread() {
  im "$1" -crop "${4}x${5}+${2}+${3}" +repage -colorspace Gray \
    -format '%[fx:int(1000*standard_deviation)]' info: 2>/dev/null
}

# shellcheck disable=SC2034 # for the tests
qb_light_dark() {
  LIGHT=$(im "$1" -colorspace Gray -threshold 85% -format '%[fx:int(1000*mean)]' info:)
  DARK=$(im "$1" -colorspace Gray -threshold 12% -negate -format '%[fx:int(1000*mean)]' info:)
}
