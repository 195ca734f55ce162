#!/usr/bin/env bash
# shellcheck disable=SC2317 # the little functions run through qb_check and qb_wait
# End to end, "Reveal in Finder" hands the desktop's file manager (a stand-in
# on the session bus) a valid file URI that names exactly the program's file,
# whatever bytes the names hold: blanks, quotes, '%', '#', '?', Korean, a name
# that is not UTF-8, a line break in the name or in a folder, and a name that
# really ends in " (deleted)". The program with a line break in its name is
# listed at all; so are one whose path is longer than a /proc link can say and
# a sandboxed one (its own mount namespace, its executable under /app), but
# revealing them sends nothing: the file manager could not show their files.
#
#   test_reveal.sh <path to Quillbar> <path to qb_file_manager> <path to qb_claimer>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=SCRIPTDIR/lib.sh
source "$here/lib.sh"

qb_begin desktop_reveal "${1:-}"
manager=${2:-}
claimer=${3:-}
[[ -x $manager ]] || qb_abort "no file manager stand-in given: '$manager'"
[[ -x $claimer ]] || qb_abort "no claimer program given: '$claimer'"
qb_bundle "$QB_DEFAULT_PREF"
qb_session --tray

REVEAL=1 # the first item of the icon's contextual menu

shown=$QB_WORK/shown
: >"$shown"
"$manager" "$shown" >"$QB_WORK/file-manager.log" 2>&1 </dev/null &
qb_session_track "$!"
manager_ready() { grep -q '^ready$' "$QB_WORK/file-manager.log"; }
qb_wait 10 manager_ready || qb_abort "the file manager stand-in does not own its name"

# The programs, oldest first as the palette lists them.
apps=$QB_WORK/apps
paths=(
  "$apps/x dir \"q\" 'q' 100% #1 ?/한글 logo"
  "$apps/caf"$'\xe9'
  "$apps/new"$'\n'"line"
  "$apps/folder"$'\r'"/x"
  "$apps/real (deleted)"
)
for i in "${!paths[@]}"; do
  mkdir -p "${paths[i]%/*}"
  cp "$claimer" "${paths[i]}" || qb_abort "cannot copy the claimer to ${paths[i]@Q}"
  qb_start_x "APP$i" "App$i" "${paths[i]}" "App$i"
done
# Deeper than 4096 bytes: started from its own folder, reached step by step.
seg=$(printf 'd%.0s' {1..200})
long=$(
  cd "$apps" || exit 1
  for _ in {1..22}; do mkdir -p "$seg" && cd "$seg" || exit 1; done
  cp "$claimer" ./long-claimer && pwd
) || qb_abort "cannot make the long path"
# shellcheck disable=SC2016 # the inner shell's own arguments
qb_start_x LONG AppLong bash -c 'cd "$1" && for _ in {1..22}; do cd "$2" || exit 1; done &&
  exec env ./long-claimer AppLong' - "$apps" "$seg"
((${#long} > 4096)) || qb_abort "the long path is only ${#long} bytes"
unreachable=(LONG)
if qb_sandboxed SANDBOXED AppSandboxed "$claimer" claimer AppSandboxed; then
  unreachable+=(SANDBOXED)
else
  qb_note "not root, or no mount namespaces here: no sandboxed program"
fi
qb_start_settled "$APP0_WIN"

# The URI is ASCII of RFC 3986's path characters, and decodes to the path's bytes.
names_exactly() { # URI PATH
  # shellcheck disable=SC2016 # perl's own variables
  perl -e '
    my ($u, $p) = @ARGV;
    $u =~ s{^file://}{} or exit 1;
    $u =~ m{^(?:[A-Za-z0-9._~!\$&\x27()*+,;=:@/-]|%[0-9A-Fa-f]{2})*$} or exit 1;
    $u =~ s/%([0-9A-Fa-f]{2})/chr hex $1/ge;
    exit($u eq $p ? 0 : 1);' "$1" "$2"
}
shown_count() { wc -l <"$shown"; }
more_shown() { (($(shown_count) > $1)); }

qb_palette_from_tray || qb_abort "the tray icon shows no palette"
qb_check "the palette lists every program and Quillbar (it lists $COUNT)" \
  test "$COUNT" -eq $((${#paths[@]} + ${#unreachable[@]} + 1)) ||
  qb_abort "the palette's icons do not match the programs"
qb_click_tray || qb_abort "cannot click the tray icon"
qb_wait_no_window ProcessWin 10 || qb_abort "the palette stays"

for i in "${!paths[@]}"; do
  before=$(shown_count)
  qb_palette_from_tray || qb_abort "the tray icon shows no palette"
  qb_icon_menu "$i" $REVEAL || qb_abort "no contextual menu on icon $i"
  if ! qb_wait 10 more_shown "$before"; then
    qb_fail "reveal ${paths[i]@Q}: the file manager was asked nothing"
    continue
  fi
  uri=$(sed -n "$((before + 1))p" "$shown")
  qb_check "reveal ${paths[i]@Q}: the file manager gets ${uri@Q}" names_exactly "$uri" "${paths[i]}"
  qb_wait_no_window ProcessWin 10
done

# Revealing the long path's program and the sandboxed one asks the file
# manager nothing: the next thing it is asked is the first program's file.
before=$(shown_count)
for ((i = ${#paths[@]}; i < ${#paths[@]} + ${#unreachable[@]}; i++)); do
  qb_palette_from_tray || qb_abort "the tray icon shows no palette"
  qb_icon_menu "$i" $REVEAL || qb_abort "no contextual menu on icon $i"
  qb_wait_no_window ProcessWin 10
done
qb_palette_from_tray || qb_abort "the tray icon shows no palette"
qb_icon_menu 0 $REVEAL || qb_abort "no contextual menu on icon 0"
qb_wait 10 more_shown "$before" || qb_abort "the file manager was asked nothing for the first program"
uri=$(sed -n "$((before + 1))p" "$shown")
qb_check "revealing ${unreachable[*]} sent nothing; the next request is the first program's (${uri@Q})" \
  names_exactly "$uri" "${paths[0]}"
qb_wait_no_window ProcessWin 10

qb_check "SIGTERM ends Quillbar with status 0" qb_stop
qb_finish
