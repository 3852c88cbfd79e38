"""Names between this program and a copy of the first release (built by
scripts/build_reference.sh), which knows code page 936 alone and keeps names
as their raw ANSI bytes, on one test network:

- what the first release shows and stores when a batch's names carry GB 18030
  four-byte sequences (from a raw sender, as this program sends them): this
  records its behaviour under Wine, where code page 936 reads a lead byte and
  the byte after it as one unknown character, '?';
- names the first release sends (code page 936 bytes: a trail byte '\\' or
  '|', é, €, Greek, full-width forms) are shown and stored by this program
  exactly, as the system's code page 936 reads them.
"""
import os
import shutil
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "send"))

import ftharness as h  # noqa: E402
from send_support import (COMPLETE, NOTICE, expect_box, raw_send, request_window, select, stream,  # noqa: E402
                          wait_for, write_file)
from testnet import TestNet  # noqa: E402

REFERENCE_EXE = os.environ.get("FT_REFERENCE_EXE", "")
BEACON_WAIT_S = 30
YES = 1
ID_OFFER_LIST = 1001


def reference_unavailable():
    try:
        with open(os.path.join(os.path.dirname(REFERENCE_EXE), "unavailable")) as f:
            return f.read().strip()
    except OSError:
        return None


def shown_names(host, request):
    """The request window's names as it shows them."""
    return [h.unhex(i["utf8"]).decode("utf-8") for i in host.driver_json("list-items", request, ID_OFFER_LIST)["items"]]


def stored_names(app):
    folder = os.path.join(app.cwd, "Received")
    out = {}
    for raw in os.listdir(os.fsencode(folder)):
        with open(os.path.join(os.fsencode(folder), raw), "rb") as f:
            out[raw.decode("utf-8", "surrogateescape")] = f.read()
    return out


class FirstReleaseTest(unittest.TestCase):
    """The first release on one host of a test network of its own and, on
    the other, this program or a raw peer. Each direction has a network of
    its own: the first release's Open dialog moves its current folder (and
    with it its Received folder) to the folder last opened."""

    with_current_program = False

    @classmethod
    def setUpClass(cls):
        assert os.path.exists(REFERENCE_EXE), "no build of the first release at %r" % (REFERENCE_EXE,)
        cls.net = TestNet(2, tag="oldnames")
        cls.older_host, cls.current_host = cls.net.hosts
        cls.older = cls.older_host.start_app(exe=REFERENCE_EXE)
        cls.current = cls.current_host.start_app() if cls.with_current_program else None

    @classmethod
    def tearDownClass(cls):
        cls.net.close()


@unittest.skipIf(reference_unavailable(), "no first release to run beside: %s" % reference_unavailable())
class FirstReleaseReceivesFourByteNamesTest(FirstReleaseTest):
    def test_it_shows_four_byte_sequences_as_question_marks_and_stops_at_them(self):
        names = ["前.txt", "보고서.txt", "Señor.pdf", "\U0001F600.txt", "后.txt"]
        files = [(n.encode("gb18030"), ("data of %s" % n).encode("utf-8")) for n in names]
        raw_send(self.current_host, self.older_host.address, stream(files))
        request = request_window(self.older_host, self.current_host.address)
        self.assertIsNotNone(request, "no request window on the first release")
        # Each four-byte sequence shows as two characters '?': code page 936
        # reads its first two bytes, then its last two, as unknown pairs.
        self.assertEqual(shown_names(self.older_host, request),
                         ["前.txt", "??????.txt", "Se??or.pdf", "??.txt", "后.txt"])
        self.assertEqual(self.older.driver("command", request, YES)[0], 0)
        # It stores the files before the first such name, stops there without
        # a word (a file name with '?' cannot be opened) and says the batch
        # arrived.
        expect_box(self, self.older, NOTICE, COMPLETE, 30000)
        self.assertEqual(stored_names(self.older), {"前.txt": files[0][1]})


@unittest.skipIf(reference_unavailable(), "no first release to run beside: %s" % reference_unavailable())
class FirstReleaseSendsCp936NamesTest(FirstReleaseTest):
    with_current_program = True

    def test_this_program_shows_and_stores_them_exactly(self):
        names = ["淺亅 中文 Café €5.txt", "Ελληνικα ｆｕｌｌ－ｗｉｄｔｈ.doc"]
        folder = tempfile.mkdtemp(prefix="ft-oldnames-")
        self.addCleanup(shutil.rmtree, folder, True)
        contents = {}
        for i, name in enumerate(names):
            contents[name] = ("%d %s\r\n" % (i, name)).encode("utf-8") * 100
            write_file(folder, name, contents[name])
        code, out = self.older.add_files(folder, names)
        self.assertEqual(code, 0, out)
        # The first release lists whole paths.
        self.assertEqual(self.older.list_texts(), [h.WineHost.winpath(os.path.join(folder, n)) for n in names])

        def target_entries():
            return self.older.list_texts(h.ID_COMBO)
        wait_for(lambda: self.current_host.address in target_entries(), BEACON_WAIT_S, "this program listed")
        code, out = self.older.driver("combo-select", self.older.hwnd, h.ID_COMBO,
                                      target_entries().index(self.current_host.address))
        self.assertEqual(code, 0, out)
        select(self.older, *range(len(names)))
        self.older.command(h.ID_SEND)

        request = request_window(self.current_host, self.older_host.address)
        self.assertIsNotNone(request, "no request window on this program")
        self.assertEqual(shown_names(self.current_host, request), names)
        self.assertEqual(self.current.driver("command", request, YES)[0], 0)
        expect_box(self, self.current, NOTICE, COMPLETE, 30000)
        expect_box(self, self.older, NOTICE, COMPLETE, 30000)
        self.assertEqual(stored_names(self.current), contents)


if __name__ == "__main__":
    unittest.main()
