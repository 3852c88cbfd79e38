"""The receiving side of the real FileTransfer.exe under Wine on a test
network, fed from other hosts: bare senders (raw_sender.py) that read the
receiver's reply while they send, connections that would hold a receiver
(hostile_peers.py), and a real sending copy.

What it shows: no peer holds the receiver; every way a batch ends reaches
the sender as a reply and the receiving user as a box that says what
happened (the sender stopped, the connection broke, the receiving user
stopped it); 取消 in the incoming batch's window ends the connection within
a second; a sender that goes away while its request is open closes the
request; a late answer still stores the batch; the bytes arrive exactly,
whatever the sizes. Times are printed, not asserted (bounds are for failing).
"""
import json
import os
import shutil
import sys
import tempfile
import time
import unittest

import ftharness as h
from testnet import TestNet

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "send"))
import raw_sender  # noqa: E402
from send_support import add_target, select, write_file  # noqa: E402

RAW_SENDER = os.path.join(HERE, "raw_sender.py")
HOSTILE_PEERS = os.path.join(HERE, "hostile_peers.py")

GIB = 1 << 30
MIB = 1 << 20
PIECE = 256 * 1024
ID_YES, ID_NO, ID_CANCEL = 1, 2, 2
INCOMING_CLASS = "FileTransferIncomingBatch"
COMPLETE = ("提示", "文件传输完成！")
EXISTING_KEPT = "未收完的文件已删除，原有的同名文件保持不变。"
REFUSED, STORED, STOPPED = 1, 2, 3
CANCELLED, STREAM_ENDED = 1, 5
# Bounds for failing, not figures: Wine on a busy machine.
BOX_WAIT_MS = 120000
WINDOW_WAIT_MS = 30000


def stopped(by, files, arrived, name):
    first = ("你在第 %d 个文件（%s）处停止了接收。" if by == "receiver" else
             "发送方在第 %d 个文件（%s）处停止了这批文件。") % (arrived + 1, name)
    return ("提示", first + "\r\n本批 %d 个文件中有 %d 个完整收到。\r\n" % (files, arrived) + EXISTING_KEPT)


wait_for = h.wait_for


class RawSend:
    """One bare sender on a host, running a plan (see raw_sender.py)."""

    def __init__(self, host, folder, target, plan):
        self.out = os.path.join(folder, "sender-%d.json" % time.monotonic_ns())
        self.go = self.out + ".go"
        plan = dict(plan)
        plan.setdefault("go", self.go)
        plan_file = self.out + ".plan"
        with open(plan_file, "w") as f:
            json.dump(plan, f)
        self.proc = host.raw([sys.executable, RAW_SENDER, target, plan_file, self.out])

    def release(self):
        open(self.go, "w").close()

    def result(self, timeout_s=120):
        wait_for(lambda: os.path.exists(self.out), timeout_s, "the bare sender's result")
        with open(self.out) as f:
            return json.load(f)


class ReceiveNetTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.net = TestNet(3, tag="recvnet")
        cls.receiver_host, cls.peer_host, cls.sender_host = cls.net.hosts

    @classmethod
    def tearDownClass(cls):
        cls.net.close()

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="ft-recvnet-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.receiver = self.receiver_host.start_app()
        self.addCleanup(self.receiver.kill)
        self.received_dir = os.path.join(self.receiver.cwd, "Received")

    # --- helpers

    def raw_send(self, files, **plan):
        """A bare sender on the peer host offering [(name, size)] (names as str, sent as code page 936)."""
        plan["files"] = [[h.gbk(name).hex(), size] for name, size in files]
        sender = RawSend(self.peer_host, self.folder, self.receiver_host.address, plan)
        self.addCleanup(lambda: sender.proc.poll() is None and sender.proc.kill())
        return sender

    def request(self, sender_address=None, timeout_ms=WINDOW_WAIT_MS):
        title = "来自 %s 的文件传输请求" % (sender_address or self.peer_host.address)
        code, out = self.receiver.driver("wait-window", "Static", timeout_ms, h.hexgbk(title))
        return int(out) if code == 0 else None

    def answer(self, request, button):
        self.assertEqual(self.receiver.driver("command", request, button)[0], 0)

    def box(self, app=None, timeout_ms=BOX_WAIT_MS):
        app = app or self.receiver
        box = app.msgbox(timeout_ms)
        self.assertIsNotNone(box, "no box")
        app.close_msgbox(box)
        return box["title_text"], box["body_text"]

    def received(self):
        """{name: bytes} of the Received folder's files; folders as None."""
        if not os.path.isdir(self.received_dir):
            return None
        out = {}
        for name in os.listdir(self.received_dir):
            path = os.path.join(self.received_dir, name)
            if os.path.isdir(path):
                out[name] = None
            else:
                with open(path, "rb") as f:
                    out[name] = f.read()
        return out

    def put_received(self, files):
        os.makedirs(self.received_dir, exist_ok=True)
        for name, data in files.items():
            write_file(self.received_dir, name, data)

    def receiving_bytes(self):
        """Bytes written so far into the batch's folder of unfinished files."""
        total = 0
        for name in os.listdir(self.received_dir):
            path = os.path.join(self.received_dir, name)
            if os.path.isdir(path):
                total += sum(os.path.getsize(os.path.join(path, f)) for f in os.listdir(path))
        return total

    def accepted_batch(self, files, **plan):
        """A bare sender whose batch is accepted at once; its data starts after the Yes."""
        sender = self.raw_send(files, **plan)
        request = self.request()
        self.assertIsNotNone(request, "no request window")
        self.answer(request, ID_YES)
        sender.release()
        return sender

    # --- no peer holds the receiver

    def test_request_appears_beside_one_slow_and_twenty_silent_connections(self):
        hostile_out = os.path.join(self.folder, "hostile")
        hostile = self.peer_host.raw([sys.executable, HOSTILE_PEERS, self.receiver_host.address, "20", hostile_out])
        self.addCleanup(lambda: hostile.poll() is None and hostile.kill())
        wait_for(lambda: os.path.exists(hostile_out), 30, "21 connections held")

        sender = self.sender_host.start_app()
        self.addCleanup(sender.kill)
        files = tempfile.mkdtemp(prefix="ft-recvnet-files-")
        self.addCleanup(shutil.rmtree, files, True)
        write_file(files, "real.txt", b"a real sender's batch")
        self.assertEqual(sender.add_files(files, ["real.txt"])[0], 0)
        add_target(sender, self.receiver_host.address)
        select(sender, 0)
        code, pressed = sender.driver("command-at", sender.hwnd, h.ID_SEND)
        self.assertEqual(code, 0)
        title = "来自 %s 的文件传输请求" % self.sender_host.address
        code, out = self.receiver.driver("wait-window-at", "Static", 20000, h.hexgbk(title))
        self.assertEqual(code, 0, "no request within 20 s beside 21 held connections")
        shown = json.loads(out)
        print("\nrequest shown %.2f s after Send, beside 1 slow and 20 silent connections" % (shown["at"] - float(pressed)))
        self.answer(shown["hwnd"], ID_YES)
        self.assertEqual(self.box(), COMPLETE)
        self.assertEqual(self.box(sender), COMPLETE)
        self.assertEqual(self.received(), {"real.txt": b"a real sender's batch"})
        self.assertFalse(os.path.exists(hostile_out + ".dropped"), "a held connection was dropped before its time")

    # --- how a batch ends, told to both sides

    def test_sender_that_stops_mid_file_is_told_apart_from_a_broken_connection(self):
        block = raw_sender.data_block("batch")
        for end, expected_box, expected_reply in (
                ("close", stopped("sender", 3, 1, "b.bin"), [STOPPED, STREAM_ENDED, 1, 1]),
                ("reset", ("错误", "文件传输未完成：本批 3 个文件中有 1 个完整收到。\r\n原因：接收第 2 个文件（b.bin）时连接中断。"
                                   "\r\n" + EXISTING_KEPT), None)):
            with self.subTest(end=end):
                self.put_received({"b.bin": b"the older b.bin"})
                files = [("a.bin", 100000), ("b.bin", 3 * MIB), ("c.bin", 10)]
                sender = self.accepted_batch(files, send=100000 + MIB + 123, end=end)
                self.assertEqual(self.box(), expected_box)
                result = sender.result()
                self.assertEqual(result["reply"], expected_reply)
                self.assertEqual(self.received(), {"a.bin": raw_sender.file_bytes(block, 0, 0, 100000),
                                                   "b.bin": b"the older b.bin"})
                shutil.rmtree(self.received_dir)

    def test_cancel_in_the_middle_of_a_gigabyte_ends_the_connection_at_once(self):
        block = raw_sender.data_block("batch")
        # A sender that reads the reply while it sends, and one that never
        # reads (the first release): the connection ends at once for both.
        for deaf in (False, True):
            with self.subTest(deaf=deaf):
                self.put_received({"big.bin": b"the complete older big.bin"})
                sender = self.accepted_batch([("first.txt", 1000), ("big.bin", GIB)], deaf=deaf)
                incoming = self.receiver.driver("wait-window", INCOMING_CLASS, WINDOW_WAIT_MS)
                self.assertEqual(incoming[0], 0, "no window for the incoming batch")
                wait_for(lambda: self.receiving_bytes() > 300 * MIB, 300, "300 MiB of the large file")
                code, pressed = self.receiver.driver("command-at", int(incoming[1]), ID_CANCEL)
                self.assertEqual(code, 0)
                result = sender.result()
                print("\n取消 to the %s sender's connection end: %.3f s (%d MiB had gone)" % (
                    "deaf" if deaf else "reading", result["ended_at"] - float(pressed), result["sent"] // MIB))
                if not deaf:
                    self.assertEqual(result["reply"], [STOPPED, CANCELLED, 1, 1])
                    print("  the reply came after %.3f s" % (result["replied_at"] - float(pressed)))
                self.assertEqual(self.box(), stopped("receiver", 2, 1, "big.bin"))
                self.assertEqual(self.receiver.driver("wait-gone", int(incoming[1]), 5000)[0], 0)
                self.assertEqual(self.received(), {"first.txt": raw_sender.file_bytes(block, 0, 0, 1000),
                                                   "big.bin": b"the complete older big.bin"})
                shutil.rmtree(self.received_dir)
        # The next batch goes through.
        sender = self.accepted_batch([("next.txt", 5)])
        self.assertEqual(self.box(), COMPLETE)
        self.assertEqual(sender.result()["reply"], [STORED, 0, 0, 1])
        self.assertEqual(self.received(), {"next.txt": raw_sender.file_bytes(block, 0, 0, 5)})

    # --- the request window and its sender

    def test_sender_that_goes_away_while_its_request_is_open_closes_it(self):
        for end, reply in (("close", [STOPPED, STREAM_ENDED, 0, 0]), ("reset", None)):
            with self.subTest(end=end):
                sender = self.raw_send([("withdrawn.bin", MIB)], send=1000, end=end)
                request = self.request()
                self.assertIsNotNone(request)
                sender.release()  # 1000 bytes of the file, then the sender stops
                self.assertEqual(self.receiver.driver("wait-gone", request, 20000)[0], 0, "the request stays open")
                self.assertEqual(self.box(), ("提示", "%s 撤回了文件传输请求。" % self.peer_host.address))
                self.assertEqual(sender.result()["reply"], reply)
                self.assertIsNone(self.received())

    def test_answer_after_45_seconds_stores_the_batch_and_the_sender_hears_so(self):
        sender = self.raw_send([("late.txt", 5000), ("late2.txt", 7)], go=None, end_wait=300)
        request = self.request()
        self.assertIsNotNone(request)
        time.sleep(45)
        self.answer(request, ID_YES)
        answered = time.time()
        self.assertEqual(self.box(), COMPLETE)
        result = sender.result()
        self.assertEqual(result["reply"], [STORED, 0, 0, 2])
        print("\nYes after 45 s: the sender had the Stored reply %.2f s later" % (result["replied_at"] - answered))
        block = raw_sender.data_block("batch")
        self.assertEqual(self.received(), {"late.txt": raw_sender.file_bytes(block, 0, 0, 5000),
                                           "late2.txt": raw_sender.file_bytes(block, 1, 0, 7)})

    # --- the bytes

    def test_files_of_every_size_arrive_byte_for_byte(self):
        sizes = [PIECE + 1, 0, 3 * PIECE - 7, PIECE, 1, 5 * MIB + 3]
        sizes += [(i * 104729) % 700001 for i in range(40)]
        files = [("f%02d.bin" % i, size) for i, size in enumerate(sizes)]
        sender = self.accepted_batch(files)
        self.assertEqual(self.box(), COMPLETE)
        self.assertEqual(sender.result()["reply"], [STORED, 0, 0, len(files)])
        block = raw_sender.data_block("batch")
        received = self.received()
        self.assertEqual(sorted(received), [name for name, _ in files])
        for i, (name, size) in enumerate(files):
            self.assertEqual(received[name], raw_sender.file_bytes(block, i, 0, size), name)


if __name__ == "__main__":
    unittest.main()
