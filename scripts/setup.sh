#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Safe to run again: a no-op when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git clang-format
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-charts-dev qt6-svg-dev qt6-tools-dev qt6-tools-dev-tools qt6-translations-l10n
  libgl-dev libvulkan-dev libxkbcommon-dev
  libssl-dev openssl curl
  libcpp-httplib-dev nlohmann-json3-dev
  libsqlite3-dev sqlite3
  libxlsxwriter-dev libminizip-dev zlib1g-dev libsimdjson-dev
  fonts-wqy-microhei fontconfig
  xvfb xauth xdotool x11-utils poppler-utils
  python3 python3-xlrd python3-openpyxl python3-xlwt
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
else
  SUDO=
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
