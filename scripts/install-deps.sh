#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing: with --game
# those the game alone needs (make play, install, package); with --web those of the web
# build and its tests (make web, web-serve, web-test: emscripten, the acorn module its
# optimiser needs, Chromium for the browser tests, and the header-only libraries the web
# build takes from the system); otherwise those of the game, the tests, the benchmarks,
# the fuzz targets and the formatting check.
# As root it runs apt-get; otherwise it prints the one command to run and fails.
set -euo pipefail

if [[ "${1:-}" == "--web" ]]; then
  packages=(
    cmake ninja-build emscripten node-acorn nodejs chromium python3
    libglm-dev nlohmann-json3-dev libfmt-dev libcli11-dev libstb-dev libtinygltf-dev
  )
else
  packages=(
    build-essential cmake ninja-build pkg-config
    libbullet-dev libglm-dev nlohmann-json3-dev libsdl2-dev libgl-dev libimgui-dev
    libepoxy-dev libsdl2-mixer-dev libtinygltf-dev
    libfmt-dev libcli11-dev libstb-dev
    libgl1-mesa-dri fonts-dejavu-core
  )
  if [[ "${1:-}" != "--game" ]]; then
    packages+=(
      clang-format
      clang-14 libfuzzer-14-dev
      googletest libgtest-dev libgmock-dev libbenchmark-dev
      xvfb evilwm wmctrl x11-utils
      python3-jsonschema
    )
  fi
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi

if [[ $(id -u) -eq 0 ]]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing packages: ${missing[*]}" >&2
  echo "Run: sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
