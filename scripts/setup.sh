#!/usr/bin/env bash
# Installs what the build needs on a fresh Debian machine (as root); does nothing when all is there.
set -euo pipefail
# zlib: the checksums' CRC-32 (lib32z1-dev for the 32-bit builds); pugixml: the tree benchmark's
# comparison only; fmt (header-only): the tree library's number digits.
# clang and its run-time libraries: the fuzz targets.
packages=(cmake ninja-build g++ g++-multilib libgtest-dev libgmock-dev googletest libbenchmark-dev
          zlib1g-dev lib32z1-dev libpugixml-dev libfmt-dev clang libclang-rt-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  # g++-multilib, lib32z1-dev, clang and libclang-rt-dev are optional: without them the 32-bit
  # builds are left out or compute their checksums without zlib, and the fuzz targets are left out.
  required=()
  for p in "${missing[@]}"; do
    [[ "$p" == g++-multilib || "$p" == lib32z1-dev || "$p" == clang || "$p" == libclang-rt-dev ]] ||
      required+=("$p")
  done
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null ||
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${required[@]}" >/dev/null
fi

# The host stand-in's geometry kernel: Open CASCADE 7.6 (libtbb-dev completes its TKernel), without
# the recommended packages.
occt=(libocct-foundation-dev libocct-modeling-data-dev libocct-modeling-algorithms-dev libocct-data-exchange-dev
  libtbb-dev)
missing=()
for p in "${occt[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
