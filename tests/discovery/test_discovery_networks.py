"""A computer on two networks (a LAN and a second adapter) is found on both,
each under the address that network reaches, and a batch sent to either entry
arrives; a third network, which it is not on, hears nothing. An address that
arrives after the program started (a DHCP lease) is announced and shown in
the HTTP address label; once it goes, its beacons stop."""
import shutil
import tempfile
import time
import unittest

import testnet
from discovery_e2e import (BEACON_INTERVAL, HEAR_TIMEOUT, Peer, accept_and_finish, beacon, http_label, received,
                           request_window, send_one_file, target_box, wait_for_box, wait_until)

# Two beacon intervals and a little: how long the wire is watched.
WATCH_SECONDS = 2 * BEACON_INTERVAL + 1.5


class DiscoveryNetworksTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.net = testnet.TestNet(0, tag="discnets")
        net = cls.net
        cls.lan = net.lan
        cls.second = net.add_network()
        cls.third = net.add_network()
        cls.lan_peer = net.add_host()                      # on the LAN only
        cls.second_peer = net.add_host(segment=cls.second)  # on the second network only
        cls.third_peer = net.add_host(segment=cls.third)    # on neither of the two

    @classmethod
    def tearDownClass(cls):
        cls.net.close()

    def setUp(self):
        self.files = tempfile.mkdtemp(prefix="ft-nets-")
        self.addCleanup(shutil.rmtree, self.files, True)

    def start_app(self, host):
        app = host.start_app()
        self.addCleanup(app.kill)
        return app

    def sniff(self, host):
        """What crosses `host`'s links to the discovery port (the program
        holds the port there), over two beacon intervals."""
        sniffer = Peer(host, "sniff", WATCH_SECONDS)
        self.addCleanup(sniffer.stop)
        return sniffer

    def test_two_networks_each_hear_and_reach_the_address_on_them(self):
        both = self.net.add_host()
        both.join(self.second)
        lan_address, second_address = both.address_on(self.lan), both.address_on(self.second)

        app = self.start_app(both)
        lan_app, second_app = self.start_app(self.lan_peer), self.start_app(self.second_peer)
        on_lan, on_second = self.sniff(self.lan_peer), self.sniff(self.second_peer)
        elsewhere = Peer(self.third_peer, "listen", WATCH_SECONDS)
        self.addCleanup(elsewhere.stop)

        # Everything but the sniffing host's own beacons.
        from_both = {name: [d for d in sniffer.datagrams() if d["src"][0] != host.address]
                     for name, sniffer, host in (("lan", on_lan, self.lan_peer),
                                                 ("second", on_second, self.second_peer))}
        for name, address, segment in (("lan", lan_address, self.lan), ("second", second_address, self.second)):
            with self.subTest(network=name):
                got = from_both[name]
                self.assertGreaterEqual(len(got), 2, got)
                for d in got:
                    self.assertEqual((d["data"], d["src"], d["dst"]), (beacon(address), (address, 9999),
                                                                         segment.broadcast()))
                gaps = [b["t"] - a["t"] for a, b in zip(got, got[1:])]
                self.assertTrue(all(g > BEACON_INTERVAL - 0.05 for g in gaps), "one beacon per interval: %s" % gaps)
        self.assertEqual(elsewhere.datagrams(), [], "a network the computer is not on hears nothing")

        # Each peer lists it under the address it reaches; it lists both, never itself.
        for peer_app, address in ((lan_app, lan_address), (second_app, second_address)):
            self.assertEqual(wait_for_box(peer_app, lambda entries, current: entries), ([address], -1))
        entries, _ = wait_for_box(app, lambda entries, current: len(entries) >= 2)
        self.assertEqual(sorted(entries), sorted([self.lan_peer.address, self.second_peer.address]))

        # A batch sent to either entry arrives.
        for peer_host, peer_app, address, name in ((self.lan_peer, lan_app, lan_address, "from_lan.txt"),
                                                    (self.second_peer, second_app, second_address, "from_2nd.txt")):
            with self.subTest(sender=peer_host.name):
                send_one_file(peer_app, self.files, name, address)
                dialog = request_window(both, peer_host.address)
                self.assertIsNotNone(dialog, "no request on the two-network host")
                self.assertTrue(accept_and_finish(peer_app, app, dialog))
                self.assertEqual(received(app, name), name.encode() * 100)
        for running in (app, lan_app, second_app):
            self.assertEqual(running.close(), 0)

    def test_an_address_that_comes_later_is_announced_and_shown_until_it_goes(self):
        # The LAN link has no address yet; the second adapter has one but no
        # default route (a host-only adapter).
        late = self.net.add_host(addressed=False)
        late.join(self.second)
        lan_address, second_address = late.address_on(self.lan), late.address_on(self.second)
        app = self.start_app(late)
        lan_app = self.start_app(self.lan_peer)
        self.assertEqual(http_label(app), second_address, "no default route: the address it has")

        late.add_address(self.lan, default_route=True)
        appeared = time.monotonic()
        got, listed_after = wait_until(lambda: lan_address in target_box(lan_app)[0], 2 * BEACON_INTERVAL + 10)
        self.assertTrue(got, "the new address is not announced on the LAN")
        label, label_after = wait_until(lambda: http_label(app) == lan_address, HEAR_TIMEOUT)
        self.assertTrue(label, "the label does not show the default route's address: %s" % http_label(app))
        print("address added: listed by a LAN peer after %.1f s, label after %.1f s" % (
            listed_after, time.monotonic() - appeared if not label_after else label_after))

        late.remove_address(self.lan)
        time.sleep(1)  # a beacon may have been on its way as the address went
        on_lan = self.sniff(self.lan_peer)
        self.assertEqual([d for d in on_lan.datagrams() if d["data"] == beacon(lan_address)], [],
                         "beacons for a removed address go on")
        label, _ = wait_until(lambda: http_label(app) == second_address, HEAR_TIMEOUT)
        self.assertTrue(label, "the label still shows the removed address: %s" % http_label(app))
        for running in (app, lan_app):
            self.assertEqual(running.close(), 0)


if __name__ == "__main__":
    unittest.main()
