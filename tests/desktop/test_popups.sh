#!/usr/bin/env bash
# shellcheck disable=SC2317 # the little functions run through qb_check and qb_wait
# End to end, the palette, its strip and its name tip as pop-ups that the
# window manager leaves alone (run under each window manager):
# - an Option (Alt) click on an icon reaches the palette although window
#   managers bind Alt + button 1: the click sound plays, that program comes
#   forward and every other one is minimized; with the palette shown from the
#   tray and with it shown by the chord;
# - the palette and its strip stay above a window the window manager brings
#   forward;
# - with Quillbar active, a click on xcalc's quit badge quits xcalc while the
#   palette stays open, one cell shorter, centred again, and keeps the focus;
# - a saved top above the screen or low enough to leave only a sliver of the
#   palette opens it wholly on the screen with the strip beside it, and the
#   file keeps what was saved;
# - a drag of the palette's background still moves it, its strip with it, and
#   saves its top.
#
#   test_popups.sh <path to Quillbar.app/Contents/MacOS/Quillbar> [screen WxHxD]
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=SCRIPTDIR/lib.sh
source "$here/lib.sh"

qb_begin desktop_popups "${1:-}"
[[ -n ${2:-} ]] && QB_SESSION_GEOMETRY=$2
qb_bundle "$QB_DEFAULT_PREF"
qb_session --tray
root=$(timeout 5 xwininfo -root 2>/dev/null)
SW=$(sed -n 's/^ *Width: *//p' <<<"$root")
SH=$(sed -n 's/^ *Height: *//p' <<<"$root")
qb_note "window manager ${QB_WM}, screen ${SW}x${SH}"

# The click sound's file goes to the program's temporary folder when it first plays.
mkdir -p "$QB_WORK/tmp"
export TMPDIR=$QB_WORK/tmp
sound_played() { compgen -G "$TMPDIR/quillbar-*.wav" >/dev/null; }

qb_start_x XLOGO XLogo xlogo -geometry 120x120+20+460
qb_start_x XCALC XCalc xcalc -geometry +1030+370
qb_start_x XCLOCK XClock xclock -geometry 120x120+300+560
qb_start_settled "$XLOGO_WIN"

restore() { # minimized windows back
  local w
  for w in "$@"; do
    xdo windowactivate "$w" >/dev/null
    qb_wait 5 qb_normal "$w" || qb_abort "cannot restore window $w"
  done
}

# --- an Option-click on xcalc's icon ---------------------------------------------
for shown_by in tray chord; do
  qb_activate "$XLOGO_WIN" || qb_abort "cannot make xlogo active"
  if [[ $shown_by == tray ]]; then
    qb_palette_from_tray || qb_abort "the tray icon shows no palette"
    modifiers=(alt)
  else
    qb_wait_palette_closed 15 || qb_abort "the palette stays while xlogo is active"
    modifiers=(super alt ctrl)
    xdo keydown "${modifiers[@]}"
    qb_palette 5 || { xdo keyup "${modifiers[@]}"; qb_abort "the chord shows no palette"; }
    qb_check "the chord shows the palette and leaves xlogo active" qb_is_active "$XLOGO_WIN"
  fi
  qb_hover_icon 1 || { xdo keyup "${modifiers[@]}"; qb_abort "no name tip over xcalc's icon"; }
  [[ $shown_by == tray ]] && xdo keydown alt
  xdo click 1 >/dev/null
  [[ $shown_by == tray ]] && qb_check "an Alt-click on an icon plays the click sound" qb_wait 5 sound_played
  qb_check "Alt-click on xcalc's icon (palette from the $shown_by): xlogo and xclock are minimized" \
    qb_wait 5 qb_all qb_iconic "$XLOGO_WIN" "$XCLOCK_WIN"
  qb_check "... xcalc is not, and is active" qb_wait 5 qb_is_active "$XCALC_WIN"
  qb_shot "option-click-$shown_by" >/dev/null
  xdo keyup "${modifiers[@]}"
  qb_point 5 5   # a palette the click missed counts down once the pointer leaves
  qb_wait_palette_closed 15 || qb_abort "the palette stays after the Option-click"
  restore "$XLOGO_WIN" "$XCLOCK_WIN"
done

# --- stacked by the program ---------------------------------------------------------
# WIN stands higher than OTHER, both on screen.
stacked_above() { qb_topmost_of "$2" >/dev/null && [[ $(qb_topmost_of "$1" "$2") == "$1" ]]; }
qb_activate "$XLOGO_WIN" || qb_abort "cannot make xlogo active"
qb_wait_palette_closed 15 || qb_abort "the palette stays while xlogo is active"
qb_point 5 5
xdo keydown super alt ctrl
qb_palette 5 || { xdo keyup super alt ctrl; qb_abort "the chord shows no palette"; }
qb_click $((PX + 5)) $((PY + PH / 2))   # the background, left of the icons
qb_check "a click on the palette's background leaves xlogo active" qb_is_active "$XLOGO_WIN"
# Window managers restack the windows they manage when one comes forward.
xdo windowactivate "$XCALC_WIN" >/dev/null
qb_wait 5 qb_is_active "$XCALC_WIN"
sleep 0.5
qb_check "the palette stays above xcalc, which the window manager brought forward" \
  stacked_above "$PAL" "$XCALC_WIN"
