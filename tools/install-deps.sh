#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; does nothing when all are present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang lld
  libsdl2-dev libx11-dev libwayland-dev libpng-dev libjpeg62-turbo-dev zlib1g-dev libfreetype-dev libagg-dev
  libtinyxml2-dev libjsoncpp-dev libvorbis-dev libogg-dev libboost-dev
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
