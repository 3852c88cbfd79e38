#!/bin/sh
# Makes the calling process one host of a test network, then runs COMMAND.
#
#   ip netns exec NS unshare --mount --uts sh enter_host.sh ETC_DIR HOSTNAME COMMAND [ARGS...]
#
# `ip netns exec` gives the network; `unshare` gives a private mount table and
# host name, so the files bound here and the name set here are seen by this
# process and its children only. ETC_DIR holds the host's own `hosts`,
# `nsswitch.conf` and `resolv.conf`: name look-ups answer from its hosts file
# alone and never send a query to a name server outside the test network.
set -e
etc=$1
name=$2
shift 2
for f in hosts nsswitch.conf resolv.conf; do
  if [ -e "/etc/$f" ] && [ -e "$etc/$f" ]; then
    mount --bind "$etc/$f" "/etc/$f"
  fi
done
hostname "$name"
exec "$@"
