#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when missing.
# Idempotent and quiet when everything is there; needs root (or sudo) only
# when something has to be installed.
set -euo pipefail

packages=(
  cmake g++ make ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libx11-dev libxext-dev libxtst-dev libxft-dev libxrender-dev libxrandr-dev
  libfontconfig-dev libjpeg-dev libpng-dev fonts-ipafont-gothic
  xvfb xserver-xephyr x11-apps x11-utils imagemagick openbox xscreensaver-data xscreensaver
  clang-format clang-tidy clang libclang-rt-14-dev x11-xserver-utils
  g++-mingw-w64-i686-win32 dpkg-dev wine wine32:i386
  libmypaint-dev libcairo2-dev libpixman-1-dev
  lintian desktop-file-utils libxml2-utils mandoc xdotool
  xsecurelock mate-screensaver dbus-x11
  at-spi2-core python3-gi libglib2.0-bin dconf-gsettings-backend
  libwayland-dev libwayland-bin wayland-protocols
  sway grim wayvnc swayidle weston xwayland faketime
)

# The compositors and screen-saver hosts of the end-to-end tests refuse to
# run as root: the tests run them as this ordinary user.
test_user=lumivane-host-test
if [ "$(id -u)" -eq 0 ] && ! id "$test_user" >/dev/null 2>&1; then
  useradd --create-home --shell /bin/bash "$test_user"
fi

# Wine runs the Windows build's 32-bit programs.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "Adding the i386 architecture for Wine"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo dpkg --add-architecture i386
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
