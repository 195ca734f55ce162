#!/usr/bin/env bash
# shellcheck disable=SC2317 # the little functions run through qb_check and qb_wait
# End to end, the palette's actions on an application (its contextual menu)
# and the strip's address capsule:
# - "Hide Others" on xclock minimizes every other program's window;
# - "Hide Application" on xlogo minimizes xlogo's window only;
# - "Quit Application" closes xcalc;
# - a program that ignores polite closes and SIGTERM survives "Quit
#   Application", and "Kill Process" ends it;
# - a click on the address capsule puts the machine's address on the CLIPBOARD.
#
#   test_actions.sh <path to Quillbar> <path to qb_stubborn>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=SCRIPTDIR/lib.sh
source "$here/lib.sh"

qb_begin desktop_actions "${1:-}"
stubborn=${2:-}
[[ -x $stubborn ]] || qb_abort "no stubborn program given: '$stubborn'"
qb_bundle "$QB_DEFAULT_PREF"
qb_session --tray

# The contextual menu, as steps down from the top (separators are skipped).
REVEAL=1 HIDE=2 HIDE_OTHERS=3 KILL=4 QUIT=5
: "$REVEAL"

qb_start_x XLOGO XLogo xlogo -geometry 120x120+20+460
qb_start_x XCALC XCalc xcalc -geometry +1030+370
qb_start_x XCLOCK XClock xclock -geometry 120x120+300+560
qb_start_x STUBBORN Stubborn "$stubborn"
# The palette lists them oldest first, Quillbar last.
qb_start_settled "$XLOGO_WIN"

restore() { # a minimized window back
  xdo windowactivate "$1" >/dev/null
  qb_wait 5 qb_normal "$1"
}

# Opens the palette from the tray and checks it lists N applications.
open_palette() {
  qb_palette_from_tray || qb_abort "the tray icon shows no palette"
  qb_check "the palette lists $1 applications" test "$COUNT" -eq "$1"
}

# --- Hide Others on xclock ---------------------------------------------------
open_palette 5
qb_icon_menu 2 $HIDE_OTHERS || qb_abort "no contextual menu on xclock's icon"
qb_check "Hide Others: xlogo, xcalc and stubborn are minimized" \
  qb_wait 5 qb_all qb_iconic "$XLOGO_WIN" "$XCALC_WIN" "$STUBBORN_WIN"
qb_check "Hide Others: xclock is not" qb_normal "$XCLOCK_WIN"
qb_check "Hide Others: the palette goes" qb_wait_no_window ProcessWin 10
qb_shot hide-others >/dev/null
for w in "$XLOGO_WIN" "$XCALC_WIN" "$STUBBORN_WIN"; do restore "$w" || qb_abort "cannot restore window $w"; done

# --- Hide Application on xlogo ------------------------------------------------
open_palette 5
qb_icon_menu 0 $HIDE || qb_abort "no contextual menu on xlogo's icon"
qb_check "Hide Application: xlogo is minimized" qb_wait 5 qb_iconic "$XLOGO_WIN"
qb_check "Hide Application: the others are not" \
  qb_all qb_normal "$XCALC_WIN" "$XCLOCK_WIN" "$STUBBORN_WIN"
qb_wait_no_window ProcessWin 10
qb_shot hide-application >/dev/null
restore "$XLOGO_WIN" || qb_abort "cannot restore xlogo"

# --- Quit Application on xcalc -------------------------------------------------
open_palette 5
qb_icon_menu 1 $QUIT || qb_abort "no contextual menu on xcalc's icon"
qb_check "Quit Application: xcalc ends" qb_wait 10 qb_not qb_running "$XCALC_PID"
qb_wait_no_window ProcessWin 10

# --- the stubborn program: Quit Application, then Kill Process ----------------
asked() { grep -q 'close request ignored' "$QB_WORK/x-programs.log" 2>/dev/null; }
open_palette 4
qb_icon_menu 2 $QUIT || qb_abort "no contextual menu on stubborn's icon"
qb_check "Quit Application asks stubborn to close" qb_wait 10 asked
qb_check "stubborn ignores it and keeps running" qb_running "$STUBBORN_PID"
qb_wait_no_window ProcessWin 10

open_palette 4
qb_icon_menu 2 $KILL || qb_abort "no contextual menu on stubborn's icon"
qb_check "Kill Process: stubborn ends" qb_wait 10 qb_not qb_running "$STUBBORN_PID"
qb_check "Kill Process: no \"Can't kill\" message" qb_not qb_window_of_type DIALOG
qb_wait_no_window ProcessWin 10
qb_check "xlogo and xclock still run" qb_all qb_running "$XLOGO_PID" "$XCLOCK_PID"

# --- the address capsule ---------------------------------------------------------
# The machine's IPv4 addresses as the kernel has them; the loopback one counts
# only when there is no other.
addresses=$(awk '/\|--/ {ip = $2} /\/32 host LOCAL/ {print ip}' /proc/net/fib_trie 2>/dev/null |
  sort -u | grep -v '^127\.')
[[ -n $addresses ]] || addresses=127.0.0.1
clipboard() { timeout 3 xclip -o -selection clipboard 2>/dev/null; }
is_an_address() { [[ -n $1 ]] && grep -qxF -- "$1" <<<"$addresses"; }
clipboard_has_address() { is_an_address "$(clipboard)"; }

qb_check "the clipboard holds no address before the click" qb_not clipboard_has_address
open_palette 3
strip=$(qb_wait_window OptionFunctionWin 5) || qb_abort "no quick-actions strip"
qb_geometry "$strip"
qb_check "the strip is 245x24" test "$GW" -eq 245 -a "$GH" -eq 24
qb_shot strip >/dev/null
qb_click $((GX + 190)) $((GY + 12))
if qb_wait 5 clipboard_has_address; then
  qb_pass "a click on the address capsule copies the address ($(clipboard))"
else
  qb_fail "a click on the address capsule copies the address (clipboard: '$(clipboard)'; addresses: ${addresses//$'\n'/ })"
fi
qb_check "... and the palette fades out" qb_wait_no_window ProcessWin 10

qb_check "SIGTERM ends Quillbar with status 0" qb_stop
qb_finish
