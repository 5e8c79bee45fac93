#!/usr/bin/env bash
# Installs the Debian packages that building, testing, screenshots and the demo need.
# Only missing packages are installed; silent when everything is present.
set -euo pipefail

packages=(
  cmake ninja-build make g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 libqt6sql6-sqlite qt6-charts-dev qt6-qpa-plugins qt6-translations-l10n
  libgtest-dev libgmock-dev libbenchmark-dev
  libpugixml-dev nlohmann-json3-dev libcurl4-openssl-dev libssl-dev openssl
  gettext python3 python3-pyftpdlib python3-openssl
  libmosquitto-dev mosquitto mosquitto-clients
  fonts-roboto fonts-dejavu-core xvfb xauth imagemagick valgrind
)

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
