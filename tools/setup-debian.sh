#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
# Works as root (or through sudo) on a fresh machine, without prompts.
set -euo pipefail
packages=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev googletest libbenchmark-dev
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev zlib1g-dev wine wine64 fonts-liberation xvfb xauth
  xdotool imagemagick nasm mtools dosfstools fdisk zip unzip seabios nodejs)
# npm comes with some Node.js packages; Debian's own is a separate package.
command -v npm >/dev/null 2>&1 || packages+=(npm)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
