"""A computer whose own name does not resolve (and that has no network link,
the only case in which Wine falls back) announces 127.0.0.1 and takes a
beacon carrying 127.0.0.1 for its own."""
import unittest

import testnet
from discovery_e2e import Peer, beacon, send_datagrams, target_box, wait_for_box

# Two beacons: by the time the second leaves, the first has come back and
# been handled. The program's start under load comes first; a bound for
# failing, not a figure.
BEACONS_WATCHED = 2
WATCH_SECONDS = 60


class DiscoveryFallbackTest(unittest.TestCase):
    def test_fallen_back_copy_announces_loopback_and_drops_it_as_its_own(self):
        net = testnet.TestNet(0, tag="discfall")
        self.addCleanup(net.close)
        lone = net.add_host(resolvable=False, connected=False)

        # The program holds the port, so the beacons are read off the wire.
        sniffer = Peer(lone, "sniff", WATCH_SECONDS, BEACONS_WATCHED)
        self.addCleanup(sniffer.stop)
        app = lone.start_app()
        self.addCleanup(app.kill)
        datagrams = sniffer.datagrams()
        self.assertEqual(len(datagrams), BEACONS_WATCHED, datagrams)
        for d in datagrams:
            self.assertEqual(d["data"], beacon("127.0.0.1"))
            self.assertEqual(d["src"][1], 9999)
            self.assertEqual(d["dst"], "255.255.255.255")
        self.assertEqual(target_box(app), ([], -1), "its own beacon came back and was dropped")

        # A beacon of another fallen-back copy looks the same and is dropped too.
        send_datagrams(lone, "127.0.0.1", [beacon("127.0.0.1"), beacon("10.0.0.7")], gap=0.02)
        got = wait_for_box(app, lambda entries, current: entries)
        self.assertEqual(got, (["10.0.0.7"], 0))
        self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    unittest.main()
