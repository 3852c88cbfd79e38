"""The sending side of the real program under Wine, against a bare TCP peer on
a second test host that records every byte: the order of the Send checks,
the failed connect, and the exact stream of a batch (header, bare names in
list order, measured sizes, data), with Send disabled until completion."""
import os
import shutil
import tempfile
import unittest

import ftharness as h
from testnet import TestNet
from send_support import (CHOOSE_FILES, CHOOSE_TARGET, COMPLETE, CONNECT_FAILED, ERROR, NO_CONFIRMATION, NOTICE,
                          REFUSED, RawPeer, add_target, expect_box, header, no_box, raw_send, request_window, select,
                          send_enabled, stream, wait_for, write_file)

MIB = 1 << 20


class SendTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.net = TestNet(2, tag="send")
        cls.sender_host, cls.peer_host = cls.net.hosts

    @classmethod
    def tearDownClass(cls):
        cls.net.close()

    def setUp(self):
        self.files = tempfile.mkdtemp(prefix="ft-send-")
        self.addCleanup(shutil.rmtree, self.files, True)
        self.app = self.sender_host.start_app()
        self.addCleanup(self.app.kill)

    def add(self, names_and_data):
        """Writes the files and lists them through the Open dialog, in order."""
        for name, data in names_and_data:
            write_file(self.files, name, data)
        code, out = self.app.add_files(self.files, [name for name, _ in names_and_data])
        self.assertEqual(code, 0, out)

    def peer(self, **kw):
        peer = RawPeer(self.peer_host, self.files, **kw)
        self.addCleanup(peer.stop)
        return peer

    def send_and_complete(self):
        self.app.command(h.ID_SEND)
        expect_box(self, self.app, NOTICE, COMPLETE)

    def test_checks_come_in_order_target_then_selection(self):
        # Nothing chosen at all: only the target is asked for.
        self.app.command(h.ID_SEND)
        expect_box(self, self.app, NOTICE, CHOOSE_TARGET)
        no_box(self, self.app, 500)

        # Files selected but still no device: still the target first.
        self.add([("a.txt", b"a")])
        select(self.app, 0)
        self.app.command(h.ID_SEND)
        expect_box(self, self.app, NOTICE, CHOOSE_TARGET)
        no_box(self, self.app, 500)

        # A device but no selection: now the files are asked for, and
        # nothing reaches the device.
        peer = self.peer()
        add_target(self.app, self.peer_host.address)
        select(self.app)
        self.app.command(h.ID_SEND)
        expect_box(self, self.app, NOTICE, CHOOSE_FILES)
        no_box(self, self.app, 500)
        self.assertFalse(peer.saw_connection())
        self.assertTrue(send_enabled(self.app))

    def test_failed_connect_shows_the_box_and_leaves_send_enabled(self):
        self.add([("a.txt", b"a")])
        select(self.app, 0)
        add_target(self.app, self.peer_host.address)  # nothing listens there
        self.app.command(h.ID_SEND)
        expect_box(self, self.app, ERROR, CONNECT_FAILED)
        self.assertTrue(send_enabled(self.app))
        no_box(self, self.app, 1000)

    def test_device_entry_too_long_for_an_address_is_refused(self):
        # A target text that starts with a reachable address but is longer
        # than any address text: it must not be taken for the address it
        # starts with; the box names what it holds.
        peer = self.peer()
        self.add([("a.txt", b"a")])
        select(self.app, 0)
        text = self.peer_host.address + " " + "x" * 40
        add_target(self.app, text)
        self.app.command(h.ID_SEND)
        expect_box(self, self.app, NOTICE,
                   "“%s”不是有效的目标。请输入对方的 IPv4 地址（如 192.168.1.20）或计算机名，或从列表中选择设备。" % text)
        self.assertTrue(send_enabled(self.app))
        no_box(self, self.app, 500)
        self.assertFalse(peer.saw_connection())
        self.assertEqual(self.app.close(), 0)

    def test_three_of_five_selected_files_go_in_list_order_under_bare_names(self):
        data = os.urandom(100000)  # not a whole number of chunks
        self.add([("one.txt", b"first"), ("empty.bin", b""), ("gone.txt", b"x" * 50),
                  ("数据.bin", data), ("five.txt", b"5")])
        os.remove(os.path.join(self.files, "gone.txt"))  # listed, then deleted
        peer = self.peer()
        add_target(self.app, self.peer_host.address)
        select(self.app, 3, 1, 2)
        self.send_and_complete()

        expected = stream([(b"empty.bin", b""), (b"gone.txt", b""), ("数据.bin".encode("gbk"), data)])
        self.assertEqual(peer.received(), expected)
        self.assertTrue(send_enabled(self.app))

    def test_a_path_selected_twice_is_sent_twice(self):
        data = os.urandom(20000)
        self.add([("twice.bin", data)])
        self.add([("twice.bin", data)])
        peer = self.peer()
        add_target(self.app, self.peer_host.address)
        select(self.app, 0, 1)
        self.send_and_complete()
        self.assertEqual(peer.received(), stream([(b"twice.bin", data), (b"twice.bin", data)]))

    def test_send_disabled_while_sending_and_sizes_fixed_at_the_press(self):
        # The peer reads nothing until released, as a receiver whose user
        # has not answered: the sender blocks inside the first, large file.
        big = os.urandom(16 * MIB)
        shrink = os.urandom(64 * 1024 + 5)
        vanish = os.urandom(10000)
        after = os.urandom(3000)
        self.add([("big.bin", big), ("shrink.bin", shrink), ("vanish.bin", vanish), ("after.bin", after)])
        peer = self.peer(hold=True)
        add_target(self.app, self.peer_host.address)
        select(self.app, 0, 1, 2, 3)
        self.app.command(h.ID_SEND)
        wait_for(peer.connected, 20, "the connection")
        wait_for(lambda: not send_enabled(self.app), 10, "Send to be disabled")

        # Pressing Send again meanwhile starts nothing.
        self.app.command(h.ID_SEND)
        no_box(self, self.app, 500)

        # Changed after the press: grown, shrunk, deleted.
        with open(os.path.join(self.files, "big.bin"), "ab") as f:
            f.write(b"grown after the press")
        with open(os.path.join(self.files, "shrink.bin"), "r+b") as f:
            f.truncate(1000)
        os.remove(os.path.join(self.files, "vanish.bin"))
        self.assertFalse(send_enabled(self.app))
        # What went out before the peer stopped reading shows on the bar.
        position = self.app.driver_json("progress", self.app.hwnd, h.ID_PROGRESS)
        self.assertEqual(position["high"], 1000)
        self.assertTrue(0 < position["pos"] < 1000, position)

        peer.release()
        expect_box(self, self.app, NOTICE, COMPLETE, timeout_ms=60000)
        self.assertTrue(send_enabled(self.app))
        self.assertEqual(self.app.driver_json("progress", self.app.hwnd, h.ID_PROGRESS)["pos"], 1000)

        got = peer.received()
        sizes = [(b"big.bin", len(big)), (b"shrink.bin", len(shrink)), (b"vanish.bin", len(vanish)),
                 (b"after.bin", len(after))]
        head = header(sizes)
        self.assertEqual(got[:len(head)], head)
        body = got[len(head):]
        self.assertEqual(len(body), sum(size for _, size in sizes), "each file takes exactly its announced size")
        # The growth is cut off; what the shrunk or deleted files no longer
        # give is zeros, so the file after them arrives intact.
        self.assertEqual(body[:len(big)], big)
        body = body[len(big):]
        self.assertEqual(body[:len(shrink)], shrink[:1000] + bytes(len(shrink) - 1000))
        body = body[len(shrink):]
        self.assertEqual(body[:len(vanish)], bytes(len(vanish)))
        self.assertEqual(body[len(vanish):], after)

        # Another batch afterwards works as the first.
        second = self.peer()
        select(self.app, 3)
        self.send_and_complete()
        self.assertEqual(second.received(), stream([(b"after.bin", after)]))

    def test_incoming_batch_finishing_first_does_not_let_a_second_send_start(self):
        # An outgoing batch waits on a peer that does not read; meanwhile an
        # incoming batch is accepted and completes, which enables Send again.
        big = os.urandom(16 * MIB)
        self.add([("big.bin", big)])
        peer = self.peer(hold=True)
        add_target(self.app, self.peer_host.address)
        select(self.app, 0)
        self.app.command(h.ID_SEND)
        wait_for(peer.connected, 20, "the connection")

        incoming = raw_send(self.peer_host, self.sender_host.address, stream([(b"in.txt", b"incoming")]))
        dialog = request_window(self.sender_host, self.peer_host.address)
        self.assertIsNotNone(dialog, "no request window for the incoming batch")
        self.assertEqual(self.app.driver("command", dialog, 1)[0], 0)  # Yes
        expect_box(self, self.app, NOTICE, COMPLETE)
        incoming.wait(timeout=20)
        self.assertTrue(send_enabled(self.app))

        # A second Send while the first batch still runs starts nothing (the
        # peer would refuse a second connection with an error box) and
        # disables Send again.
        self.app.command(h.ID_SEND)
        no_box(self, self.app, 1000)
        self.assertFalse(send_enabled(self.app))

        peer.release()
        expect_box(self, self.app, NOTICE, COMPLETE, timeout_ms=60000)
        self.assertTrue(send_enabled(self.app))
        self.assertEqual(peer.received(), stream([(b"big.bin", big)]))

    def test_receiver_that_resets_after_the_header_ends_the_batch_at_once_as_refused(self):
        # A large batch, refused with a plain close while data is pending;
        # a small one that fits in the buffers, refused with a reset; and one
        # whose receiver takes all of it and then resets, which the sender may
        # meet only after its end of the stream (Wine then hides the reset
        # from the receive). It cannot tell that one from a refusal.
        cases = [("big.bin", 64 * MIB, "refuse"), ("small.bin", 1000, "reset"), ("last.bin", 1000, "reset_at_end")]
        for name, size, how in cases:
            with self.subTest(name=name):
                data = os.urandom(size)
                self.add([(name, data)])
                head = header([(name.encode(), size)])
                peer = self.peer(**{how: True if how == "reset_at_end" else len(head)})
                add_target(self.app, self.peer_host.address)
                select(self.app, len(self.app.list_texts()) - 1)
                self.app.command(h.ID_SEND)
                expect_box(self, self.app, ERROR, REFUSED)
                self.assertEqual(peer.received(), head + data if how == "reset_at_end" else head)
                self.assertTrue(send_enabled(self.app))
                if size > 16 * MIB:
                    # It stopped where the receiver stopped taking data.
                    self.assertLess(self.app.driver_json("progress", self.app.hwnd, h.ID_PROGRESS)["pos"], 500)

    def test_receiver_that_never_closes_is_not_taken_for_a_delivery(self):
        data = os.urandom(100000)
        self.add([("a.bin", data)])
        peer = self.peer(never_close=True)
        add_target(self.app, self.peer_host.address)
        select(self.app, 0)
        self.app.command(h.ID_SEND)
        # Every byte goes out, then the sender waits for the receiver's close,
        # 30 s at most.
        self.assertEqual(peer.received(), stream([(b"a.bin", data)]))
        no_box(self, self.app, 20000)
        expect_box(self, self.app, ERROR, NO_CONFIRMATION, timeout_ms=30000)
        self.assertTrue(send_enabled(self.app))


if __name__ == "__main__":
    unittest.main()
