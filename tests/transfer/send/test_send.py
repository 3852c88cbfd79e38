"""The sending side of the real program under Wine, against a bare TCP peer on
a second test host that records every byte: the order of the Send checks,
the failed connect, the exact stream of a batch (header, bare names in list
order, measured sizes, data), files that cannot be read or that another
program holds open, and a receiver without replies (the first release)."""
import os
import shutil
import tempfile
import unittest

import ftharness as h
from testnet import TestNet
from send_support import (CANCEL, CHOOSE_FILES, CHOOSE_TARGET, COMPLETE, CONNECT_FAILED, ERROR, IDNO, IDYES, NOTICE,
                          PROBABLY_REFUSED, SEND, WAITING_ANSWER, WAITING_REPLY, RawPeer, add_target, box_texts,
                          expect_box, header, hold_file, no_box, outgoing_labels, raw_send, request_window,
                          screenshot, select, send_button_text, send_enabled, stream, wait_for, write_file)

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

    def test_files_of_every_size_go_byte_for_byte_in_list_order_under_bare_names(self):
        # Sizes around the pieces the data moves in (whichever is chosen),
        # an empty file, a name with Chinese characters; three of them not
        # selected, the rest in list order whatever the order of selection.
        sizes = [0, 1, 65535, 65537, 262143, 262145, 1048575, 1048577, 3 * 1048576 + 7, 100000]
        files = [("f%02d.bin" % i, os.urandom(size)) for i, size in enumerate(sizes)]
        files[4] = ("数据.bin", files[4][1])
        self.add([("first.txt", b"not selected")] + files + [("last.txt", b"not selected")])
        peer = self.peer()
        add_target(self.app, self.peer_host.address)
        select(self.app, *reversed(range(1, len(files) + 1)))
        self.send_and_complete()
        self.assertEqual(peer.received(), stream([(name.encode("gbk"), data) for name, data in files]))
        self.assertTrue(send_enabled(self.app))
        self.assertEqual(send_button_text(self.app), SEND)
        self.assertEqual(outgoing_labels(self.app)[1], "%.2f MB / %.2f MB" % ((sum(sizes) / MIB,) * 2))

    def test_a_path_selected_twice_is_sent_twice(self):
        data = os.urandom(20000)
        self.add([("twice.bin", data)])
        self.add([("twice.bin", data)])
        peer = self.peer()
        add_target(self.app, self.peer_host.address)
        select(self.app, 0, 1)
        self.send_and_complete()
        self.assertEqual(peer.received(), stream([(b"twice.bin", data), (b"twice.bin", data)]))

    def test_files_that_cannot_be_read_are_never_announced(self):
        # One file held by another program that shares it with nobody, one
        # deleted after it was listed, two readable ones.
        self.add([("a.txt", b"first"), ("locked.bin", b"locked" * 100), ("gone.txt", b"gone"), ("b.txt", b"second")])
        locked = os.path.join(self.files, "locked.bin")
        let_go = hold_file(self.sender_host, locked, 0, self.files)
        self.addCleanup(let_go)
        os.remove(os.path.join(self.files, "gone.txt"))
        add_target(self.app, self.peer_host.address)
        select(self.app, 0, 1, 2, 3)
        unreadable = "以下 2 个文件无法读取（已被删除、移动或被其他程序锁定），不会发送：\r\n%s\r\n%s\r\n\r\n是否发送其余 2 个文件？" % (
            self.sender_host.winpath(locked), self.sender_host.winpath(os.path.join(self.files, "gone.txt")))

        # No: nothing is sent, no connection is made.
        peer = self.peer()
        self.app.command(h.ID_SEND)
        box = self.app.msgbox()
        self.assertEqual(box_texts(box), (NOTICE, unreadable))
        self.assertEqual(sorted(box["buttons"]), [IDYES, IDNO])
        self.app.close_msgbox(box, IDNO)
        no_box(self, self.app, 1000)
        self.assertFalse(peer.saw_connection())
        self.assertEqual(send_button_text(self.app), SEND)

        # Yes: the others go, and only they are announced.
        self.app.command(h.ID_SEND)
        box = self.app.msgbox()
        screenshot(self.sender_host, "unreadable-files")
        self.assertEqual(box_texts(box), (NOTICE, unreadable))
        self.app.close_msgbox(box, IDYES)
        expect_box(self, self.app, NOTICE, COMPLETE)
        self.assertEqual(peer.received(), stream([(b"a.txt", b"first"), (b"b.txt", b"second")]))

        # Nothing readable: nothing is sent.
        select(self.app, 2)
        self.app.command(h.ID_SEND)
        expect_box(self, self.app, NOTICE, "选中的文件都无法读取（已被删除、移动或被其他程序锁定），没有发送任何文件：\r\n" +
                   self.sender_host.winpath(os.path.join(self.files, "gone.txt")))
        self.assertEqual(send_button_text(self.app), SEND)

    def test_a_file_another_program_holds_open_for_writing_arrives_whole(self):
        # A log being written (shared for reading and writing) and a document
        # open in its editor (shared for reading only).
        log = os.urandom(300000)
        doc = os.urandom(5000)
        self.add([("app.log", log), ("doc.txt", doc)])
        for name, share in (("app.log", 3), ("doc.txt", 1)):
            let_go = hold_file(self.sender_host, os.path.join(self.files, name), share, self.files)
            self.addCleanup(let_go)
        peer = self.peer()
        add_target(self.app, self.peer_host.address)
        select(self.app, 0, 1)
        self.send_and_complete()
        self.assertEqual(peer.received(), stream([(b"app.log", log), (b"doc.txt", doc)]))

    def test_an_incoming_batch_leaves_the_outgoing_display_alone(self):
        # An outgoing batch waits on a peer that does not read; meanwhile an
        # incoming batch is accepted and completes.
        big = os.urandom(64 * MIB)
        self.add([("big.bin", big)])
        peer = self.peer(hold=True)
        add_target(self.app, self.peer_host.address)
        select(self.app, 0)
        self.app.command(h.ID_SEND)
        wait_for(peer.connected, 20, "the connection")
        wait_for(lambda: outgoing_labels(self.app)[0] == WAITING_ANSWER, 30, "the waiting text")
        before = (outgoing_labels(self.app), self.app.driver_json("progress", self.app.hwnd, h.ID_PROGRESS)["pos"])
        self.assertTrue(0 < before[1] < 1000, before)

        incoming = raw_send(self.peer_host, self.sender_host.address, stream([(b"in.txt", b"incoming")]))
        dialog = request_window(self.sender_host, self.peer_host.address)
        self.assertIsNotNone(dialog, "no request window for the incoming batch")
        self.assertEqual(self.app.driver("command", dialog, 1)[0], 0)  # Yes
        expect_box(self, self.app, NOTICE, COMPLETE)
        incoming.wait(timeout=20)
        self.assertEqual((outgoing_labels(self.app), self.app.driver_json("progress", self.app.hwnd, h.ID_PROGRESS)["pos"]),
                         before)
        self.assertEqual(send_button_text(self.app), CANCEL)

        peer.release()
        expect_box(self, self.app, NOTICE, COMPLETE, timeout_ms=60000)
        self.assertEqual(send_button_text(self.app), SEND)
        self.assertEqual(peer.received(), stream([(b"big.bin", big)]))

    def test_receiver_without_replies_that_resets_after_the_header_probably_refused(self):
        # A receiver that sends no reply (the first release): a large batch,
        # refused with a plain close while data is pending; a small one that
        # fits in the buffers, refused with a reset; and one whose receiver
        # takes all of it and then resets, which the sender may meet only
        # after its end of the stream (Wine then hides the reset from the
        # receive). It cannot tell that one from a refusal: a guess, said so.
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
                expect_box(self, self.app, ERROR, PROBABLY_REFUSED)
                self.assertEqual(peer.received(), head + data if how == "reset_at_end" else head)
                self.assertTrue(send_enabled(self.app))
                if size > 16 * MIB:
                    # It stopped where the receiver stopped taking data.
                    self.assertLess(self.app.driver_json("progress", self.app.hwnd, h.ID_PROGRESS)["pos"], 500)

    def test_receiver_that_never_closes_is_waited_for_until_the_user_cancels(self):
        # Everything fits in the buffers, so the sender cannot know whether
        # the other user has answered: it waits, says so, and sets no bound.
        data = os.urandom(100000)
        self.add([("a.bin", data)])
        peer = self.peer(never_close=True)
        add_target(self.app, self.peer_host.address)
        select(self.app, 0)
        self.app.command(h.ID_SEND)
        self.assertEqual(peer.received(), stream([(b"a.bin", data)]))
        wait_for(lambda: outgoing_labels(self.app)[0] == WAITING_REPLY, 20, "the waiting text")
        no_box(self, self.app, 5000)
        self.assertEqual(send_button_text(self.app), CANCEL)
        self.app.command(h.ID_SEND)
        expect_box(self, self.app, NOTICE, "你取消了发送：文件已全部发出，但接收方尚未确认收到，结果未知。")
        self.assertEqual(send_button_text(self.app), SEND)


if __name__ == "__main__":
    unittest.main()
