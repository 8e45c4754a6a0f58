#!/usr/bin/env bash
# Installs, only when missing, every Debian package the build, the tests and the
# program need. Safe to run again: it does nothing once everything is there.
set -euo pipefail

packages=(
  cmake ninja-build ccache g++ pkg-config mold
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libutfcpp-dev libogg-dev libvorbis-dev libtheora-dev libsamplerate0-dev
  libgl-dev libegl-dev libegl-mesa0 libgl1-mesa-dri libglx-mesa0
  xvfb xauth x11-utils xdotool libx11-dev libxdamage-dev
  zlib1g-dev libglm-dev rapidjson-dev libmeshoptimizer-dev libimgui-dev libnoise-dev
  libpng-dev libglu1-mesa-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev libyuv-dev
  libopenscenegraph-dev
  fonts-dejavu-core libfreetype-dev
  libboost-dev libtbb-dev
  libembree-dev
  libbullet-dev
  libeigen3-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