qb_check "... and so does its strip" stacked_above "$(qb_window OptionFunctionWin)" "$XCALC_WIN"
xdo keyup super alt ctrl
qb_wait_palette_closed 15 || qb_abort "the palette stays after the chord"

# --- the quit badge, with Quillbar active ------------------------------------------
qb_activate "$XLOGO_WIN" || qb_abort "cannot make xlogo active"
qb_palette_from_tray || qb_abort "the tray icon shows no palette"
qb_check "the palette from the tray lists 4 applications" test "$COUNT" -eq 4
qb_check "Quillbar has the focus" qb_wait 5 qb_ours_focused
before_width=$PW
# Everything that happens to the palette's window from here on.
timeout 20 xev -id "$PAL" -event structure >"$QB_WORK/palette-events" 2>/dev/null &
qb_session_track $!
sleep 0.5
# The badge is the 14-pixel square in the hovered icon's top-left corner.
qb_click $((PX + QB_MARGIN + CELL + 7)) $((PY + QB_MARGIN + 7))
qb_check "a click on xcalc's quit badge quits xcalc" qb_wait 10 qb_not qb_running "$XCALC_PID"
# A palette the program lost would be gone within half a second (its fade-out).
sleep 2
qb_shot after-quit-badge >/dev/null
if qb_check "the palette stays open after the quit" qb_palette 1; then
  qb_check "... one cell shorter (${before_width} to ${PW} wide)" test "$PW" -eq $((before_width - CELL))
  qb_check "... centred again at $PX" test "$PX" -eq $(((SW - PW) / 2))
fi
qb_check "... Quillbar keeps the focus" qb_ours_focused
qb_check "... its window was never unmapped" qb_not grep -q UnmapNotify "$QB_WORK/palette-events"
qb_check "... and it did change size" grep -q ConfigureNotify "$QB_WORK/palette-events"
qb_check "... and the strip stays" qb_window OptionFunctionWin

# --- the background drag, which the program now does itself -----------------------
before_top=$PY
xdo mousemove $((PX + 5)) $((PY + PH / 2)) mousedown 1 >/dev/null
for step in 10 20 30 40; do
  xdo mousemove $((PX + 5)) $((PY + PH / 2 + step)) >/dev/null
  sleep 0.1
done
xdo mouseup 1 >/dev/null
moved() { qb_palette 1 && ((PY == before_top + 40)); }
qb_check "a drag of the background moves the palette 40 pixels down" qb_wait 3 moved
{ strip=$(qb_window OptionFunctionWin) && qb_geometry "$strip"; } || qb_abort "no strip"
qb_check "... its strip follows (${GW}x${GH}+${GX}+${GY})" \
  test $((GY + GH)) -eq "$PY" -o "$GY" -eq $((PY + PH))
saved_top() { od -An -j2 -N2 -td2 --endian=big "$QB_PREF" 2>/dev/null | tr -d ' '; }
qb_check "... and the file holds its new top ($(saved_top))" qb_wait 3 test "$(saved_top)" = "$PY"
qb_check "SIGTERM ends Quillbar with status 0" qb_stop

# --- saved tops that leave the palette (partly) off the screen ---------------------
pref_with_top() { # a saved position with that top (WinLeft 1), the rest the default's
  local t=$(($1 & 0xffff))
  printf '\\x00\\x01\\x%02x\\x%02x%s' $((t >> 8)) $((t & 255)) "${QB_DEFAULT_PREF:16}"
}
for saved in -300 $((SH - 16)); do
  qb_bundle "$(pref_with_top "$saved")"
  bytes=$(qb_pref_bytes)
  qb_start_settled "$XLOGO_WIN"
  qb_palette_from_tray || qb_abort "the tray icon shows no palette"
  qb_shot "saved-top-$saved" >/dev/null
  qb_check "saved top $saved: the palette opens wholly on the screen (${PW}x${PH}+${PX}+${PY})" \
    test "$PY" -ge 0 -a $((PY + PH)) -le "$SH" -a "$PX" -ge 0 -a $((PX + PW)) -le "$SW"
  if ((saved < 0)); then
    qb_check "... at the top" test "$PY" -eq 0
  else
    qb_check "... at the bottom" test $((PY + PH)) -eq "$SH"
  fi
  { strip=$(qb_window OptionFunctionWin) && qb_geometry "$strip"; } || qb_abort "no strip"
  beside() { # centred on the palette (an odd pixel on the right); under it at the top, else above
    local left=$((GX - PX)) right=$((PX + PW - GX - GW))
    ((right - left == ((PW - GW) & 1))) || return 1
    if ((saved < 0)); then ((GY == PY + PH)); else ((GY + GH == PY)); fi
  }
  qb_check "... the strip stands beside it (${GW}x${GH}+${GX}+${GY})" beside
  qb_check "... and wholly on the screen" test "$GY" -ge 0 -a $((GY + GH)) -le "$SH"
  qb_check "... the file keeps the saved top" test "$(qb_pref_bytes)" = "$bytes"
  qb_check "SIGTERM ends Quillbar with status 0" qb_stop
done

qb_finish
