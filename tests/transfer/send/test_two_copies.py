"""Two real copies on a test network exchange a batch end to end: the sender
finds the receiver by its beacon, sends three of five listed files (an empty
one, one with a Chinese name and one of 1 GiB), the receiver's user sees the
sender's address and the names and accepts, and the files land in the
receiver's Received folder byte for byte; both sides end with the
completion message."""
import os
import shutil
import tempfile
import unittest

import ftharness as h
from testnet import TestNet
from send_support import (COMPLETE, NOTICE, box_texts, request_window, select, sha256_file, wait_for,
                          write_big_file, write_file)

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

        # The receiver's beacon lists it on the sender, selected.
        combo = wait_for(lambda: (lambda c: c if c["items"] else None)(self.sender.list_items(h.ID_COMBO)),
                         BEACON_WAIT_S, "the receiver in the target box")
        self.assertEqual([h.text_of(i["text"]) for i in combo["items"]], [self.receiver_host.address])
        self.assertEqual(combo["current"], 0)

        select(self.sender, 1, 2, 3)
        self.sender.command(h.ID_SEND)

        dialog = request_window(self.receiver_host, self.sender_host.address)
        self.assertIsNotNone(dialog, "no request window on the receiver")
        offered = self.receiver.driver_json("listbox-texts", dialog, REQUEST_LIST_ID)
        self.assertEqual([h.unhex(t) for t in offered], [h.gbk(n) for n in ("empty.bin", "中文名.txt", "big.bin")])
        # While the user has not answered, the sender waits with Send disabled.
        self.assertFalse(next(c for c in self.sender.controls() if c["id"] == h.ID_SEND)["enabled"])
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


if __name__ == "__main__":
    unittest.main()
