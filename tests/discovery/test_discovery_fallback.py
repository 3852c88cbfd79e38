"""A computer without any address (its link is up, its DHCP lease has not
come) announces nothing, and never loopback; its HTTP address label falls
back to 127.0.0.1. It lists nobody meanwhile, not even beacons that come
over loopback (they are its own), and its discovery keeps listening: once
the address comes, a device on the network is listed."""
import unittest

import testnet
from discovery_e2e import BEACON_INTERVAL, HEAR_TIMEOUT, Peer, beacon, http_label, target_box, wait_for_box


class DiscoveryWithoutAddressTest(unittest.TestCase):
    def test_host_without_address_announces_nothing_and_keeps_listening(self):
        net = testnet.TestNet(1, tag="discfall")
        self.addCleanup(net.close)
        lan_peer = net.hosts[0]
        lone = net.add_host(addressed=False)
        # A route, so that a beacon would have a way out if one were sent.
        lone.ip("route", "add", "default", "dev", "eth0")

        # The program holds the port, so its host's wire is sniffed (every
        # interface, loopback included); the LAN listens too.
        sniffer = Peer(lone, "sniff", 2 * BEACON_INTERVAL + 2)
        self.addCleanup(sniffer.stop)
        app = lone.start_app()
        self.addCleanup(app.kill)
        listener = Peer(lan_peer, "listen", 2 * BEACON_INTERVAL + 1)
        self.addCleanup(listener.stop)
        self.assertEqual(sniffer.datagrams(), [], "a computer without an address sends no beacon")
        self.assertEqual(listener.datagrams(), [])
        self.assertEqual(http_label(app), "127.0.0.1")

        # Beacons over loopback come from this very computer: never listed.
        sent = Peer(lone, "send", "127.0.0.1", 0.02, beacon("127.0.0.1").hex(), beacon("10.0.0.7").hex())
        self.assertEqual(sent.wait(), 0)
        # A device on the network beacons all along (to this host's address to be).
        chorus = Peer(lan_peer, "chorus", lone.address, 120, lan_peer.address)
        self.addCleanup(chorus.stop)
        self.assertEqual(wait_for_box(app, lambda entries, current: entries, timeout=BEACON_INTERVAL + 1), ([], -1))

        # The lease comes: the device is heard.
        lone.add_address(default_route=True)
        got = wait_for_box(app, lambda entries, current: entries, timeout=HEAR_TIMEOUT)
        self.assertEqual(got, ([lan_peer.address], -1))
        self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    unittest.main()
