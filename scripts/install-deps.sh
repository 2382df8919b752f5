#!/usr/bin/env bash
# Installs the Debian packages that building, testing and the demo need, when any is missing.
# Safe to run again: it does nothing when everything is there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libpugixml-dev libxml2-dev libboost-dev libstb-dev libtiff-dev zlib1g-dev
  libfreetype-dev libfontconfig-dev fonts-liberation fonts-arphic-uming hershey-fonts-data
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev clang-format-14
  python3 python3-ezdxf python3-matplotlib
  librsvg2-bin librsvg2-dev nlohmann-json3-dev librecad-data unzip
)

# `--slurm`: what `make test-slurm` needs, a single-node Slurm with munge.
# `--windows`: what the Windows build and its tests under Wine need: the MinGW-w64 cross compiler
# and its tools (widl, windres), the interface definitions widl compiles against, zlib built for
# MinGW, and Wine to run the results. The Linux build needs none of them.
case "${1:-}" in
  --slurm) packages=(slurm-wlm munge) ;;
  --windows)
    packages=(g++-mingw-w64-x86-64 mingw-w64-tools libwine-dev libz-mingw-w64-dev wine wine64)
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
