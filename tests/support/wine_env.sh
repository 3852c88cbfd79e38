#!/bin/bash
# The test run's Wine environment: one Xvfb display, one Wine prefix made once
# per run, one persistent wineserver. Used as a CTest fixture.
# The wineserver (which owns the program's sockets) and every test that uses
# it run inside a network namespace of their own with only loopback: the
# program's discovery beacons to 255.255.255.255 never leave this machine.
#   wine_env.sh start DIR   make DIR/prefix, start Xvfb and wineserver, write DIR/env.sh
#   wine_env.sh stop DIR    end every process of the prefix, the server and Xvfb
#   wine_env.sh prefix DIR  only make a prefix in DIR (used for extra test hosts)
set -u
cmd=$1
dir=$(realpath -m "$2")

wine_vars() {
  export WINEPREFIX=$1
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe="
  export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
}

# A new prefix whose programs all share one virtual desktop window, so that
# windows have frames in screenshots and keys from xdotool reach Wine's focus.
make_prefix() {
  local prefix=$1
  rm -rf "$prefix"
  mkdir -p "$(dirname "$prefix")"
  (
    wine_vars "$prefix"
    timeout 120 wineboot -i >/dev/null 2>&1
    timeout 60 wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    timeout 60 wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
    timeout 60 wineserver -w
  )
}

# Starts Xvfb on a display number that it picks itself, and prints that number
# once the server is ready. Xvfb takes the number by creating its lock file, a
# step that cannot succeed twice, so suites that start at the same moment never
# share a display (a check for a free number before starting could).
start_xvfb() {
  local dir=$1 display
  read -r -t "$XVFB_READY_TIMEOUT" display < <(
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>&1 >"$dir/xvfb.log" 2>&1 &
    echo $! >"$dir/xvfb.pid")
  if [ -z "$display" ]; then
    echo "Xvfb did not start within $XVFB_READY_TIMEOUT s (see $dir/xvfb.log)" >&2
    return 1
  fi
  echo "$display"
}
XVFB_READY_TIMEOUT=30

case $cmd in
start)
  "$0" stop "$dir" >/dev/null 2>&1
  mkdir -p "$dir"
  display=$(start_xvfb "$dir") || exit 1
  netns=ftlocal-$display
  ip netns del "$netns" 2>/dev/null
  ip netns add "$netns"
  ip netns exec "$netns" ip link set lo up
  # The limited broadcast needs a route; this one keeps it on loopback.
  ip netns exec "$netns" ip route add default dev lo
  echo "$netns" >"$dir/netns"
  make_prefix "$dir/prefix"
  cat >"$dir/env.sh" <<EOT
export FT_NETNS=$netns
export DISPLAY=:$display
export WINEPREFIX=$dir/prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe="
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
EOT
  (. "$dir/env.sh"; ip netns exec "$netns" setsid wineserver -p >/dev/null 2>&1 </dev/null &
   # Start Wine's own services and the desktop now, detached from any pipe.
   timeout 60 ip netns exec "$netns" wine cmd /c exit >/dev/null 2>&1 </dev/null)
  echo "wine environment ready: display :$display, prefix $dir/prefix, network namespace $netns"
  ;;
prefix)
  make_prefix "$dir"
  ;;
stop)
  if [ -f "$dir/env.sh" ]; then
    (. "$dir/env.sh"; timeout 30 wineserver -k >/dev/null 2>&1)
  fi
  if [ -f "$dir/xvfb.pid" ]; then
    kill "$(cat "$dir/xvfb.pid")" 2>/dev/null
    rm -f "$dir/xvfb.pid"
  fi
  if [ -f "$dir/netns" ]; then
    netns=$(cat "$dir/netns")
    pids=$(ip netns pids "$netns" 2>/dev/null)
    [ -n "$pids" ] && kill -9 $pids 2>/dev/null
    ip netns del "$netns" 2>/dev/null
    rm -f "$dir/netns"
  fi
  rm -f "$dir/env.sh"
  ;;
*)
  echo "usage: $0 start|stop|prefix DIR" >&2; exit 2
  ;;
esac
