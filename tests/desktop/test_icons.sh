#!/usr/bin/env bash
# shellcheck disable=SC2317 # the little functions run through qb_check
# End to end, every program shows its own icon in the palette:
# - xterm's from its desktop entry (Icon=mini.xterm, found in the icon theme);
# - xlogo's, xclock's, xeyes' and xcalc's from their WM_HINTS icon pixmaps,
#   dark on a light ground;
# - qb_icon_window's from its _NET_WM_ICON, the size nearest above 128 with its
#   alpha kept;
# - a window with no icon at all gets a stand-in: the generic tile, or the
#   window manager's own icon where it puts one on such windows (openbox); no
#   other cell looks like it or like another cell;
# - an icon the window gets later (over the window manager's) shows in the
#   next palette.
#
#   test_icons.sh <path to Quillbar> <path to qb_icon_window> <path to qb_stubborn>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=SCRIPTDIR/lib.sh
source "$here/lib.sh"

qb_begin desktop_icons "${1:-}"
icon_window=${2:-}
stubborn=${3:-}
[[ -x $icon_window && -x $stubborn ]] || qb_abort "no icon window or stubborn program given"
qb_bundle "$QB_DEFAULT_PREF"
# shellcheck disable=SC2119 # no tray: the chord shows the palette under any window manager
qb_session

# Below the palette (centred near the top), out of its way.
qb_start_x XTERM XTerm xterm -geometry 20x4+20+560
qb_start_x XLOGO XLogo xlogo -geometry 100x100+240+560
qb_start_x XCLOCK XClock xclock -geometry 100x100+360+560
qb_start_x XEYES XEyes xeyes -geometry 100x100+480+560
qb_start_x XCALC XCalc xcalc -geometry +1030+370
qb_start_x ICONWIN IconWin "$icon_window"
qb_start_x STUBBORN Stubborn "$stubborn"
xdo windowmove "$ICONWIN_WIN" 620 560 >/dev/null
xdo windowmove "$STUBBORN_WIN" 800 560 >/dev/null
names=(xterm xlogo xclock xeyes xcalc icon-window no-icon)

qb_start_settled "$XLOGO_WIN"
xdo mousemove 5 795 >/dev/null
qb_hold_palette
expected=$((${#names[@]} + 1))
qb_check "the palette has $expected icon cells" test "$COUNT" -eq "$expected"
qb_shot listed >/dev/null || qb_abort "no screenshot"
shot=$QB_SHOT
qb_let_go

# Each cell's icon, one pixel in from the cell's edges.
icon=$((CELL - 2))
for ((i = 0; i < COUNT; i++)); do
  qb_crop "$shot" $((PX + QB_MARGIN + i * CELL + 1)) $((PY + QB_MARGIN + 1)) "$icon" "$icon" \
    "$QB_WORK/cell$i.png" || qb_abort "cannot crop cell $i"
done
# The mean difference of two cells, in thousandths: one icon over two
# different backgrounds (the palette is translucent) stays under 30.
difference() {
  im "$QB_WORK/cell$1.png" "$QB_WORK/cell$2.png" -compose difference -composite -colorspace Gray \
    -format '%[fx:int(1000*mean)]' info:
}
generic=$((${#names[@]} - 1))
for ((i = 0; i < generic; i++)); do
  d=$(difference "$i" "$generic")
  qb_check "${names[i]}'s cell is not the generic tile (difference $d)" test "${d:-0}" -ge 50
  for ((j = i + 1; j < generic; j++)); do
    d=$(difference "$i" "$j")
    qb_check "${names[i]}'s and ${names[j]}'s cells differ (difference $d)" test "${d:-0}" -ge 50
  done
done

# The window icon: the 200-pixel green disc, not the red small sizes; its
# half-transparent ring lets the palette through; outside it, only the palette.
colour_at() { # cell, x and y in 128ths of the icon: "R G B" out of 255
  im "$QB_WORK/cell$1.png" -format "%[fx:int(255*p{$(($2 * icon / 128)),$(($3 * icon / 128))}.r)] %[fx:int(255*p{$(($2 * icon / 128)),$(($3 * icon / 128))}.g)] %[fx:int(255*p{$(($2 * icon / 128)),$(($3 * icon / 128))}.b)]" info:
}
read -r r g b <<<"$(colour_at 5 64 64)"
qb_check "the window icon's centre is the large size's green ($r $g $b)" test "$g" -ge 150 -a "$r" -le 60 -a "$b" -le 60
read -r r g b <<<"$(colour_at 5 112 64)"
read -r gr gg gb <<<"$(colour_at "$generic" 2 64)"
qb_check "its ring is blue over the palette, partly through ($r $g $b over $gr $gg $gb)" \
  test "$b" -ge $((gb + 15)) -a "$b" -le 200 -a "$r" -le $((gr - 10)) -a "$r" -ge 20
read -r r g b <<<"$(colour_at 5 2 64)"
qb_check "outside the ring the palette shows ($r $g $b, as $gr $gg $gb)" \
  test $((r - gr)) -le 8 -a $((gr - r)) -le 8 -a $((b - gb)) -le 8 -a $((gb - b)) -le 8

# The classic programs' 1-bit icons: their set bits dark on a light ground.
for i in 1 2 3 4; do
  qb_light_dark "$QB_WORK/cell$i.png"
  qb_check "${names[i]}'s icon is drawn dark on light (light $LIGHT, dark $DARK in 1000)" \
    test "${LIGHT:-0}" -ge 30 -a "${DARK:-0}" -ge 30
done

# The window without an icon gets one (a green square): the next palette shows it.
green=4278239232   # 0xFF00C000
timeout 5 xprop -id "$STUBBORN_WIN" -f _NET_WM_ICON 32c -set _NET_WM_ICON "2,2,$green,$green,$green,$green" ||
  qb_abort "cannot give the window an icon"
qb_hold_palette
qb_shot later >/dev/null || qb_abort "no screenshot"
qb_let_go
qb_crop "$QB_SHOT" $((PX + QB_MARGIN + generic * CELL + 1)) $((PY + QB_MARGIN + 1)) "$icon" "$icon" \
  "$QB_WORK/later.png" || qb_abort "cannot crop"
read -r r g b <<<"$(im "$QB_WORK/later.png" -format '%[fx:int(255*p{64,64}.r)] %[fx:int(255*p{64,64}.g)] %[fx:int(255*p{64,64}.b)]' info:)"
qb_check "an icon the window got later shows in the next palette ($r $g $b)" \
  test "$g" -ge 150 -a "$r" -le 60 -a "$b" -le 60

qb_check "SIGTERM ends Quillbar with status 0" qb_stop
qb_finish
