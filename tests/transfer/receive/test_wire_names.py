"""Names on the wire at the receiving side of the real FileTransfer.exe: a
raw peer sends names with GB 18030 four-byte sequences (characters code page
936 cannot spell) and names with broken sequences; the request window shows
each name exactly, and the files land in Received under exactly those names
with exactly their bytes, checked on disk (Wine keeps names in UTF-8).

The script runs in network and mount namespaces of its own, with a Wine
prefix copied from the test run's and its own wineserver, so its port 8888 is
nobody else's (as test_receive.py).
"""
import os
import shutil
import tempfile
import unittest

import ftharness as h
from test_receive import COMPLETE, ID_OFFER_LIST, ID_YES, REQUEST_TITLE, Peer, stream

# The forms of the few characters whose wire bytes are not GB 18030's own:
# U+20AC is 0x80 in code page 936; GB 18030 puts U+4DAE at FE 9F, where code
# page 936 has U+E863, so U+4DAE goes as U+E863's four-byte form.
WIRE_FORM_EXCEPTIONS = {"\u20ac": b"\x80", "\u4dae": bytes.fromhex("8336cf39")}


def wire(name):
    """The bytes a sender puts on the wire for `name`: code page 936 where it
    spells a character, GB 18030's four-byte form elsewhere."""
    return b"".join(WIRE_FORM_EXCEPTIONS.get(c) or c.encode("gb18030") for c in name)


# Names that code page 936 cannot spell whole, with one 936 name among them.
FOUR_BYTE_NAMES = [
    "보고서.txt",
    "Señor.pdf",
    "naïve.txt",
    "Ελληνικά.txt",
    "旅行 \U0001F600\U0001F30F.jpg",  # emoji: surrogate pairs in UTF-16
    "\U00020000\U0002A6D6 Extension B.doc",
    "刘\u4dae.txt",  # a character GB 18030 has in two bytes, 936 not at all
    "报告 Café €5.txt",  # all code page 936: é is A8 A6, € is 0x80
]

# Names that no sender makes, each (what, bytes).
BROKEN_NAMES = [
    ("four-byte sequence cut at the end", b"cut\x81\x30"),
    ("four-byte sequence cut before the extension", b"cut\x81\x30\x81.txt"),
    ("sequence GB 18030 assigns nothing", b"gap\x84\x31\xa5\x30.txt"),
    ("sequence past U+10FFFF", b"past\xe3\x32\x9a\x36.txt"),
    ("four bytes for a character 936 spells (U+E76C, A2 E3)", b"twice\x83\x36\xc7\x39.txt"),
    ("lead byte before a byte that trails nothing", b"lead\x81\x7f.txt"),
    ("lead byte at the end", b"end.txt\xd6"),
]


# Marks the cases that need a receiver reading names through
# WideFromWireName (app/wire_name.h); one that keeps names as code page 936
# bytes shows and stores '?' for every four-byte sequence. Remove the mark
# once the receiver reads names so: the case then passes, which unittest
# reports as an unexpected success.
needs_wide_receiver = unittest.expectedFailure


class WireNamesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.host = h.OwnDisplayHost("wirenames")

    @classmethod
    def tearDownClass(cls):
        cls.host.shut_down()

    def setUp(self):
        self.cwd = tempfile.mkdtemp(prefix="ft-wirenames-")
        self.app = h.App(self.host, cwd=self.cwd)
        self.addCleanup(shutil.rmtree, self.cwd, True)
        self.addCleanup(self.app.kill)

    def offer(self, files):
        """Sends a whole batch of (name bytes, content); returns the peer
        and the request window."""
        peer = Peer(stream(files))
        self.addCleanup(peer.close)
        code, out = self.host.driver("wait-window", "Static", 10000, h.hexgbk(REQUEST_TITLE))
        self.assertEqual(code, 0, "no request window")
        return peer, int(out)

    def shown_names(self, request):
        """The request window's names as it shows them."""
        items = self.host.driver_json("list-items", request, ID_OFFER_LIST)["items"]
        return [h.unhex(i["utf8"]).decode("utf-8") for i in items]

    def answer(self, request, button):
        self.assertEqual(self.host.driver("command", request, button)[0], 0)
        self.assertEqual(self.host.driver("wait-gone", request, 5000)[0], 0)

    def end_box(self):
        box = self.app.msgbox(20000)
        self.assertIsNotNone(box, "no message at the end of the batch")
        self.app.close_msgbox(box)
        return box["title_text"], box["body_text"]

    def stored(self):
        """{name: content} of the Received folder (names decoded from the
        UTF-8 that Wine stores), or {} when there is none."""
        folder = os.path.join(self.cwd, "Received")
        if not os.path.isdir(folder):
            return {}
        out = {}
        for raw in os.listdir(os.fsencode(folder)):
            with open(os.path.join(os.fsencode(folder), raw), "rb") as f:
                out[raw.decode("utf-8", "surrogateescape")] = f.read()
        return out

    @needs_wide_receiver
    def test_names_with_four_byte_sequences_are_shown_and_stored_exactly(self):
        files = [(name, ("%d: %s\r\n" % (i, name)).encode("utf-8") * (i + 1)) for i, name in enumerate(FOUR_BYTE_NAMES)]
        _, request = self.offer([(wire(name), data) for name, data in files])
        self.assertEqual(self.shown_names(request), FOUR_BYTE_NAMES)
        self.answer(request, ID_YES)
        self.assertEqual(self.end_box(), COMPLETE)
        self.assertEqual(self.stored(), dict(files))

    def test_a_broken_name_is_never_stored_and_the_file_before_it_is(self):
        for what, name in BROKEN_NAMES:
            with self.subTest(name=what):
                before = "前 %s.txt" % what
                files = [(wire(before), b"before"), (name, b"never under any name"), (wire("after.txt"), b"after")]
                _, request = self.offer(files)
                shown = self.shown_names(request)
                self.assertEqual(len(shown), 3)
                self.assertEqual(shown[0], before)
                print("%s: %r shown as %r" % (what, name, shown[1]))
                self.answer(request, ID_YES)
                print("  and the batch ends with %r" % (self.end_box(),))
                stored = self.stored()
                self.assertEqual(stored.get(before), b"before")
                self.assertEqual(set(stored) - {before, "after.txt"}, set(), "stored under another name")
                shutil.rmtree(os.path.join(self.cwd, "Received"))


if __name__ == "__main__":
    h.enter_own_network(__file__)
    unittest.main()
