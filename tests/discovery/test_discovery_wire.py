"""The discovery beacon as other programs on the network see it, and what the
program makes of datagrams that other programs send to its port. Host 1 runs
the program; host 2 is a plain peer outside Wine; host 3 is a computer whose
discovery port another program holds."""
import time
import unittest

import testnet
from discovery_e2e import BEACON_INTERVAL, Peer, beacon, responds, send_datagrams, target_box, wait_for_box

BEACONS_WATCHED = 4
# The program's start under load comes first: a bound for failing, not a figure.
WIRE_WATCH_SECONDS = 90
BURST_SIZE = 300


def padded(address, size):
    """A beacon for `address` padded after its port to exactly `size` bytes."""
    return beacon(address).ljust(size, b"p")


class DiscoveryWireTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.net = testnet.TestNet(3, tag="discwire")
        cls.app_host, cls.peer_host, cls.busy_host = cls.net.hosts

    @classmethod
    def tearDownClass(cls):
        cls.net.close()

    def start_app(self, host):
        app = host.start_app()
        self.addCleanup(app.kill)
        return app

    def test_beacon_is_broadcast_from_the_port_every_five_seconds(self):
        listener = Peer(self.peer_host, "listen", WIRE_WATCH_SECONDS, BEACONS_WATCHED)
        self.addCleanup(listener.stop)
        started = time.monotonic()
        app = self.start_app(self.app_host)
        window_after = time.monotonic() - started
        datagrams = listener.datagrams()

        self.assertEqual(len(datagrams), BEACONS_WATCHED, datagrams)
        for d in datagrams:
            self.assertEqual(d["data"], beacon(self.app_host.address))
            self.assertEqual(d["src"], (self.app_host.address, 9999))
            self.assertEqual(d["dst"], self.app_host.segment.broadcast())
        times = [d["t"] for d in datagrams]
        gaps = [later - earlier for earlier, later in zip(times, times[1:])]
        print("window after %.2f s; first beacon %.2f s after start; gaps %s" % (
            window_after, times[0] - started, " ".join("%.3f" % g for g in gaps)))
        # Measured on the receiving host, so a few milliseconds of jitter.
        self.assertTrue(all(g > BEACON_INTERVAL - 0.05 for g in gaps), gaps)
        self.assertEqual(target_box(app), ([], -1), "its own beacons are not listed")
        self.assertEqual(app.close(), 0)

    def test_injected_datagrams_list_exactly_the_beacon_addresses(self):
        app = self.start_app(self.app_host)
        cases = [  # payload, the entry it adds (None: ignored)
            (beacon("10.0.0.7", 1234), "10.0.0.7"),
            (b"FTRANS:10.0.0.8:x:y", "10.0.0.8"),
            (b"FTRANS::8888", ""),
            (b"FTRANS:10.0.0.9", None),
            (b"XFTRANS:10.0.0.10:8888", None),
            (b"", None),
            (beacon("10.0.0.11") + b"\0FTRANS:10.0.0.99:8888", "10.0.0.11"),
            (padded("10.0.0.12", 255), "10.0.0.12"),
            (padded("10.0.0.13", 256), None),
            (padded("10.0.0.14", 1400), None),
            (beacon("a" * 31), "a" * 31),
            (beacon("b" * 32), None),  # would not fit the Send command's address buffer
            (beacon(self.app_host.address), None),  # its own address
            (beacon("127.0.0.1"), self.peer_host.address),  # a copy without an address: where it came from
            (beacon("10.0.0.7"), None),  # known already
            (beacon("10.0.0.250"), "10.0.0.250"),  # last: once listed, all were handled
        ]
        send_datagrams(self.peer_host, self.app_host.address, [p for p, _ in cases], gap=0.02)
        expected = [entry for _, entry in cases if entry is not None]
        got = wait_for_box(app, lambda entries, current: "10.0.0.250" in entries)
        self.assertEqual(got, (expected, 0))
        self.assertTrue(responds(app))
        self.assertEqual(app.close(), 0)

    def test_burst_is_handled_in_order_while_the_window_responds(self):
        app = self.start_app(self.app_host)
        addresses = ["10.9.%d.%d" % (i // 250, i % 250 + 1) for i in range(BURST_SIZE)]
        send_datagrams(self.peer_host, self.app_host.address, [beacon(a) for a in addresses])

        answers, last_count, steady_since = [], -1, time.monotonic()
        deadline = time.monotonic() + BURST_SIZE / 10 + 30
        while time.monotonic() < deadline and time.monotonic() - steady_since < 3:
            asked = time.monotonic()
            self.assertTrue(responds(app), "the window answers while the burst drains")
            answers.append(time.monotonic() - asked)
            entries, current = target_box(app)
            if len(entries) != last_count:
                last_count, steady_since = len(entries), time.monotonic()
            time.sleep(0.5)

        print("burst of %d: %d listed; window answered in at most %.3f s" % (
            BURST_SIZE, len(entries), max(answers)))
        self.assertGreater(len(entries), 0)
        self.assertEqual(current, 0)
        # Whatever the kernel kept of the burst is listed, in the order sent.
        kept = iter(addresses)
        self.assertTrue(all(e in kept for e in entries), "entries not a subsequence of the burst")
        self.assertEqual(app.close(), 0)

    def test_program_works_without_discovery_when_the_port_is_taken(self):
        holder = Peer(self.busy_host, "hold", 60)
        self.addCleanup(holder.stop)
        app = self.start_app(self.busy_host)
        # From the window on, past the time the first beacon would leave.
        listener = Peer(self.peer_host, "listen", BEACON_INTERVAL + 4)
        self.addCleanup(listener.stop)

        code, out = app.driver("no-msgbox", 2000)
        self.assertEqual(code, 0, "a message box appeared: %s" % out)
        send_datagrams(self.peer_host, self.busy_host.address, [beacon("10.0.0.7")])
        sent_from_busy = [d for d in listener.datagrams() if d["src"][0] == self.busy_host.address]
        self.assertEqual(sent_from_busy, [], "no beacon without the port")
        self.assertEqual(target_box(app), ([], -1), "nothing heard without the port")
        self.assertTrue(responds(app))
        self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    unittest.main()
