"""The discovery beacon as other programs on the network see it, and what the
program makes of datagrams that other programs send to its port. Host 1 runs
the program; host 2 is a plain peer outside Wine, with many addresses; host 3
is a computer whose discovery port another program holds, or that runs a
second real copy."""
import time
import unittest

import testnet
from discovery_e2e import BEACON_INTERVAL, Peer, beacon, responds, target_box, wait_for_box

BEACONS_WATCHED = 4
# The program's start under load comes first: a bound for failing, not a figure.
WIRE_WATCH_SECONDS = 90
# The peer's extra addresses, one per hostile case: .100 on.
FIRST_CASE_ADDRESS = 100
WM_PORT_TAKEN = 0x400 + 112
PORTS_TAKEN_TEXT = ("端口 8888、8080 已被占用，可能已有另一个文件传输程序在本机运行。本窗口仍可使用，但：\r\n"
                    "· 不能接收文件\r\n· 不能提供下载网页")
PORT_TAKEN_TEXT = ("端口 9999 已被占用，可能已有另一个文件传输程序在本机运行。本窗口仍可使用，但：\r\n"
                   "· 不能发现其他设备，其他设备也看不到本机（仍可在“目标”中输入对方的地址或计算机名来发送）")


def announcing(text):
    """A beacon announcing `text` (bytes) as its address."""
    return b"FTRANS:" + text + b":8888"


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

    def test_only_beacons_of_real_devices_are_listed_under_where_they_come_from(self):
        """Each case comes from an address of its own on the peer: a beacon
        whose announced text is no address in the strict dotted form lists
        nothing; any other lists its source, never what it announces."""
        real = self.busy_host
        other_network = "10.201.%d.7" % (self.net.lan.number % 254 + 1)
        cases = [  # the datagram (None: a plain beacon of its own source), listed under the source?
            (announcing(b"hello world"), False),
            (announcing("恶意设备名".encode("utf-8")), False),
            (announcing("恶意设备名".encode("gbk")), False),
            (announcing(b"10.0.0.5\r\n\x1b[2J\x07"), False),
            (announcing(b""), False),
            (announcing(b"010.201.024.002"), False),
            (announcing(b"0x0a.1.1.1"), False),
            (announcing(b" 10.0.0.5"), False),
            (announcing(b"10.0.0.5 "), False),
            (announcing(b" " + real.address.encode()), False),  # look-alikes of the real copy
            (announcing(real.address.encode() + b" "), False),
            (b"FTRANS:10.0.0.5", False),  # no port separator
            (b"XFTRANS:10.0.0.5:8888", False),
            (announcing(b"10.0.0.5").ljust(256, b"p"), False),  # longer than any beacon
            (announcing(b"255.255.255.255"), True),
            (announcing(b"224.0.0.1"), True),
            (announcing(b"8.8.8.8"), True),
            (announcing(b"127.0.0.1"), True),  # a copy of the first release that started offline
            (announcing(other_network.encode()), True),  # a copy on two networks
            (announcing(real.address.encode()), True),  # the real copy's address, from elsewhere
            (announcing(self.app_host.address.encode()), True),  # the program's own address, from elsewhere
            (announcing(b"10.0.0.5").ljust(255, b"p"), True),  # as long as a beacon may be
            (None, True),
        ]
        sources = [self.net.lan.address(FIRST_CASE_ADDRESS + i) for i in range(len(cases))]
        for source in sources:
            self.peer_host.ip("addr", "add", "%s/24" % source, "dev", "eth0")
            self.addCleanup(self.peer_host.ip, "addr", "del", "%s/24" % source, "dev", "eth0")
        app = self.start_app(self.app_host)
        real_app = self.start_app(real)
        self.assertEqual(wait_for_box(app, lambda entries, current: entries), ([real.address], -1))

        pairs = ["%s=%s" % (source, (beacon(source) if datagram is None else datagram).hex())
                 for source, (datagram, _) in zip(sources, cases)]
        sender = Peer(self.peer_host, "send-from", self.app_host.address, 0.02, *pairs)
        self.assertEqual(sender.wait(), 0)
        entries, current = wait_for_box(app, lambda entries, current: sources[-1] in entries)
        for source, (datagram, listed) in zip(sources, cases):
            with self.subTest(datagram=datagram):
                self.assertEqual(source in entries, listed)
        self.assertEqual((entries, current),
                         ([real.address] + [source for source, (_, listed) in zip(sources, cases) if listed], -1))
        self.assertTrue(responds(app))
        for running in (app, real_app):
            self.assertEqual(running.close(), 0)

    def test_program_says_so_and_works_without_discovery_when_the_port_is_taken(self):
        holder = Peer(self.busy_host, "hold", 60)
        self.addCleanup(holder.stop)
        app = self.start_app(self.busy_host)
        # From the window on, past the time the first beacon would leave.
        listener = Peer(self.peer_host, "listen", BEACON_INTERVAL + 4)
        self.addCleanup(listener.stop)

        box = app.msgbox()
        self.assertIsNotNone(box, "no box about the port")
        self.assertEqual((box["title_text"], box["body_text"]), ("提示", PORT_TAKEN_TEXT))
        self.assertEqual(box["owner"], app.hwnd)
        app.close_msgbox(box)
        sent = Peer(self.peer_host, "send", self.busy_host.address, 0, beacon(self.peer_host.address).hex())
        self.assertEqual(sent.wait(), 0)
        sent_from_busy = [d for d in listener.datagrams() if d["src"][0] == self.busy_host.address]
        self.assertEqual(sent_from_busy, [], "no beacon without the port")
        self.assertEqual(target_box(app), ([], -1), "nothing heard without the port")
        self.assertTrue(responds(app))
        self.assertEqual(app.driver("no-msgbox", 1500)[0], 0, "one box only")

        # The workers of the transfer and the download page report their
        # ports the same way, each at its own moment: one box says them all.
        for port in (8888, 8080):
            code, out = app.driver("post", app.hwnd, WM_PORT_TAKEN, port, 0)
            self.assertEqual(code, 0, out)
        box = app.msgbox()
        self.assertEqual((box["title_text"], box["body_text"]), ("提示", PORTS_TAKEN_TEXT))
        app.close_msgbox(box)
        self.assertEqual(app.driver("no-msgbox", 1500)[0], 0, "one box for both")
        self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    unittest.main()
