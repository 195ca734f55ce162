#!/usr/bin/env bash
# shellcheck disable=SC2317 # the little functions run through qb_check
# End to end, each program is known by its window's class, not its executable:
# - two programs of one executable (qb_named_window as Alpha and as Beta) show
#   their own entries' icons (red, blue) and, their executable being shared,
#   their entries' names (tips of different widths);
# - a program in its own mount namespace, its executable under /app (not here),
#   shows its entry's icon (cyan, from the user's Flatpak exports);
# - the icon theme an XSETTINGS manager names, started while Quillbar runs,
#   draws Gamma's icon (green, not hicolor's yellow) in the next palette;
# - an entry installed while Quillbar runs gives Delta its icon (magenta).
#
#   test_identity.sh <path to Quillbar> <path to qb_named_window>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=SCRIPTDIR/lib.sh
source "$here/lib.sh"

qb_begin desktop_identity "${1:-}"
named=${2:-}
[[ -x $named ]] || qb_abort "no qb_named_window given"
command -v xsettingsd >/dev/null || qb_abort "xsettingsd is not installed (scripts/deps.sh)"
qb_bundle "$QB_DEFAULT_PREF"

# The desktop's folders, the test's own.
data=$QB_WORK/data
export XDG_DATA_HOME=$QB_WORK/share XDG_DATA_DIRS=$data:/usr/share XDG_CONFIG_HOME=$QB_WORK/config
unset XDG_CURRENT_DESKTOP
icon() { mkdir -p "$(dirname "$1")" && im -size 48x48 "xc:$2" "$1"; }
entry() { # FILE NAME CLASS ICON
  mkdir -p "$(dirname "$1")"
  printf '[Desktop Entry]\nType=Application\nName=%s\nExec=%s-launcher\nStartupWMClass=%s\nIcon=%s\n' \
    "$2" "${3,,}" "$3" "$4" >"$1"
}
icon "$data/icons/hicolor/48x48/apps/qb-alpha.png" '#ff0000'
icon "$data/icons/hicolor/48x48/apps/qb-beta.png" '#0000ff'
icon "$data/icons/hicolor/48x48/apps/qb-gamma.png" '#ffff00'
icon "$data/icons/QbTheme/48x48/apps/qb-gamma.png" '#00ff00'
printf '[Icon Theme]\nName=QbTheme\nInherits=hicolor\nDirectories=48x48/apps\n[48x48/apps]\nSize=48\n' \
  >"$data/icons/QbTheme/index.theme"
entry "$data/applications/alpha.desktop" "Al" Alpha qb-alpha
entry "$data/applications/beta.desktop" "The Second Program Of One Executable" Beta qb-beta
entry "$data/applications/gamma.desktop" "Gamma" Gamma qb-gamma
flatpak=$XDG_DATA_HOME/flatpak/exports/share
icon "$flatpak/icons/hicolor/48x48/apps/org.example.Epsilon.png" '#00ffff'
entry "$flatpak/applications/org.example.Epsilon.desktop" "Epsilon" org.example.Epsilon \
  org.example.Epsilon
icon "$QB_WORK/delta.png" '#ff00ff'

# shellcheck disable=SC2119 # no tray: the chord shows the palette under any window manager
qb_session

qb_start_x ALPHA Alpha "$named" alpha Alpha
qb_start_x BETA Beta "$named" beta Beta
qb_start_x GAMMA Gamma "$named" gamma Gamma
qb_start_x DELTA Delta "$named" delta Delta
# The sandbox: its own mount namespace, its executable under /app.
sandboxed=0
if qb_sandboxed EPSILON org.example.Epsilon "$named" epsilon epsilon org.example.Epsilon 0xFF808080; then
  sandboxed=1
else
  qb_note "not root, or no mount namespaces here: the sandboxed program is left out"
fi
qb_start_settled "$ALPHA_WIN"
xdo mousemove 5 795 >/dev/null

