#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the demo need.
set -euo pipefail
PKGS=(
  cmake ninja-build g++ clang libclang-rt-14-dev clang-format pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-httpserver-dev qt6-websockets-dev libboost-dev
  qt6-image-formats-plugins qt6-qpa-plugins qt6-translations-l10n
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-dialogs qml6-module-qtquick-templates qml6-module-qtquick-window
  qml6-module-qtqml-workerscript qml6-module-qttest qml6-module-qtquick-shapes
  qml6-module-qt-labs-folderlistmodel
  nlohmann-json3-dev libavahi-client-dev libavahi-compat-libdnssd-dev avahi-daemon avahi-utils
  dbus iproute2 liblo-dev liblo-tools
  fonts-material-design-icons-iconfont libbenchmark-dev xvfb xauth ffmpeg libgl-dev libxcb1-dev xdotool
  librsvg2-bin desktop-file-utils appstream dpkg-dev lintian
  libqrencode-dev chromium chromium-driver python3-selenium
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
