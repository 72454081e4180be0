#!/usr/bin/env bash
# Installs every Debian 12 package that building, running, testing and benchmarking Orvin Tavel
# needs. Safe to run again: when everything is present it only asks dpkg and returns.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang-format ccache lld
  # Qt 6 (Debian 12 ships 6.4)
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-charts-dev qt6-svg-dev qt6-5compat-dev qt6-qpa-plugins libqt6sql6-sqlite
  qml6-module-qtqml qml6-module-qtqml-workerscript qml6-module-qtquick
  qml6-module-qtquick-controls qml6-module-qtquick-templates qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-shapes qml6-module-qtquick-dialogs
  qml6-module-qt5compat-graphicaleffects qml6-module-qtcharts qml6-module-qttest
  qml6-module-qt-labs-folderlistmodel
  # libraries
  qcoro-qt6-dev qtkeychain-qt6-dev libqrencode-dev libsodium-dev libssl-dev
  libcpp-httplib-dev nlohmann-json3-dev libsqlite3-dev libbenchmark-dev libsimdjson-dev
  # fonts the documents and screens use
  fonts-noto-core fonts-noto-mono fonts-noto-color-emoji
  # running the interface headless in tests, and looking at PDFs
  xvfb xauth xdotool poppler-utils curl
  # independent readers that check our barcodes and QR codes
  zbar-tools
  # an independent reader of the GSTR-1 JSON against its schema
  python3-jsonschema
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
