"""A computer without any address (its link is up, its DHCP lease has not
come) announces nothing, and never loopback; its discovery keeps listening,
and its HTTP address label falls back to 127.0.0.1. A beacon that carries
loopback is never listed under loopback."""
import unittest

import testnet
from discovery_e2e import BEACON_INTERVAL, Peer, beacon, http_label, send_datagrams, target_box, wait_for_box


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

        # Still listening: a beacon that reaches it is listed; one that
        # announces loopback from this very computer is not.
        send_datagrams(lone, "127.0.0.1", [beacon("127.0.0.1"), beacon("10.0.0.7")], gap=0.02)
        got = wait_for_box(app, lambda entries, current: entries)
        self.assertEqual(got, (["10.0.0.7"], 0))
        self.assertEqual(target_box(app), (["10.0.0.7"], 0))
        self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    unittest.main()
