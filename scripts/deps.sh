#!/usr/bin/env bash
# Installs the Debian packages the build needs; silent when all are present.
# Sourced by ./play and ./test so a brand-new machine needs nothing by hand.
set -euo pipefail

DEPS_PACKAGES=(
  cmake ninja-build g++ pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libluajit-5.1-dev libsqlite3-dev nlohmann-json3-dev libtinyxml2-dev libstb-dev zlib1g-dev libdeflate-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev
  openjdk-17-jdk-headless
  fonts-dejavu-core
)

deps_install() { deps_install_packages "${DEPS_PACKAGES[@]}"; }

# Installs the named Debian packages that are missing; silent when none is.
deps_install_packages() {
  local missing=()
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq >/dev/null
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}
