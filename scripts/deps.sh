#!/usr/bin/env bash
# Installs what the build and every test need, and nothing when all of it is there.
# Safe to run again and again: apt is only touched when a package is missing.
set -euo pipefail

# The one list of packages.
PACKAGES=(
  # build
  build-essential cmake ninja-build
  qt6-base-dev libqt6dbus6
  # SVG icons: Qt's svg image plugin
  libqt6svg6
  libgtest-dev libgmock-dev libbenchmark-dev
  libx11-dev libxres-dev libxtst-dev libxi-dev libxfixes-dev libxcb-randr0-dev
  # fuzzing (scripts/fuzz.sh): clang and its libFuzzer and sanitizer runtimes
  clang libclang-rt-14-dev
  # desktop tests and scripts/run.sh: a virtual display, window managers (openbox,
  # and xfwm4 with its own compositor, fluxbox and icewm to compare; xfwm4 reads
  # its settings through xfconfd), a compositor for translucency, a tray host,
  # and tools to drive and see it
  xvfb xauth xfonts-base openbox xfwm4 xfconf fluxbox icewm xcompmgr trayer
  # fluxbox's recommended wallpaper setter: without one its stock start-up
  # leaves an error window (xmessage) on the desktop
  hsetroot
  xdotool x11-apps x11-utils xclip imagemagick xterm
  # two monitors for the desktop tests: Xorg's dummy video driver, arranged by xrandr
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
  # an XSETTINGS manager, as Xfce, MATE, Cinnamon and GNOME run one
  xsettingsd
  dbus-x11 procps
  # the program's thread stacks when a desktop test gives up
  gdb
  # fonts: Latin, and Hangul for the donation window
  fonts-dejavu-core fonts-nanum
  # the click sound (aplay), where the machine has an audio device
  alsa-utils
)

missing=()
for pkg in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
  [[ $status == installed ]] || missing+=("$pkg")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

sudo=()
if ((EUID != 0)); then
  if command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
  else
    echo "deps.sh: missing packages (${missing[*]}) and not root; install them and try again" >&2
    exit 1
  fi
fi

echo "deps.sh: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
