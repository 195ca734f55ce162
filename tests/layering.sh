#!/usr/bin/env bash
# The layers' rule, checked on the sources and on how they are compiled:
#   - the program (core, palette, activation, windows) includes no Qt or X11
#     header and none of the platform's insides (its private headers, a host);
#     only the entry point picks the desktop host;
#   - the framework includes nothing of the kit or of a host beyond the Host
#     interface; the kit nothing of a host beyond that interface;
#   - the framework's and kit's public headers include no Qt, X11 or private
#     header, so the program compiles without Qt's include paths;
#   - and it does: the program's library is compiled with none of them.
# Usage: layering.sh SOURCE_DIR [compile_commands.json]
set -uo pipefail

src=${1:?usage: layering.sh SOURCE_DIR [compile_commands.json]}
commands=${2:-}
cd "$src" || exit 2

# Headers only the platform may see: they carry Qt types.
private='platform/framework/(PictureData|PictureCaches)\.h|platform/kit/CGImageData\.h'
toolkit='^(Q[A-Za-z0-9_]*|Qt[A-Za-z0-9_]*/.*|q[a-z0-9_]*\.h|X11/.*|X11|xcb/.*|xcb)$'

failures=0
fail() {
  echo "layering: $1" >&2
  failures=$((failures + 1))
}

# "file:line:header" for each #include of the given files.
includes() {
  grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$@" 2>/dev/null |
    sed -E 's/^([^:]*):([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]*)[>"].*/\1:\2:\3/'
}

# Every include in FILES of a header that matches PATTERN, and not EXCEPT
# ("" for none), breaks RULE.
forbid() {
  local rule=$1 pattern=$2 except=$3
  shift 3
  local file line header
  while IFS=: read -r file line header; do
    [[ -n $header && $header =~ $pattern ]] || continue
    [[ -n $except && $header =~ $except ]] && continue
    fail "$file:$line includes <$header>: $rule"
  done < <(includes "$@")
}

mapfile -t program < <(find core palette activation windows -name '*.cpp' -o -name '*.h' | sort)
mapfile -t entry < <(printf '%s\n' "${program[@]}" | grep -E '^core/main\.cpp$')
mapfile -t program_lib < <(printf '%s\n' "${program[@]}" | grep -vE '^core/main\.cpp$')
mapfile -t framework < <(find platform/framework -name '*.cpp' -o -name '*.h' | sort)
mapfile -t kit < <(find platform/kit -name '*.cpp' -o -name '*.h' | sort)
mapfile -t public_headers < <(find platform/framework platform/kit -name '*.h' | sort |
  grep -vE "^($private)$")

if ((${#program[@]} == 0 || ${#framework[@]} == 0 || ${#kit[@]} == 0)); then
  echo "layering: no sources found under $src" >&2
  exit 2
fi

forbid "the program includes neither Qt nor X11" "$toolkit" "" "${program[@]}"
forbid "the program stays out of the platform's insides" "^($private|platform/host/.*)$" "" \
  "${program_lib[@]}"
forbid "the entry point picks the desktop host and stays out of the rest" \
  "^($private|platform/host/.*)$" '^platform/host/desktop/DesktopHost\.h$' "${entry[@]}"
forbid "the framework stands below the kit and the hosts" '^platform/(kit|host)/' \
  '^platform/host/Host\.h$' "${framework[@]}"
forbid "the kit stands below the hosts" '^platform/host/' '^platform/host/Host\.h$' "${kit[@]}"
forbid "a public header of the platform is free of Qt and X11" "$toolkit" "" \
  "${public_headers[@]}"
forbid "a public header of the platform keeps the platform's insides out" \
  "^($private|platform/host/.*)$" "" "${public_headers[@]}"

# The program's library is compiled without Qt's or X11's include paths.
if [[ -n $commands ]]; then
  if [[ ! -f $commands ]]; then
    fail "$commands is missing: configure with CMAKE_EXPORT_COMPILE_COMMANDS"
  else
    found=$(grep -cE '"command":.*qb_program\.dir' "$commands")
    ((found > 0)) || fail "no compile command of qb_program in $commands"
    while IFS= read -r path; do
      fail "qb_program is compiled with the include path $path"
    done < <(grep -E '"command":.*qb_program\.dir' "$commands" |
      grep -oE '(-I|-isystem )[^ ]*' | sed -E 's/^(-I|-isystem )//' | sort -u |
      grep -E '[Qq]t[56]?(/|$)|/Qt[A-Z]|X11|xcb')
  fi
fi

if ((failures > 0)); then
  echo "layering: $failures break(s) of the layers" >&2
  exit 1
fi
echo "layering: ${#program[@]} program, ${#framework[@]} framework and ${#kit[@]} kit files" \
  "keep to their layers"
