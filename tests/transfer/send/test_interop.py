"""The current program and a copy of the first release (built by
scripts/build_reference.sh) on one test network: each lists the other, a
batch goes each way byte for byte, and a refusal on either side ends the
batch without a file stored. What the older copy shows where the current
program says more (a refusal, for instance) is printed, not asserted."""
import os
import shutil
import tempfile
import unittest

import ftharness as h
from testnet import TestNet
from send_support import (COMPLETE, EMPTY_UNCONFIRMED, ERROR, NOTICE, PROBABLY_REFUSED, box_texts, expect_box, no_box, request_window,
                          select, sha256_file, wait_for, write_file)

REFERENCE_EXE = os.environ.get("FT_REFERENCE_EXE", "")
BEACON_WAIT_S = 30  # a beacon leaves every five seconds; room for a busy machine
YES, NO = 1, 2


def target_entries(app):
    return [h.text_of(i["text"]) for i in app.list_items(h.ID_COMBO)["items"]]


def reference_unavailable():
    """Why the first release could not be built (a clone without its
    history), or None."""
    try:
        with open(os.path.join(os.path.dirname(REFERENCE_EXE), "unavailable")) as f:
            return f.read().strip()
    except OSError:
        return None


@unittest.skipIf(reference_unavailable(), "no first release to run beside: %s" % reference_unavailable())
class InteropTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        assert os.path.exists(REFERENCE_EXE), "no build of the first release at %r: run scripts/build_reference.sh" % (
            REFERENCE_EXE,)
        cls.net = TestNet(2, tag="interop")
        cls.current_host, cls.older_host = cls.net.hosts
        cls.current = cls.current_host.start_app()
        cls.older = cls.older_host.start_app(exe=REFERENCE_EXE)

    @classmethod
    def tearDownClass(cls):
        cls.net.close()

    def setUp(self):
        self.files = tempfile.mkdtemp(prefix="ft-interop-")
        self.addCleanup(shutil.rmtree, self.files, True)

    def batch(self, sender, sender_host, receiver, receiver_host, answer, empty=False):
        """Lists two files on `sender`, sends them to the receiver's entry in
        the target box (heard from its beacons) and answers on the receiver."""
        names = ["plain.bin", "中文 名.txt"]
        write_file(self.files, names[0], b"" if empty else os.urandom(3 << 20))
        write_file(self.files, names[1], b"" if empty else "内容\r\n".encode("gbk") * 500)
        before = len(sender.list_texts())
        code, out = sender.add_files(self.files, names)
        self.assertEqual(code, 0, out)
        wait_for(lambda: receiver_host.address in target_entries(sender), BEACON_WAIT_S,
                 "%s listed on %s" % (receiver_host.address, sender_host.address))
        code, out = sender.driver("combo-select", sender.hwnd, h.ID_COMBO,
                                  target_entries(sender).index(receiver_host.address))
        self.assertEqual(code, 0, out)
        select(sender, before, before + 1)
        sender.command(h.ID_SEND)
        dialog = request_window(receiver_host, sender_host.address)
        self.assertIsNotNone(dialog, "no request window on %s" % receiver_host.address)
        self.assertEqual(receiver.driver("command", dialog, answer)[0], 0)
        return names

    def assert_stored(self, receiver, names):
        received = os.path.join(receiver.cwd, "Received")
        for name in names:
            self.assertEqual(sha256_file(os.path.join(received, name)), sha256_file(os.path.join(self.files, name)))
        shutil.rmtree(received)

    def test_each_lists_the_other_under_its_address(self):
        wait_for(lambda: target_entries(self.current) == [self.older_host.address], BEACON_WAIT_S, "the older copy listed")
        wait_for(lambda: target_entries(self.older) == [self.current_host.address], BEACON_WAIT_S, "this copy listed")

    def test_a_batch_each_way_arrives(self):
        names = self.batch(self.current, self.current_host, self.older, self.older_host, YES)
        expect_box(self, self.older, NOTICE, COMPLETE, 60000)
        expect_box(self, self.current, NOTICE, COMPLETE, 60000)
        self.assert_stored(self.older, names)

        names = self.batch(self.older, self.older_host, self.current, self.current_host, YES)
        expect_box(self, self.current, NOTICE, COMPLETE, 60000)
        expect_box(self, self.older, NOTICE, COMPLETE, 60000)
        self.assert_stored(self.current, names)

    def test_a_refusal_on_either_side_stores_nothing(self):
        # The older copy sends no reply: its reset is taken for a refusal,
        # and the box says that this is a guess.
        self.batch(self.current, self.current_host, self.older, self.older_host, NO)
        expect_box(self, self.current, ERROR, PROBABLY_REFUSED, 60000)
        no_box(self, self.older, 500)
        self.assertFalse(os.path.exists(os.path.join(self.older.cwd, "Received")))

        self.batch(self.older, self.older_host, self.current, self.current_host, NO)
        box = self.older.msgbox(20000)
        print("the older copy, refused, says: %r" % (box_texts(box),))
        if box is not None:
            self.older.close_msgbox(box)
        no_box(self, self.current, 500)
        self.assertFalse(os.path.exists(os.path.join(self.current.cwd, "Received")))

        # Empty files only: nothing is left unread when the older copy closes
        # after its No, and its plain close cannot be told from a delivery:
        # the box says so instead of 完成.
        self.batch(self.current, self.current_host, self.older, self.older_host, NO, empty=True)
        expect_box(self, self.current, NOTICE, EMPTY_UNCONFIRMED, 60000)
        self.assertFalse(os.path.exists(os.path.join(self.older.cwd, "Received")))


if __name__ == "__main__":
    unittest.main()
