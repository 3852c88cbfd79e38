#!/bin/bash
# Runs a command inside the test run's network namespace (loopback only),
# where the run's wineserver lives:   in_local_net.sh TESTENV_DIR command...
dir=$1; shift
if [ ! -f "$dir/env.sh" ]; then
  echo "no Wine environment in $dir (run the wine_env fixture)" >&2; exit 1
fi
. "$dir/env.sh"
exec ip netns exec "$FT_NETNS" "$@"
