#!/bin/bash
# Installs everything that building, running and testing need on a Debian
# machine, when it is missing: the MinGW-w64 cross compiler, Wine, Xvfb, the
# Chinese locale and font, GoogleTest's sources, clang for the sanitizers and
# fuzzers, and the tools the end-to-end tests use.
set -euo pipefail

PACKAGES=(
  cmake ninja-build python3 git
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  googletest clang libclang-rt-14-dev
  wine wine64 fonts-wine xvfb xdotool x11-utils imagemagick fonts-wqy-microhei locales
  iproute2 util-linux procps curl wget python3-requests chromium zbar-tools ffmpeg
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for package in "${PACKAGES[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  as_root apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Wine takes code page 936 from a Chinese locale: the program's texts need it.
if ! locale -a 2>/dev/null | grep -qi '^zh_CN\.utf-\?8$'; then
  as_root sed -i 's/^# *\(zh_CN.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
  as_root locale-gen >/dev/null
fi
