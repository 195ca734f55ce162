#!/usr/bin/env bash
# shellcheck disable=SC2317 # the little functions run through qb_check and qb_wait
# End to end, the palette reads with and without a compositing manager, on a
# blue desktop:
# - the classic X programs' 1-bit icons (xlogo, xcalc, xclock, xeyes) show
#   light and dark pixels in their cells, each unlike the others;
# - without a compositor the palette stands on an opaque neutral grey (not on
#   black), cut to its rounded shape (its corner shows the desktop), the strip
#   shows the desktop between its icons, and the name tip is no black box;
# - with one, the desktop shows through the palette;
# - a compositor started while a palette is up, and stopped while the next is
#   up, switches that palette's backdrop.
# The program starts without a compositor. Under openbox the compositor is
# xcompmgr; under xfwm4 its own, switched through its settings.
#
#   test_backdrop.sh <path to Quillbar>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=SCRIPTDIR/lib.sh
source "$here/lib.sh"

qb_begin desktop_backdrop "${1:-}"
qb_bundle "$QB_DEFAULT_PREF"
qb_session_start || qb_abort "the X session did not start"
_qb_traps

desktop='#3060a0'
timeout 10 hsetroot -solid "$desktop" >/dev/null 2>&1 || qb_abort "cannot colour the desktop"

xcompmgr_pid=
compositor() { # on | off
  if [[ $QB_WM == xfwm4 ]]; then
    timeout 10 xfconf-query -c xfwm4 -p /general/use_compositing -s "$([[ $1 == on ]] && echo true || echo false)"
  elif [[ $1 == on ]]; then
    xcompmgr >/dev/null 2>&1 </dev/null &
    xcompmgr_pid=$!
    qb_session_track "$xcompmgr_pid"
  else
    kill -TERM "$xcompmgr_pid" && wait "$xcompmgr_pid" 2>/dev/null
    true
  fi
}
[[ $QB_WM == xfwm4 ]] && { compositor off || qb_abort "cannot turn xfwm4's compositor off"; }

# Out of the palette's way (it is centred near the top).
qb_start_x XLOGO XLogo xlogo -geometry 100x100+240+560
qb_start_x XCALC XCalc xcalc -geometry +1030+370
qb_start_x XCLOCK XClock xclock -geometry 100x100+360+560
qb_start_x XEYES XEyes xeyes -geometry 100x100+480+560
names=(xlogo xcalc xclock xeyes)
qb_start_settled "$XLOGO_WIN"
xdo mousemove 5 795 >/dev/null

# "R G B" (0-255) of the pixel at X Y of FILE.
rgb_at() {
  im "$1" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]" info:
}
# A plain spot of the palette: the middle of its top margin.
spot() { rgb_at "$1" $((PX + PW / 2)) $((PY + 6)); }
# Of a colour "R G B":
neutral_grey() { # grey, neither black nor white
  local r g b
  read -r r g b <<<"$1"
  ((r - g <= 6 && g - r <= 6 && g - b <= 6 && b - g <= 6 && r >= 60 && r <= 200))
}
desktop_through() { # the blue desktop, darkened
  local r g b
  read -r r g b <<<"$1"
  ((b >= r + 40))
}
is_desktop() {
  local r g b
  read -r r g b <<<"$1"
  ((r >= 40 && r <= 56 && g >= 88 && g <= 104 && b >= 152 && b <= 168))
}

spot_is() { # neutral_grey | desktop_through: a fresh screenshot's spot
  qb_shot switching >/dev/null && "$1" "$(spot "$QB_SHOT")"
}

# The checks on one palette, held open: MODE is "without" or "with".
look() {
  local mode=$1 shot i share
  qb_shot "$mode" >/dev/null || qb_abort "no screenshot"
  shot=$QB_SHOT
  if [[ $mode == without ]]; then
    qb_check "without a compositor the palette stands on neutral grey ($(spot "$shot"))" neutral_grey "$(spot "$shot")"
  else
    qb_check "with a compositor the desktop shows through the palette ($(spot "$shot"))" desktop_through "$(spot "$shot")"
  fi
  qb_check "$mode a compositor the palette's corner shows the desktop ($(rgb_at "$shot" "$PX" "$PY"))" \
    is_desktop "$(rgb_at "$shot" "$PX" "$PY")"
  # The classic programs' cells: dark set bits and a light ground, in the
  # cell's icon part (one pixel in from its edges).
  for i in 0 1 2 3; do
    qb_crop "$shot" $((PX + QB_MARGIN + i * CELL + 1)) $((PY + QB_MARGIN + 1)) $((CELL - 2)) $((CELL - 2)) \
      "$QB_WORK/$mode$i.png" || qb_abort "cannot crop cell $i"
    qb_light_dark "$QB_WORK/$mode$i.png"
    qb_check "$mode a compositor ${names[i]}'s cell shows its icon light and dark (light $LIGHT, dark $DARK in 1000)" \
      test "${LIGHT:-0}" -ge 30 -a "${DARK:-0}" -ge 30
  done
  for i in 0 1 2; do
    for ((j = i + 1; j < 4; j++)); do
      d=$(im "$QB_WORK/$mode$i.png" "$QB_WORK/$mode$j.png" -compose difference -composite -colorspace Gray \
        -format '%[fx:int(1000*mean)]' info:)
      qb_check "$mode a compositor ${names[i]}'s and ${names[j]}'s cells differ (difference $d)" test "${d:-0}" -ge 50
    done
  done
  # The strip: the desktop between its icons.
  local strip
  strip=$(qb_window OptionFunctionWin) || qb_abort "no strip"
  qb_geometry "$strip" || qb_abort "the strip is gone"
  share=$(im "$shot" -crop "${GW}x${GH}+${GX}+${GY}" +repage -alpha off -fuzz 3% -transparent "$desktop" \
    -alpha extract -negate -format '%[fx:int(1000*mean)]' info:)
  qb_check "$mode a compositor the desktop shows between the strip's icons (share $share in 1000)" \
    test "${share:-0}" -ge 100
}

# 1. No compositor.
qb_hold_palette
look without
qb_hover_icon 1 || qb_abort "no name tip over xcalc's icon"
tip=$(qb_window ToolTipWin) || qb_abort "no name tip"
qb_geometry "$tip" || qb_abort "the name tip is gone"
qb_shot tip >/dev/null || qb_abort "no screenshot"
read -r r g b <<<"$(rgb_at "$QB_SHOT" "$GX" "$GY")"
qb_check "without a compositor the name tip's corner is half black over grey ($r $g $b)" \
  test "$r" -ge 40 -a "$r" -le 90 -a "$r" -eq "$g" -a "$g" -eq "$b"
xdo mousemove 5 795 >/dev/null

# 2. A compositor starts while the palette is up: the desktop shows through.
compositor on || qb_abort "cannot start the compositor"
qb_check "a compositor started while the palette is up: its desktop shows through" \
  qb_wait 10 spot_is desktop_through
qb_let_go

# 3. A palette opened with the compositor running.
qb_hold_palette
look with
# 4. The compositor stops while it is up: back on the grey.
compositor off || qb_abort "cannot stop the compositor"
qb_check "the compositor stopped while the palette is up: it stands on grey again" \
  qb_wait 10 spot_is neutral_grey
qb_let_go

qb_check "SIGTERM ends Quillbar with status 0" qb_stop
qb_finish
