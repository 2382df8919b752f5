#!/usr/bin/env bash
# Installs the Debian packages that the Windows build and its tests under Wine need, when any is
# missing: the MinGW-w64 cross compiler and its tools (widl, windres), the interface definitions
# that widl compiles against, zlib built for MinGW, and Wine to run the results. The Linux build
# does not need any of them. Safe to run again: it does nothing when everything is there.
set -euo pipefail

packages=(
  g++-mingw-w64-x86-64 mingw-w64-tools libwine-dev libz-mingw-w64-dev
  wine wine64
)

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
