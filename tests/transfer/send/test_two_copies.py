"""Two real copies on a test network exchange batches end to end: the sender
finds the receiver by its beacon, sends three of five listed files (an empty
one, one with a Chinese name and one of 1 GiB), the receiver's user sees the
sender's address and the names and accepts, and the files land in the
receiver's Received folder byte for byte; both sides end with the
completion message. The sender's box also tells a refusal, and a sender
that dies in the middle of a batch destroys nothing on the receiver."""
import os
import shutil
import tempfile
import unittest

import ftharness as h
from testnet import TestNet
from send_support import (CANCEL, COMPLETE, ERROR, NOTICE, REFUSED, add_target, box_texts, expect_box, no_box,
                          request_window, select, send_button_text, sha256_file, wait_for, write_big_file,
                          write_file)

GIB = 1 << 30
REQUEST_LIST_ID = 1001
BEACON_WAIT_S = 20  # a beacon leaves every five seconds
# The whole GiB crosses before the completion box shows: minutes when the
# machine is busy with other work (a bound for failing, not a figure).
TRANSFER_WAIT_MS = 600000


class TwoCopiesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.net = TestNet(2, tag="twocopies")

    @classmethod
    def tearDownClass(cls):
        cls.net.close()

    def setUp(self):
        self.sender_host, self.receiver_host = self.net.hosts
        self.files = tempfile.mkdtemp(prefix="ft-two-")
        self.addCleanup(shutil.rmtree, self.files, True)
        self.sender = self.sender_host.start_app()
        self.addCleanup(self.sender.kill)
        self.receiver = self.receiver_host.start_app()
        self.addCleanup(self.receiver.kill)

    def test_three_of_five_files_arrive_byte_for_byte(self):
        names = ["one.txt", "empty.bin", "中文名.txt", "big.bin", "five.txt"]
        write_file(self.files, "one.txt", b"not selected")
        write_file(self.files, "empty.bin", b"")
        write_file(self.files, "中文名.txt", "内容 content\r\n".encode("gbk") * 1000)
        big_sum = write_big_file(os.path.join(self.files, "big.bin"), GIB)
        write_file(self.files, "five.txt", b"not selected either")
        code, out = self.sender.add_files(self.files, names)
        self.assertEqual(code, 0, out)
        self.assertEqual(self.sender.list_texts(), [self.sender_host.winpath(os.path.join(self.files, n)) for n in names])

        # The receiver's beacon lists it on the sender; the user chooses it.
        combo = wait_for(lambda: (lambda c: c if c["items"] else None)(self.sender.list_items(h.ID_COMBO)),
                         BEACON_WAIT_S, "the receiver in the target box")
        self.assertEqual([h.text_of(i["text"]) for i in combo["items"]], [self.receiver_host.address])
        self.assertEqual(combo["current"], -1, "nothing is chosen for the user")
        code, out = self.sender.driver("combo-select", self.sender.hwnd, h.ID_COMBO, 0)
        self.assertEqual(code, 0, out)

        select(self.sender, 1, 2, 3)
        self.sender.command(h.ID_SEND)

        dialog = request_window(self.receiver_host, self.sender_host.address)
        self.assertIsNotNone(dialog, "no request window on the receiver")
        offered = self.receiver.driver_json("listbox-texts", dialog, REQUEST_LIST_ID)
        self.assertEqual([h.unhex(t) for t in offered], [h.gbk(n) for n in ("empty.bin", "中文名.txt", "big.bin")])
        # While the user has not answered, the sender's button stops the batch.
        self.assertEqual(send_button_text(self.sender), CANCEL)
        code, out = self.receiver.driver("command", dialog, 1)  # Yes
        self.assertEqual(code, 0, out)

        for app in (self.sender, self.receiver):
            box = app.msgbox(TRANSFER_WAIT_MS)
            self.assertEqual(box_texts(box), (NOTICE, COMPLETE))
            app.close_msgbox(box)

        received = os.path.join(self.receiver.cwd, "Received")
        self.assertEqual(sorted(os.listdir(received)), sorted(["empty.bin", "中文名.txt", "big.bin"]))
        self.assertEqual(os.path.getsize(os.path.join(received, "empty.bin")), 0)
        self.assertEqual(sha256_file(os.path.join(received, "中文名.txt")),
                         sha256_file(os.path.join(self.files, "中文名.txt")))
        self.assertEqual(sha256_file(os.path.join(received, "big.bin")), big_sum)
        for app in (self.sender, self.receiver):
            self.assertEqual(app.close(), 0)

    def start_batch(self, names):
        """Lists the files on the sender, sends them to the receiver and
        returns the receiver's request window."""
        code, out = self.sender.add_files(self.files, names)
        self.assertEqual(code, 0, out)
        add_target(self.sender, self.receiver_host.address)
        select(self.sender, *range(len(self.sender.list_texts()) - len(names), len(self.sender.list_texts())))
        self.sender.command(h.ID_SEND)
        dialog = request_window(self.receiver_host, self.sender_host.address)
        self.assertIsNotNone(dialog, "no request window on the receiver")
        return dialog

    def test_the_receivers_answer_is_what_the_sender_reports(self):
        write_file(self.files, "a.txt", b"a" * 1000)
        write_file(self.files, "b.bin", os.urandom(4 << 20))
        received = os.path.join(self.receiver.cwd, "Received")
        for answer in ("yes", "no", "close box"):
            with self.subTest(answer=answer):
                dialog = self.start_batch(["a.txt", "b.bin"])
                if answer == "close box":
                    self.receiver.driver("post", dialog, h.WM_CLOSE, 0, 0)
                else:
                    self.assertEqual(self.receiver.driver("command", dialog, 1 if answer == "yes" else 2)[0], 0)
                if answer == "yes":
                    expect_box(self, self.receiver, NOTICE, COMPLETE)
                    expect_box(self, self.sender, NOTICE, COMPLETE)
                    self.assertEqual(sorted(os.listdir(received)), ["a.txt", "b.bin"])
                    shutil.rmtree(received)
                else:
                    # Our receiver says "refused" over the connection, so the
                    # sender need not guess.
                    box = self.sender.msgbox()
                    self.assertEqual(box_texts(box), (ERROR, REFUSED))
                    self.sender.close_msgbox(box)
                    no_box(self, self.receiver, 500)
                    self.assertFalse(os.path.exists(received))

    def test_sender_that_dies_inside_a_later_file_destroys_nothing(self):
        # As a user met it: the sending program ends 29 % into a large file
        # of which the receiver holds a complete older copy.
        received = os.path.join(self.receiver.cwd, "Received")
        os.makedirs(received)
        write_file(received, "big.bin", b"the complete older big.bin")
        write_file(self.files, "first.txt", b"new first")
        write_big_file(os.path.join(self.files, "big.bin"), GIB)
        dialog = self.start_batch(["first.txt", "big.bin"])
        self.assertEqual(self.receiver.driver("command", dialog, 1)[0], 0)

        def partial_size():
            # The unfinished file, in its batch's folder of temporaries.
            for folder in os.listdir(received):
                if folder.startswith("~"):
                    path = os.path.join(received, folder)
                    return sum(os.path.getsize(os.path.join(path, n)) for n in os.listdir(path))
            return 0
        wait_for(lambda: partial_size() > 0.29 * GIB, 300, "29 % of the large file")
        self.sender.kill()

        # The killed program's connection is closed by its wineserver, which
        # holds the socket too: mostly at once, but under load it has been
        # seen to stay silent, and then the receive time-out ends the batch.
        box = self.receiver.msgbox(90000)
        # An orderly end (the system closes a killed program's socket) is
        # what a sender that stops sends too.
        causes = ("接收第 2 个文件（big.bin）时连接中断。", "接收第 2 个文件（big.bin）时，发送方超过 30 秒没有发来数据。")
        kept = "\r\n未收完的文件已删除，原有的同名文件保持不变。"
        self.assertIn(box_texts(box), [(ERROR, "文件传输未完成：本批 2 个文件中有 1 个完整收到。\r\n原因：" + cause + kept)
                                       for cause in causes] +
                      [(NOTICE, "发送方在第 2 个文件（big.bin）处停止了这批文件。\r\n本批 2 个文件中有 1 个完整收到。" + kept)])
        self.receiver.close_msgbox(box)
        with open(os.path.join(received, "big.bin"), "rb") as f:
            self.assertEqual(f.read(), b"the complete older big.bin")
        with open(os.path.join(received, "first.txt"), "rb") as f:
            self.assertEqual(f.read(), b"new first")
        self.assertEqual(sorted(os.listdir(received)), ["big.bin", "first.txt"])


if __name__ == "__main__":
    unittest.main()
