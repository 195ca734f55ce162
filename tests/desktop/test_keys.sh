#!/usr/bin/env bash
# shellcheck disable=SC2317 # the little functions run through qb_check and qb_wait
# End to end, the strip's keystrokes while the activation chord is held: a
# click on the Exposé column (its icon is hidden then) sends F11 and nothing
# else to the window that had the focus before the click (xev's), whatever
# the chord's keys add, and the focus stays there:
# - xev sees F11 pressed and released with no modifier in its state, no
#   XF86Switch_VT_* (Control+Alt+F11), and no other key but modifiers;
# - afterwards the chord's keys are down again as the user holds them, and
#   the palette stays;
# - Caps Lock, held down with the chord (its press locked it), is not pressed
#   again: once every key is let go, Caps Lock is still locked.
# The chord is the default one, Super+Alt+Control.
#
#   test_keys.sh <path to Quillbar> <path to qb_keys_down>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=SCRIPTDIR/lib.sh
source "$here/lib.sh"

qb_begin desktop_keys "${1:-}"
keys_down=${2:-}
[[ -x $keys_down ]] || qb_abort "no qb_keys_down given: '$keys_down'"
chord=(super alt ctrl)
held=("${chord[@]}" Caps_Lock)
qb_bundle "$QB_DEFAULT_PREF"
qb_session --tray

stdbuf -oL xev -event keyboard -geometry 400x300+700+80 >"$QB_WORK/xev.log" 2>&1 </dev/null &
xev_pid=$!
disown "$xev_pid"
qb_session_track "$xev_pid"
XEV_WIN=$(qb_wait_output 15 xdo search --onlyvisible --name '^Event Tester$') ||
  qb_abort "xev shows no window"
XEV_WIN=${XEV_WIN%%$'\n'*}

focus_xev() {
  if [[ $QB_WM == none ]]; then
    xdo windowfocus --sync "$XEV_WIN" >/dev/null
  else
    qb_activate "$XEV_WIN"
  fi
}
xev_has_focus() { [[ $(xdo getwindowfocus) == "$XEV_WIN" ]]; }

qb_start
qb_wait_window StartWin 30 >/dev/null || qb_abort "no splash at start-up"
qb_wait_no_window StartWin 15 || qb_abort "the splash stays"
qb_wait 2 qb_window ProcessWin >/dev/null
focus_xev || qb_abort "cannot give xev the focus"
qb_wait_palette_closed 15 || qb_abort "the palette stays while xev has the focus"

mark=$(wc -l <"$QB_WORK/xev.log")
# xev's key events since the mark, one a line: Press|Release STATE KEYSYM-NAME.
keys() {
  tail -n +$((mark + 1)) "$QB_WORK/xev.log" | awk '
    /^Key(Press|Release) event/ { type = substr($1, 4) }
    type && /keysym/ {
      match($0, /state 0x[0-9a-f]+/); state = substr($0, RSTART + 6, RLENGTH - 6)
      match($0, /keysym 0x[0-9a-f]+, [^)]*\)/); name = substr($0, RSTART, RLENGTH - 1)
      sub(/keysym 0x[0-9a-f]+, /, "", name)
      print type, state, name; type = ""
    }'
}

# The keys the server holds down now (the chord's as xdotool names them, the left ones).
held_now() {
  local down
  down=$("$keys_down") || return 1
  grep -qx Super_L <<<"$down" && grep -qx Alt_L <<<"$down" && grep -qx Control_L <<<"$down" &&
    grep -qx Caps_Lock <<<"$down"
}
caps_locked() {
  local mask
  mask=$("$keys_down" | sed -n 's/^locked //p')
  [[ -n $mask ]] && ((mask & 0x2))
}

xdo keydown "${held[@]}"
if ! qb_palette 5; then
  xdo keyup "${held[@]}"
  qb_abort "the chord (${chord[*]}) shows no palette"
fi
if ! strip=$(qb_wait_window OptionFunctionWin 5) || ! qb_geometry "$strip"; then
  xdo keyup "${held[@]}"
  qb_abort "no quick-actions strip"
fi
qb_check "the chord and Caps Lock are held before the click" held_now
qb_click $((GX + 3 * 25 + 12)) $((GY + 12))   # the Exposé column
qb_wait 5 grep -q 'F11\|XF86Switch_VT' "$QB_WORK/xev.log"
qb_shot after-click >/dev/null
qb_check "the chord's keys and Caps Lock are down again after the keystroke" qb_wait 5 held_now
qb_check "... and the palette stays" test "$(qb_window ProcessWin)" = "$PAL"
xdo keyup "${held[@]}"
qb_wait_no_window ProcessWin 10
qb_check "Caps Lock is still locked once every key is let go" caps_locked
xdo key Caps_Lock
cp "$QB_WORK/xev.log" "$ARTEFACT_DIR/${QB_NAME}_xev.log"
keys >"$QB_WORK/keys.txt"
qb_note "xev saw: $(tr '\n' ';' <"$QB_WORK/keys.txt")"

modifier='(Super|Alt|Meta|Control|Shift|Hyper)_[LR]|ISO_Level3_Shift|Mode_switch|Caps_Lock'
others() { grep -vE " ($modifier)\$" "$QB_WORK/keys.txt"; }
# No Shift, Control, Alt (Mod1) or Super (Mod4) in the state.
plain() { ((($1 & 0x4d) == 0)); }
f11_alone() {
  local lines
  lines=$(others) || return 1
  [[ $(awk '{print $1, $3}' <<<"$lines" | tr '\n' ';') == "Press F11;Release F11;" ]] || return 1
  while read -r _ state _; do plain "$state" || return 1; done <<<"$lines"
}
qb_check "xev saw no XF86Switch_VT_* key" qb_not grep -q XF86Switch_VT "$QB_WORK/keys.txt"
qb_check "xev got F11 pressed and released with no modifier, and no other key" f11_alone
qb_check "xev has the focus after the keystroke" xev_has_focus

qb_check "SIGTERM ends Quillbar with status 0" qb_stop
qb_finish
