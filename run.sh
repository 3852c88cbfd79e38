#!/bin/bash
# Builds FileTransfer.exe and starts it under Wine (with Chinese texts), in
# Wine's virtual desktop of its own prefix build/run-prefix (a prefix given in
# WINEPREFIX is used as it is). Without a display, it starts a virtual one
# (Xvfb :77) and says so.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
cmake -S . -B build/win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/win --target FileTransfer

export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe="
if [ -z "${WINEPREFIX:-}" ]; then
  export WINEPREFIX=$PWD/build/run-prefix
  # Made as the tests make theirs: Wine's virtual desktop (the window gets its
  # frame without a window manager, as on a bare Xvfb) and the font of the
  # caption buttons. A prefix that an older set-up made is made anew.
  tests/support/wine_env.sh prefix-once "$WINEPREFIX"
fi
if [ -z "${DISPLAY:-}" ]; then
  export DISPLAY=:77
  if [ ! -e /tmp/.X11-unix/X77 ]; then
    # -noreset: a server that resets when its last client leaves drops
    # connections that come meanwhile (a program starting as another ends).
    Xvfb :77 -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    sleep 1
  fi
  echo "No display was set: running on the virtual display :77 (screenshot: DISPLAY=:77 import -window root shot.png)"
fi
mkdir -p build/run
cd build/run   # the Received folder appears here
# Without address-space randomization: Debian's Wine has no preloader to keep
# its fixed addresses free, and about one start in several thousand fails.
exec setarch -R wine ../win/FileTransfer.exe