# The colour at the centre of cell I of screenshot SHOT: R G B out of 255.
centre() {
  local x=$((PX + QB_MARGIN + $2 * CELL + CELL / 2)) y=$((PY + QB_MARGIN + CELL / 2))
  im "$1" -format "%[fx:int(255*p{$x,$y}.r)] %[fx:int(255*p{$x,$y}.g)] %[fx:int(255*p{$x,$y}.b)]" info:
}
is() { # R G B WANTED-R WANTED-G WANTED-B: each within 60
  local i v w
  for i in 0 1 2; do
    v=${*:$((i + 1)):1} w=${*:$((i + 4)):1}
    ((v - w <= 60 && w - v <= 60)) || return 1
  done
}
tip_width() {
  qb_hover_icon "$1" || return 1
  local tip
  tip=$(qb_window ToolTipWin) && qb_geometry "$tip" && echo "$GW"
}

qb_hold_palette
expected=$((5 + sandboxed))
qb_check "the palette lists $expected programs" test "$COUNT" -eq "$expected"
qb_shot first >/dev/null || qb_abort "no screenshot"
first=$QB_SHOT
wa=$(tip_width 0) wb=$(tip_width 1)
qb_let_go
read -r r g b <<<"$(centre "$first" 0)"
qb_check "Alpha shows its entry's red icon ($r $g $b)" is "$r" "$g" "$b" 255 0 0
read -r r g b <<<"$(centre "$first" 1)"
qb_check "Beta, the same executable, shows its own entry's blue icon ($r $g $b)" is "$r" "$g" "$b" 0 0 255
qb_check "their tips name their entries: Beta's long name is wider than Alpha's ($wb > $wa)" \
  test "${wb:-0}" -gt $((${wa:-0} + 60))
read -r r g b <<<"$(centre "$first" 2)"
qb_check "with no theme set, Gamma's icon is hicolor's yellow ($r $g $b)" is "$r" "$g" "$b" 255 255 0
read -r r g b <<<"$(centre "$first" 3)"
qb_check "Delta, with no entry yet, is not magenta ($r $g $b)" qb_not is "$r" "$g" "$b" 255 0 255
if ((sandboxed)); then
  read -r r g b <<<"$(centre "$first" 4)"
  qb_check "the sandboxed program shows its exported entry's cyan icon ($r $g $b)" \
    is "$r" "$g" "$b" 0 255 255
fi

# The desktop now names a theme through XSETTINGS, and Delta's entry is installed.
printf 'Net/IconThemeName "QbTheme"\n' >"$QB_WORK/xsettingsd.conf"
xsettingsd -c "$QB_WORK/xsettingsd.conf" >"$QB_WORK/xsettingsd.log" 2>&1 &
qb_session_track $!
owned() { grep -q 'Took ownership of selection _XSETTINGS_S0' "$QB_WORK/xsettingsd.log"; }
qb_wait 10 owned || qb_abort "xsettingsd did not take _XSETTINGS_S0"
mkdir -p "$XDG_DATA_HOME/applications"
printf '[Desktop Entry]\nType=Application\nName=Delta\nExec=delta-launcher\nStartupWMClass=Delta\nIcon=%s\n' \
  "$QB_WORK/delta.png" >"$XDG_DATA_HOME/applications/delta.desktop"

qb_hold_palette
qb_shot later >/dev/null || qb_abort "no screenshot"
qb_let_go
read -r r g b <<<"$(centre "$QB_SHOT" 2)"
qb_check "the theme XSETTINGS names draws Gamma's icon in green ($r $g $b)" is "$r" "$g" "$b" 0 255 0
read -r r g b <<<"$(centre "$QB_SHOT" 3)"
qb_check "the entry installed meanwhile gives Delta its magenta icon ($r $g $b)" \
  is "$r" "$g" "$b" 255 0 255

qb_check "SIGTERM ends Quillbar with status 0" qb_stop
qb_finish
