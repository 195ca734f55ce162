#!/usr/bin/env bash
# shellcheck disable=SC2317 # the little functions run through qb_check and qb_wait
# End to end, the palette of running applications:
# - it lists exactly the X programs started here (two of them never set
#   _NET_WM_PID) and Quillbar, one icon cell each, and its picture shows an
#   icon in every cell, Quillbar's own in Quillbar's;
# - holding Super+Alt+Control shows it while another program stays active, and
#   releasing the keys over an icon brings that program's window to the front,
#   for each of the three programs (which also ties each cell to its program);
# - shown from the tray icon, a plain click on an icon brings that program to
#   the front and makes it active, and the palette fades out.
#
#   test_palette.sh <path to Quillbar.app/Contents/MacOS/Quillbar>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=SCRIPTDIR/lib.sh
source "$here/lib.sh"

qb_begin desktop_palette "${1:-}"
qb_bundle "$QB_DEFAULT_PREF"
qb_session --tray

# Away from the palette (centred, near the top), so that its translucent
# background shows the plain desktop.
qb_start_x XLOGO XLogo xlogo -geometry 120x120+20+460
qb_start_x XCALC XCalc xcalc -geometry +1030+370
qb_start_x XCLOCK XClock xclock -geometry 120x120+300+560
names=(xlogo xcalc xclock)
wins=("$XLOGO_WIN" "$XCALC_WIN" "$XCLOCK_WIN")

no_wm_pid() { timeout 5 xprop -id "$1" _NET_WM_PID 2>/dev/null | grep -q 'not found'; }
qb_check "xlogo and xcalc set no _NET_WM_PID" qb_all no_wm_pid "$XLOGO_WIN" "$XCALC_WIN"

qb_start_settled "$XLOGO_WIN"
qb_palette_from_tray || qb_abort "the tray icon shows no palette"
expected=$((${#names[@]} + 1))
qb_check "the palette has $expected icon cells (xlogo, xcalc, xclock, Quillbar): ${PW}x${PH}, cells of $CELL" \
  test "$COUNT" -eq "$expected" -a "$PW" -eq $((CELL * expected + 2 * QB_MARGIN))
qb_shot listed >/dev/null || qb_abort "no screenshot"
shot=$QB_SHOT

# Every cell shows an icon: its area is no flat background.
for ((i = 0; i < COUNT; i++)); do
  spread=$(qb_spread "$shot" $((PX + QB_MARGIN + i * CELL)) $((PY + QB_MARGIN)) "$CELL" "$CELL")
  qb_check "cell $i of the screenshot shows an icon (spread $spread)" test "${spread:-0}" -gt 20
done

# Quillbar's cell, the last (the list is oldest first), shows the bundle's own
# icon wherever that icon is opaque; the others show something else.
resources=$(dirname "$(dirname "$QB_EXE")")/Resources
icon=$((CELL - 2))
im "$resources/MainIconMask.png" -resize "${icon}x${icon}!" -colorspace Gray -threshold 10% \
  -negate "$QB_WORK/opaque.png"
opaque_share=$(im "$QB_WORK/opaque.png" -format '%[fx:mean]' info:)
icon_difference() { # cell index: the mean difference from the icon on its opaque part, in thousandths
  qb_crop "$shot" $((PX + QB_MARGIN + $1 * CELL + 1)) $((PY + QB_MARGIN + 1)) "$icon" "$icon" "$QB_WORK/cell.png"
  im "$QB_WORK/cell.png" \( "$resources/MainIcon.png" -resize "${icon}x${icon}!" \) \
    -compose difference -composite -colorspace Gray "$QB_WORK/opaque.png" -compose multiply -composite \
    -format "%[fx:int(1000*mean/$opaque_share)]" info:
}
d=$(icon_difference $((COUNT - 1)))
qb_check "Quillbar's cell shows Quillbar's icon (difference $d)" test "${d:-999}" -lt 10
for ((i = 0; i < COUNT - 1; i++)); do
  d=$(icon_difference "$i")
  qb_check "${names[i]}'s cell shows another icon (difference $d)" test "${d:-0}" -gt 30
done

# The chord, once for each program: another program is active, the keys show
# the palette without taking the focus, the release over icon i brings
# program i to the front (xclock takes no focus: for it, the top of the stack).
for ((i = 0; i < ${#names[@]}; i++)); do
  o=$(((i == 0) ? 1 : 0))
  qb_activate "${wins[o]}" || qb_abort "cannot make ${names[o]} active"
  qb_wait_palette_closed 15 || qb_abort "the palette stays while another program is active"

  xdo keydown super alt ctrl
  if ! qb_palette 5; then
    xdo keyup super alt ctrl
    qb_abort "Super+Alt+Control shows no palette"
  fi
  qb_check "Super+Alt+Control shows the palette; ${names[o]} stays active" qb_is_active "${wins[o]}"
  qb_check "the palette still lists $expected applications" test "$COUNT" -eq "$expected"
  qb_check "over icon $i the name tip shows" qb_hover_icon "$i"
  tip_under_icon() {
    local tip
    tip=$(qb_window ToolTipWin) && qb_geometry "$tip" && ((GX + GW / 2 - IX <= 2 && IX - GX - GW / 2 <= 2))
  }
  qb_check "... centred under that icon" tip_under_icon
  ((i == 0)) && qb_shot chord-over-xlogo >/dev/null
  xdo keyup super alt ctrl
  on_top() { [[ $(qb_topmost_of "${wins[@]}") == "${wins[i]}" ]]; }
  qb_check "releasing the keys over icon $i brings ${names[i]} to the front" qb_wait 5 on_top
  if [[ ${names[i]} != xclock ]]; then
    qb_check "... and makes it active" qb_wait 5 qb_is_active "${wins[i]}"
  fi
  qb_check "the palette fades out after the release" qb_wait_no_window ProcessWin 10
done

# A plain click, with the palette shown from the tray icon (it stays up until
# its idle countdown runs out): a click in xcalc's icon, well off the quit
# badge in its top-left corner, brings xcalc to the front and makes it active.
qb_activate "$XLOGO_WIN" || qb_abort "cannot make xlogo active"
qb_palette_from_tray || qb_abort "the tray icon shows no palette"
qb_check "over xcalc's icon (1) the name tip shows" qb_hover_icon 1
qb_check "... centred under that icon" tip_under_icon
qb_shot hover-xcalc >/dev/null || qb_abort "no screenshot"
spread=$(qb_spread "$QB_SHOT" "$GX" "$GY" "$GW" "$GH")
qb_check "the screenshot shows the tip's name (spread $spread)" test "${spread:-0}" -gt 20
xdo click 1 >/dev/null
xcalc_on_top() { [[ $(qb_topmost_of "${wins[@]}") == "$XCALC_WIN" ]]; }
qb_check "a click on xcalc's icon brings xcalc to the front" qb_wait 5 xcalc_on_top
qb_check "... and makes it active" qb_wait 5 qb_is_active "$XCALC_WIN"
qb_check "the palette fades out after the click" qb_wait_no_window ProcessWin 10

qb_check "SIGTERM ends Quillbar with status 0" qb_stop
qb_finish
