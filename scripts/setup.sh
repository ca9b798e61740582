#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Safe to run again.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  clang clang-format libclang-rt-14-dev libffi-dev libjpeg-dev libjpeg-turbo-progs
  qt6-base-dev qt6-serialport-dev libqscintilla2-qt6-dev libxcb1-dev
  xvfb xauth socat strace python3-olefile libgsf-bin
  firebird3.0-server firebird3.0-server-core firebird3.0-utils
  firebird-dev libfbclient2 libib-util
  lua5.4 luajit imagemagick systemd
  qt6-svg-dev qt6-multimedia-dev qt6-translations-l10n
  openbox xdotool wmctrl ccache xdg-utils
  dbus at-spi2-core adwaita-icon-theme
)

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: run as root to install packages (skipping)" >&2
  exit 0
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
# The server install must never prompt for the SYSDBA password.
FB_PW="${VELMORA_FB_SYSDBA_PASSWORD:-masterkey}"
echo "firebird3.0-server shared/firebird/sysdba_password/first_install password $FB_PW" | debconf-set-selections
echo "firebird3.0-server shared/firebird/enabled boolean false" | debconf-set-selections || true

apt_opts=(-o DPkg::Lock::Timeout=600 -y --no-install-recommends)
apt-get -o DPkg::Lock::Timeout=600 update
apt-get "${apt_opts[@]}" install "${missing[@]}"
