"""How an outgoing batch ends, with the real program under Wine sending to
bare peers on a second test host: the receiver's replies (a Stored reply
after a long wait, a stop at a file), the sending user's 取消 in the middle of
a large batch, closing the program during a batch, and a file that changes
while it goes. The display says what the batch waits for meanwhile."""
import os
import shutil
import tempfile
import time
import unittest

import ftharness as h
from testnet import TestNet
from send_support import (BROKEN_AFTER_ALL, CANCEL, CLOSE_PROMPT, COMPLETE, ERROR, FILE_CHANGED, IDNO, IDYES,
                          NOTICE, RECEIVER_STOPPED, SEND, USER_STOPPED, WAITING_ANSWER, WAITING_REPLY, RawPeer, add_target, box_texts,
                          expect_box, header, no_box, outgoing_labels, screenshot, select, send_button_text,
                          stopped_at, stream, wait_for, write_big_file, write_file)

MIB = 1 << 20
GIB = 1 << 30
# More than the buffers of both computers hold: the sender waits inside it
# while the receiver reads nothing.
BEYOND_BUFFERS = 64 * MIB


class SendEndsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.net = TestNet(2, tag="sendends")
        cls.sender_host, cls.peer_host = cls.net.hosts

    @classmethod
    def tearDownClass(cls):
        cls.net.close()

    def setUp(self):
        self.files = tempfile.mkdtemp(prefix="ft-ends-")
        self.addCleanup(shutil.rmtree, self.files, True)
        self.app = self.sender_host.start_app()
        self.addCleanup(self.app.kill)

    def peer(self, **kw):
        peer = RawPeer(self.peer_host, self.files, **kw)
        self.addCleanup(peer.stop)
        return peer

    def send(self, names_and_data, **peer_options):
        """Lists and selects the files, sends them to a new bare peer, and
        returns it once it holds the connection."""
        for name, data in names_and_data:
            write_file(self.files, name, data)
        before = len(self.app.list_texts())
        code, out = self.app.add_files(self.files, [name for name, _ in names_and_data])
        self.assertEqual(code, 0, out)
        peer = self.peer(**peer_options)
        add_target(self.app, self.peer_host.address)
        select(self.app, *range(before, before + len(names_and_data)))
        self.app.command(h.ID_SEND)
        wait_for(peer.connected, 20, "the connection")
        return peer

    def bar(self):
        return self.app.driver_json("progress", self.app.hwnd, h.ID_PROGRESS)["pos"]

    def test_a_stored_reply_after_45_s_completes_the_batch(self):
        # Everything fits in the buffers at once; the other user answers
        # after 45 s. The sender waits, says so, and sets no bound meanwhile.
        data = os.urandom(20000)
        peer = self.send([("report.pdf", data)], reply_after=45)
        wait_for(lambda: outgoing_labels(self.app)[0] == WAITING_REPLY, 20, "the waiting text")
        self.assertEqual(outgoing_labels(self.app)[1], "19.5 KB / 19.5 KB")
        self.assertEqual(send_button_text(self.app), CANCEL)
        screenshot(self.sender_host, "waiting-for-reply")
        no_box(self, self.app, 35000)
        expect_box(self, self.app, NOTICE, COMPLETE, timeout_ms=60000)
        self.assertEqual(peer.received(), stream([(b"report.pdf", data)]))
        self.assertEqual(send_button_text(self.app), SEND)
        self.assertEqual(self.bar(), 1000)

    def test_a_receiver_that_vanishes_while_the_sender_waits_is_found_by_keep_alive(self):
        # All went out; the receiver's computer then leaves the network (its
        # link goes down), without a word. The connection finds it in seconds.
        peer = self.send([("a.bin", os.urandom(20000))], never_close=True)
        peer.received()
        wait_for(lambda: outgoing_labels(self.app)[0] == WAITING_REPLY, 20, "the waiting text")
        gone = time.monotonic()
        self.peer_host.ip("link", "set", "eth0", "down")
        self.addCleanup(self.peer_host.ip, "route", "replace", "default", "dev", "eth0")
        self.addCleanup(self.peer_host.ip, "link", "set", "eth0", "up")
        expect_box(self, self.app, ERROR, BROKEN_AFTER_ALL, timeout_ms=120000)
        print("a vanished receiver found %.1f s after it left" % (time.monotonic() - gone))

    def test_a_receiver_that_stops_at_a_file_is_reported_as_it_said(self):
        # Stopped at file 2 of 3: the disk is full there, or its user cancelled.
        cases = [(3, ERROR, "接收方无法写入该文件（磁盘已满或没有写入权限）。"), (1, NOTICE, "接收方的用户取消了传输。")]
        for cause, title, why in cases:
            with self.subTest(cause=cause):
                files = [("one-%d.txt" % cause, b"1" * 1000), ("two-%d.bin" % cause, os.urandom(2 * MIB)),
                         ("three-%d.txt" % cause, b"3" * 1000)]
                self.send(files, stop_at=(1, cause))
                expect_box(self, self.app, title, stopped_at(2, files[1][0], RECEIVER_STOPPED + why +
                                                             "\r\n此前的 1 个文件已保存在接收方。"))
                self.assertEqual(send_button_text(self.app), SEND)

    def test_cancel_in_the_middle_of_a_large_batch_ends_the_connection_and_the_next_goes(self):
        big = os.path.join(self.files, "big.bin")
        write_big_file(big, GIB)
        self.assertEqual(self.app.add_files(self.files, ["big.bin"])[0], 0)
        peer = self.peer(count_only=True)
        add_target(self.app, self.peer_host.address)
        select(self.app, 0)
        self.app.command(h.ID_SEND)
        wait_for(lambda: self.bar() >= 100, 120, "a tenth of the batch")
        self.assertEqual(send_button_text(self.app), CANCEL)
        screenshot(self.sender_host, "sending")
        pressed = time.monotonic()
        self.app.command(h.ID_SEND)
        returned = time.monotonic()
        ended = wait_for(peer.end_time, 30, "the connection's end at the peer")
        print("取消 to the peer's end of the connection: %.3f s after the driver's press returned, %.3f s after "
              "it started" % (ended - returned, ended - pressed))
        box = self.app.msgbox()
        screenshot(self.sender_host, "after-cancel")
        self.assertEqual(box_texts(box), (NOTICE, stopped_at(1, "big.bin", USER_STOPPED)))
        self.app.close_msgbox(box)
        position = self.bar()
        self.assertTrue(0 < position < 1000, position)
        self.assertEqual(send_button_text(self.app), SEND)
        peer.received()
        self.assertLess(peer.data_count(), GIB)

        # The next batch goes through.
        write_file(self.files, "next.txt", b"next")
        self.assertEqual(self.app.add_files(self.files, ["next.txt"])[0], 0)
        second = self.peer()
        select(self.app, 1)
        self.app.command(h.ID_SEND)
        expect_box(self, self.app, NOTICE, COMPLETE)
        self.assertEqual(second.received(), stream([(b"next.txt", b"next")]))

    def test_closing_during_a_batch_asks_first(self):
        data = os.urandom(BEYOND_BUFFERS)
        peer = self.send([("big.bin", data)], hold=True)
        wait_for(lambda: outgoing_labels(self.app)[0] == WAITING_ANSWER, 30, "the waiting text")
        screenshot(self.sender_host, "waiting-for-answer")

        # No: the batch goes on.
        self.app.driver("post", self.app.hwnd, h.WM_CLOSE, 0, 0)
        box = self.app.msgbox()
        self.assertEqual(box_texts(box), (NOTICE, CLOSE_PROMPT))
        self.app.close_msgbox(box, IDNO)
        no_box(self, self.app, 1000)
        self.assertIsNone(self.app.proc.poll())
        self.assertEqual(send_button_text(self.app), CANCEL)

        # Yes: the batch ends as a stop and the program exits at once.
        self.app.driver("post", self.app.hwnd, h.WM_CLOSE, 0, 0)
        box = self.app.msgbox()
        self.assertEqual(box_texts(box), (NOTICE, CLOSE_PROMPT))
        answered = time.monotonic()
        self.app.close_msgbox(box, IDYES)
        self.assertEqual(self.app.wait_exit(20), 0)
        print("closed %.2f s after the answer, in the middle of a batch" % (time.monotonic() - answered))
        peer.release()
        got = peer.received()
        head = header([(b"big.bin", len(data))])
        self.assertLess(len(got), len(head) + len(data), "the batch never reaches its end")
        self.assertEqual(got, (head + data)[:len(got)])

    def test_a_file_that_changes_while_it_goes_stops_the_batch_there(self):
        # The receiver reads nothing while the file changes (its user has not
        # answered yet), then everything that comes.
        for change in ("truncated", "extended"):
            with self.subTest(change=change):
                first = b"first file, whole"
                data = os.urandom(BEYOND_BUFFERS)
                name = "%s.bin" % change
                peer = self.send([("first-%s.txt" % change, first), (name, data), ("after.txt", b"after")], hold=True)
                wait_for(lambda: outgoing_labels(self.app)[0] == WAITING_ANSWER, 30, "the waiting text")
                with open(os.path.join(self.files, name), "r+b") as f:
                    if change == "truncated":
                        f.truncate(1000)
                    else:
                        f.seek(0, 2)
                        f.write(b"more")
                peer.release()
                expect_box(self, self.app, ERROR, stopped_at(2, name, FILE_CHANGED), timeout_ms=60000)
                self.assertEqual(send_button_text(self.app), SEND)
                got = peer.received()
                head = header([(b"first-%s.txt" % change.encode(), len(first)), (name.encode(), len(data)),
                               (b"after.txt", 5)])
                self.assertEqual(got[:len(head) + len(first)], head + first)
                sent = got[len(head) + len(first):]
                self.assertLess(len(sent), len(data), "the changed file never arrives whole")
                self.assertEqual(sent, data[:len(sent)])


if __name__ == "__main__":
    unittest.main()
