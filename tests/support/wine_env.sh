#!/bin/bash
# The test run's Wine environment: one Xvfb display, one Wine prefix made once
# per run, one persistent wineserver. Used as a CTest fixture.
# The wineserver (which owns the program's sockets) and every test that uses
# it run inside a network namespace of their own with only loopback: the
# program's discovery beacons to 255.255.255.255 never leave this machine.
#   wine_env.sh start DIR   make DIR/prefix, start Xvfb and wineserver, write DIR/env.sh
#   wine_env.sh stop DIR    end every process of the prefix, the server and Xvfb
#   wine_env.sh prefix DIR  only make a prefix in DIR (used for extra test hosts)
#   wine_env.sh prefix-once DIR  the same, unless DIR holds a prefix that this
#                           set-up made (run.sh's own prefix)
#   wine_env.sh display DIR FIRST  only start an Xvfb, on the first free display
#                           from FIRST on; prints its number (stop DIR ends it)
set -u
cmd=$1
dir=$(realpath -m "$2")

wine_vars() {
  export WINEPREFIX=$1
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe="
  export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
}

# Marlett, the font in which Windows draws the caption buttons: Wine paints
# minimize, maximize and close as its characters "0", "1" and "r". Wine's copy
# comes with fonts-wine, in /usr/share/wine/fonts, but Debian's build of Wine 8
# looks for that folder as "<data folder>\../fonts", a path that Wine's own
# file layer refuses (STATUS_OBJECT_NAME_INVALID), so no font of it is ever
# loaded and "Marlett" falls back to the default font (WenQuanYi Micro Hei in
# the Chinese locale, DejaVu Sans in others): the buttons show those letters.
# The prefix's own Fonts folder, which Wine reads at every start, is where
# Windows keeps it. Only Marlett goes there: the folder's bitmap fonts have no
# Chinese glyphs and would replace the System font, and its other TrueType
# fonts change nothing that the program shows.
CAPTION_FONT=/usr/share/wine/fonts/marlett.ttf
# Raised whenever make_prefix changes: run.sh makes its prefix anew when the
# one it has was made by another set-up.
PREFIX_SETUP=2

# A new prefix whose programs all share one virtual desktop window, so that
# windows have frames in screenshots and keys from xdotool reach Wine's focus,
# and whose caption buttons are drawn as on Windows.
make_prefix() {
  local prefix=$1
  if [ ! -f "$CAPTION_FONT" ]; then
    echo "$CAPTION_FONT is missing (package fonts-wine): caption buttons would show letters" >&2
    return 1
  fi
  rm -rf "$prefix"
  mkdir -p "$(dirname "$prefix")"
  (
    wine_vars "$prefix"
    # Wine without address-space randomization: see WINE_LAYOUT_FIXED in ftharness.py.
    setarch -R timeout 120 wineboot -i >/dev/null 2>&1
    setarch -R timeout 60 wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    setarch -R timeout 60 wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
    timeout 60 wineserver -w
  )
  [ -f "$prefix/system.reg" ] || { echo "wineboot made no prefix in $prefix" >&2; return 1; }
  cp "$CAPTION_FONT" "$prefix/drive_c/windows/Fonts/" || return 1
  echo "$PREFIX_SETUP" >"$prefix/ft-prefix-setup"
}

# Whether display N is held: its lock file names a live process, or its
# socket exists without a lock file (a server that is not ours to judge). A
# lock left by a killed server does not count: Xvfb takes such a lock over.
display_held() {
  local n=$1 owner
  if [ -e /tmp/.X$n-lock ]; then
    owner=$(tr -d ' ' 2>/dev/null </tmp/.X$n-lock)
    [ -n "$owner" ] && kill -0 "$owner" 2>/dev/null
  else
    [ -e /tmp/.X11-unix/X$n ]
  fi
}

# Waits until Xvfb PID holds display N (its pid in the lock file, its socket
# made) and says yes, or until it has ended or the bound is reached.
xvfb_owns_display() {
  local pid=$1 n=$2 deadline=$((SECONDS + XVFB_READY_TIMEOUT))
  while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
    if [ "$(tr -d ' ' 2>/dev/null </tmp/.X$n-lock)" = "$pid" ] && [ -S /tmp/.X11-unix/X$n ]; then
      return 0
    fi
    sleep 0.05
  done
  return 1
}

