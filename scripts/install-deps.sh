#!/bin/sh
# Installs the Debian packages Ostrel needs to build, test and run, only when some are missing.
# Runs as root (or through sudo when it is available); apt-get update runs once, before the install.
set -eu

PACKAGES="cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
  qt6-base-dev qt6-svg-dev qt6-webengine-dev libqscintilla2-qt6-dev libcurl4-openssl-dev \
  libgl-dev libpff-dev libbfio-dev libgsf-1-dev libxapian-dev libpoppler-cpp-dev libzip-dev xvfb xauth openssl python3 ca-certificates \
  dpkg-dev desktop-file-utils appstream xdg-utils libglib2.0-bin poppler-utils \
  libqpdf-dev qpdf"

missing=""
for package in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $package"
  fi
done

[ -z "$missing" ] && exit 0

echo "Installing missing packages:$missing"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else
    echo "These packages are missing and this user cannot install them:$missing" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
# shellcheck disable=SC2086
$SUDO apt-get install -y --no-install-recommends $missing
