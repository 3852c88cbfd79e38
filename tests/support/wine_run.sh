#!/bin/bash
# Runs one Windows program of the project in the test run's Wine environment,
# with a bound on its time.   wine_run.sh TESTENV_DIR program.exe [args...]
dir=$1; shift
if [ ! -f "$dir/env.sh" ]; then
  echo "no Wine environment in $dir (run the wine_env fixture)" >&2; exit 1
fi
. "$dir/env.sh"
# Without address-space randomization: see WINE_LAYOUT_FIXED in ftharness.py.
exec ip netns exec "$FT_NETNS" setarch -R timeout -k 5 "${FT_WINE_TIMEOUT:-280}" wine "$@"