# Starts Xvfb on the first free display from FIRST on, writes its pid to
# DIR/xvfb.pid and prints the number. Two runs that start at the same moment
# may choose the same number: Xvfb's lock file decides, as only one server
# can make it, and the other server ends at once and the next number is tried.
# -noreset: an X server resets when its last client leaves, and drops every
# connection that arrives during the reset. Wine's desktop process leaves
# whenever no Wine program runs, so a display of the tests often has no
# client; a program or a host's desktop starting just then could not open
# the display.
start_xvfb() {
  local dir=$1 first=$2 n pid
  for n in $(seq "$first" $((first + 99))); do
    display_held "$n" && continue
    Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp -noreset >"$dir/xvfb.log" 2>&1 </dev/null &
    pid=$!
    if xvfb_owns_display "$pid" "$n"; then
      echo "$pid" >"$dir/xvfb.pid"
      echo "$n" >"$dir/display"
      echo "$n"
      return 0
    fi
    if kill -0 "$pid" 2>/dev/null; then
      kill "$pid"
      echo "Xvfb :$n did not start within $XVFB_READY_TIMEOUT s (see $dir/xvfb.log)" >&2
      return 1
    fi
  done
  echo "no free X display from :$first on" >&2
  return 1
}
XVFB_READY_TIMEOUT=30
RUN_DISPLAYS_FROM=100

case $cmd in
start)
  "$0" stop "$dir" >/dev/null 2>&1
  mkdir -p "$dir"
  display=$(start_xvfb "$dir" $RUN_DISPLAYS_FROM) || exit 1
  netns=ftlocal-$display
  ip netns del "$netns" 2>/dev/null
  ip netns add "$netns"
  ip netns exec "$netns" ip link set lo up
  # The limited broadcast needs a route; this one keeps it on loopback.
  ip netns exec "$netns" ip route add default dev lo
  echo "$netns" >"$dir/netns"
  make_prefix "$dir/prefix" || exit 1
  cat >"$dir/env.sh" <<EOT
export FT_NETNS=$netns
export DISPLAY=:$display
export WINEPREFIX=$dir/prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe="
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
EOT
  (. "$dir/env.sh"; ip netns exec "$netns" setarch -R setsid wineserver -p >/dev/null 2>&1 </dev/null &
   # Start Wine's own services and the desktop now, detached from any pipe.
   timeout 60 ip netns exec "$netns" setarch -R wine cmd /c exit >/dev/null 2>&1 </dev/null)
  echo "wine environment ready: display :$display, prefix $dir/prefix, network namespace $netns"
  ;;
prefix)
  make_prefix "$dir"
  ;;
prefix-once)
  # Keeps a prefix that this set-up made (run.sh's, between runs).
  [ "$(cat "$dir/ft-prefix-setup" 2>/dev/null)" = "$PREFIX_SETUP" ] || make_prefix "$dir"
  ;;
display)
  mkdir -p "$dir"
  start_xvfb "$dir" "$3"
  ;;
stop)
  # What this folder records may be stale (a run that was killed): its
  # display number, and with it the network namespace's name, may belong to
  # another run by now. Only what is still ours is ended.
  n=$(cat "$dir/display" 2>/dev/null)
  [ -z "$n" ] && n=$(sed -n 's/^export DISPLAY=://p' "$dir/env.sh" 2>/dev/null)
  pid=$(cat "$dir/xvfb.pid" 2>/dev/null)
  ours=no
  if [ -n "$n" ] && [ -n "$pid" ] && [ "$(tr -d ' ' 2>/dev/null </tmp/.X$n-lock)" = "$pid" ]; then
    ours=yes
  fi
  if [ -f "$dir/env.sh" ]; then
    (. "$dir/env.sh"; timeout 30 wineserver -k >/dev/null 2>&1)
  fi
  if [ -f "$dir/netns" ]; then
    netns=$(cat "$dir/netns")
    # The namespace is named after the display: ours while our server holds
    # the display, or while nobody does.
    if [ $ours = yes ] || { [ -n "$n" ] && ! display_held "$n"; }; then
      pids=$(ip netns pids "$netns" 2>/dev/null)
      [ -n "$pids" ] && kill -9 $pids 2>/dev/null
      ip netns del "$netns" 2>/dev/null
    fi
    rm -f "$dir/netns"
  fi
  [ $ours = yes ] && kill "$pid" 2>/dev/null
  rm -f "$dir/xvfb.pid" "$dir/display" "$dir/env.sh"
  ;;
*)
  echo "usage: $0 start|stop|prefix|prefix-once DIR | display DIR FIRST" >&2; exit 2
  ;;
esac
