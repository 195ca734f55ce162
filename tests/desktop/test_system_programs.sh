#!/usr/bin/env bash
# shellcheck disable=SC2317 # the little functions run through qb_check and qb_wait
# End to end, the strip's System Preferences and Software Update columns open
# the desktop's own programs, found through its desktop entries
# (XDG_DATA_DIRS here points at a folder of this test's):
# - with no entries, neither column starts anything and the palette stays;
# - a settings entry (Settings and DesktopSettings categories) is started by
#   column 1, with its Exec line's quoted arguments as they are and its field
#   codes gone, and no shell reading them; GNOME Software's entry is started
#   by column 2 in its updates mode; the palette fades out after each;
# - Dashboard's column still does nothing.
#
#   test_system_programs.sh <path to Quillbar>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=SCRIPTDIR/lib.sh
source "$here/lib.sh"

qb_begin desktop_system_programs "${1:-}"
qb_bundle "$QB_DEFAULT_PREF"
qb_session --tray

# A program that writes down how it was started, one line a start.
tools="$QB_WORK/my tools"
started=$QB_WORK/started
mkdir -p "$tools" "$QB_WORK/data/applications" "$QB_WORK/home"
cat >"$tools/recorder" <<EOF
#!/bin/sh
printf '[%s]' "\$@" >>'$started'
echo >>'$started'
EOF
chmod +x "$tools/recorder"
: >"$started"
export XDG_DATA_DIRS=$QB_WORK/data XDG_DATA_HOME=$QB_WORK/home
unset XDG_CURRENT_DESKTOP

qb_start_x XLOGO XLogo xlogo -geometry 120x120+20+460
qb_start_settled "$XLOGO_WIN"

# Opens the palette; the strip's place in GX GY.
open_palette() {
  qb_palette_from_tray || qb_abort "the tray icon shows no palette"
  local strip
  strip=$(qb_wait_window OptionFunctionWin 5) || qb_abort "no quick-actions strip"
  qb_geometry "$strip" || qb_abort "no strip geometry"
}
click_column() { qb_click $((GX + 25 * $1 + 12)) $((GY + 12)); }
click_column_of_new_palette() {
  open_palette
  click_column "$1"
}
starts() { grep -c . "$started"; }
has_starts() { (($(starts) == $1)); }

open_palette
for column in 0 1 2; do
  click_column "$column"
  sleep 1
  qb_check "no entries: column $column starts nothing" has_starts 0
  qb_check "... and the palette stays" qb_window ProcessWin
done
qb_point 5 790   # off the strip: the idle countdown takes the palette away

entry() { # FILE EXEC [MORE]
  printf '[Desktop Entry]\nType=Application\nName=%s\nExec=%s\n%b' "$1" "$2" "${3:-}" \
    >"$QB_WORK/data/applications/$1"
}
entry panel.desktop "\"$tools/recorder\" settings %U \"two words\" \"\\\\\$HOME;\\\\\`id\\\\\`\" 100%%" \
  'Categories=Settings;DesktopSettings;\n'
entry org.gnome.Software.desktop "\"$tools/recorder\" %U"

click_column_of_new_palette 1
qb_check "column 1 starts the settings program" qb_wait 5 has_starts 1
line=$(sed -n 1p "$started")
# shellcheck disable=SC2016 # the text a shell would have expanded
qb_check "... with its arguments untouched ($line)" test "$line" == '[settings][two words][$HOME;`id`][100%]'
qb_check "... and the palette fades out" qb_wait_no_window ProcessWin 10

click_column_of_new_palette 2
qb_check "column 2 starts GNOME Software" qb_wait 5 has_starts 2
line=$(sed -n 2p "$started")
qb_check "... in its updates mode ($line)" test "$line" == '[--mode=updates]'
qb_check "... and the palette fades out" qb_wait_no_window ProcessWin 10

click_column_of_new_palette 0
sleep 1
qb_check "Dashboard's column starts nothing" has_starts 2
qb_check "... and the palette stays" qb_window ProcessWin

qb_check "SIGTERM ends Quillbar with status 0" qb_stop
qb_finish
