"""Copies of the program on one network find each other: each lists every
other copy it hears, in the order first heard, never itself, and every
beacon it hears puts the selection back on the first entry."""
import unittest

import ftharness as h
import testnet
from discovery_e2e import beacon, send_datagrams, target_box, wait_for_box


class DiscoveryPeersTest(unittest.TestCase):
    def test_copies_list_each_other_in_the_order_first_heard(self):
        net = testnet.TestNet(3, tag="discpeers")
        self.addCleanup(net.close)
        a, b, c = net.hosts

        app_a, app_b = a.start_app(), b.start_app()
        for app, peer in ((app_a, b), (app_b, a)):
            with self.subTest(lists=peer.name):
                got = wait_for_box(app, lambda entries, current: entries == [peer.address] and current == 0)
                self.assertEqual(got, ([peer.address], 0))

        # C comes later than B, so A lists it after B, and B stays selected
        # through every rebuild.
        app_c = c.start_app()
        for app, first, later in ((app_a, b, c), (app_b, a, c)):
            with self.subTest(lists=later.name, after=first.name):
                got = wait_for_box(app, lambda entries, current: len(entries) >= 2)
                self.assertEqual(got, ([first.address, later.address], 0))
        entries, current = wait_for_box(app_c, lambda entries, current: len(entries) >= 2)
        self.assertEqual(sorted(entries), sorted([a.address, b.address]), "C lists A and B, not itself")
        self.assertEqual(current, 0)

        # The user picks the second device; the next beacon of a known peer
        # adds nothing but rebuilds the box with the first entry selected.
        # B and C end first, or one of their beacons could come between the
        # pick and its reading; the next beacon is then sent by hand.
        for app in (app_b, app_c):
            self.assertEqual(app.close(), 0)
        code, out = app_a.driver("combo-select", app_a.hwnd, h.ID_COMBO, 1)
        self.assertEqual(code, 0, out)
        self.assertEqual(target_box(app_a), ([b.address, c.address], 1))
        send_datagrams(c, a.address, [beacon(b.address)])
        got = wait_for_box(app_a, lambda entries, current: current == 0)
        self.assertEqual(got, ([b.address, c.address], 0))
        self.assertEqual(app_a.close(), 0)


if __name__ == "__main__":
    unittest.main()
