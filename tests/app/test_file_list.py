"""Collecting files in the real FileTransfer.exe under Wine as a user does:
a thousand at once in the Open dialog, files and a folder dragged from a file
manager, entries taken back with Delete, and the download page following the
list.

The script runs in network and mount namespaces of its own, with a copy of
the run's Wine prefix that has no virtual desktop, on a display of its own:
then the program's window is an X window of its own, a drop from X reaches
the program's own process as WM_DROPFILES (as a drop from Explorer does on
Windows), and the real clicks and keys pressed here reach nobody else.
"""
import http.client
import os
import shutil
import socket
import struct
import tempfile
import time
import unittest

import ftharness as h
import xdnd_drop

HTTP_PORT = 8080
MAX_PATH = 260
# Names that code page 936 cannot spell, beside one it can.
UNICODE_NAMES = ["보고서.txt", "Señor.pdf", "naïve.txt", "Ελληνικά.txt", "grin 😀.txt", "𠀀 ext-b.txt", "报告.txt"]
TRANSFER_PORT = 8888
REQUEST_TITLE = "来自 127.0.0.1 的文件传输请求"
ID_YES = 1


def wait_until(probe, timeout_s=15, step_s=0.1):
    """Polls `probe` until it gives a true value or the time is up; returns its last value."""
    end = time.monotonic() + timeout_s
    while True:
        value = probe()
        if value or time.monotonic() > end:
            return value
        time.sleep(step_s)


def http_get(path):
    """(status, body) of one GET to the program's download server."""
    conn = http.client.HTTPConnection("127.0.0.1", HTTP_PORT, timeout=15)
    try:
        conn.request("GET", path)
        answer = conn.getresponse()
        return answer.status, answer.read()
    finally:
        conn.close()


def send_batch(name, data):
    """One file sent to the program as another copy sends it: the count and
    the name length big-endian, the size little-endian, then the data."""
    stream = struct.pack(">I", 1) + struct.pack(">I", len(name)) + name + struct.pack("<Q", len(data)) + data
    sock = socket.create_connection(("127.0.0.1", TRANSFER_PORT), timeout=15)
    sock.sendall(stream)
    return sock


class FileListTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.host = h.OwnDisplayHost("filelist", virtual_desktop=False)

    @classmethod
    def tearDownClass(cls):
        cls.host.shut_down()

    def setUp(self):
        self.files = tempfile.mkdtemp(prefix="ft-files-")
        self.addCleanup(shutil.rmtree, self.files, True)
        self.app = h.App(self.host)
        self.addCleanup(self.app.kill)

    # --- helpers

    def make_files(self, names, folder=None):
        folder = folder or self.files
        os.makedirs(folder, exist_ok=True)
        for name in names:
            with open(os.path.join(folder, name), "wb") as f:
                f.write(name.encode("utf-8"))
        return [self.host.winpath(os.path.join(folder, n)) for n in names]

    def list_count(self):
        return len(self.app.list_items()["items"])

    def screen_point(self, command, *args):
        point = self.app.driver_json(command, self.app.hwnd, *args)
        return point["x"], point["y"]

    def x_window(self):
        """The program's main window as an X window (no virtual desktop here)."""
        found = self.host.xdotool("search", "--name", "文件传输 - 发送器").split()
        self.assertEqual(len(found), 1, "one X window for the main window")
        return int(found[0])

    def drop(self, paths, point):
        accepted = xdnd_drop.drop_files(self.host.env["DISPLAY"], self.x_window(), point[0], point[1], paths)
        self.assertTrue(accepted, "the window refused the drop")

    def click_entry(self, index):
        x, y = self.screen_point("item-point", h.ID_LIST, index)
        self.host.xdotool("mousemove", x, y)
        self.host.xdotool("click", 1)

    def selected(self):
        return [i for i, item in enumerate(self.app.list_items()["items"]) if item["selected"]]

    def expect_notice(self, text):
        box = self.app.msgbox()
        self.assertIsNotNone(box, "no message box")
        self.assertEqual((box["title_text"], box["body_text"]), ("提示", text))
        self.assertEqual(box["owner"], self.app.hwnd)
        self.app.close_msgbox(box)

    def expect_no_box(self):
        self.assertEqual(self.app.driver("no-msgbox", 500)[0], 0, "unexpected message box")

    # --- tests

    def test_a_thousand_long_names_from_one_dialog_are_all_listed_in_order(self):
        # Each name about 200 bytes in code page 936, Chinese included: the
        # dialog hands back some 200 KB, where the old 256 bytes took one.
        names = ["%04d_%s_%s.txt" % (i, "照片名称" * 6, "n" * 140) for i in range(1000)]
        paths = self.make_files(names)
        self.assertLess(max(len(h.gbk(p)) for p in paths), MAX_PATH)
        names_file = os.path.join(self.files, "..", os.path.basename(self.files) + ".names")
        with open(names_file, "wb") as f:
            f.write(b"".join(h.gbk(n) + b"\n" for n in names))
        self.addCleanup(os.remove, names_file)

        self.app.command(h.ID_ADD)
        code, out = self.app.driver("open-dialog-list", h.WineHost.winpath(self.files).encode("gbk").hex(),
                                    h.WineHost.winpath(names_file), len(names), timeout=120)
        self.assertEqual(code, 0, out)
        print("added 1000 files: %s" % out)
        self.assertEqual(self.app.list_texts(), paths)
        self.expect_no_box()

    def receive_one_file(self, name, data):
        """A batch of one file from a peer, accepted; the box it ends with is closed."""
        peer = send_batch(name.encode(), data)
        self.addCleanup(peer.close)
        code, request = self.app.driver("wait-window", "Static", 15000, h.hexgbk(REQUEST_TITLE))
        self.assertEqual(code, 0, "no request window")
        self.assertEqual(self.app.driver("command", request, ID_YES)[0], 0)
        box = self.app.msgbox(15000)
        self.assertIsNotNone(box, "no completion message")
        self.app.close_msgbox(box)
        self.assertEqual((box["title_text"], box["body_text"]), ("提示", "文件传输完成！"))

    def test_the_open_dialog_leaves_the_working_folder_where_received_files_go(self):
        self.make_files(["picked.txt"])
        self.assertEqual(self.app.add_files(self.files, ["picked.txt"])[0], 0)
        self.receive_one_file("after.txt", b"after the dialog")

        # A batch that comes while the dialog shows another folder.
        self.app.command(h.ID_ADD)
        self.assertEqual(self.app.driver("open-dialog-at", h.WineHost.winpath(self.files).encode("gbk").hex())[0], 0)
        self.receive_one_file("during.txt", b"while the dialog is open")
        self.assertEqual(self.app.driver("open-dialog-cancel")[0], 0)

        for name, data in (("after.txt", b"after the dialog"), ("during.txt", b"while the dialog is open")):
            with open(os.path.join(self.app.cwd, "Received", name), "rb") as f:
                self.assertEqual(f.read(), data)
        self.assertFalse(os.path.exists(os.path.join(self.files, "Received")))

    def test_drop_three_files_then_a_folder_of_files(self):
        three = self.make_files(["c.txt", "a 甲.txt", "b.bin"])
        folder = os.path.join(self.files, "相册")
        inside = ["IMG_2.jpg", "img_1.jpg", "Notes.txt", ".hidden"]
        self.make_files(inside, folder)
        self.make_files(["deeper.jpg"], os.path.join(folder, "sub"))

        # Three files on the list itself, in the order the file manager gives.
        on_list = self.screen_point("item-point", h.ID_LIST, 0)
        self.drop([os.path.join(self.files, n) for n in ("c.txt", "a 甲.txt", "b.bin")], on_list)
        self.assertEqual(wait_until(lambda: self.app.list_texts() if self.list_count() == 3 else None), three)

        # A folder anywhere on the window (here on the progress bar): the files
        # directly inside it, by name, without its subfolder or hidden files.
        on_progress_bar = self.screen_point("client-point", 200, 230)
        self.drop([folder], on_progress_bar)
        folder_win = self.host.winpath(folder)
        expected = three + [folder_win + "\\" + n for n in ("img_1.jpg", "IMG_2.jpg", "Notes.txt")]
        self.assertEqual(wait_until(lambda: self.app.list_texts() if self.list_count() == 6 else None), expected)
        self.expect_no_box()

    def test_names_of_every_script_from_the_dialog_and_a_long_path_from_a_drop(self):
        paths = self.make_files(UNICODE_NAMES)
        self.assertEqual(self.app.add_files(self.files, UNICODE_NAMES)[0], 0)
        self.assertEqual(wait_until(lambda: self.app.list_texts() if self.list_count() == len(paths) else None), paths)

        # A folder deeper than the old limit, with names of every script in it.
        # Wine's Open dialog does not go that deep, so it comes by a drop.
        deep = os.path.join(self.files, "项目" * 30, "d" * 200, "Ünïcode")
        deep_paths = self.make_files(["short.txt", "报告 %s.txt" % ("L" * 60), "보고서.txt"], deep)
        self.assertGreater(min(len(p) for p in deep_paths), 300)
        self.drop([deep], self.screen_point("item-point", h.ID_LIST, 0))
        expected = paths + sorted(deep_paths, key=lambda p: p.lower())
        self.assertEqual(wait_until(lambda: self.app.list_texts() if self.list_count() == len(expected) else None),
                         expected)
        self.expect_no_box()

    def test_delete_takes_two_of_five_back_and_the_page_follows(self):
        names = ["keep-1.txt", "gone-2.txt", "keep-3.txt", "gone-4.txt", "keep-5.txt"]
        paths = self.make_files(names)
        self.assertEqual(self.app.add_files(self.files, names)[0], 0)
        self.assertEqual(self.app.list_texts(), paths)
        status, page = http_get("/")
        self.assertEqual(status, 200)
        self.assertTrue(all(n.encode() in page for n in names))

        # A user clicks the two entries (each click toggles one) and presses Delete.
        self.click_entry(1)
        self.click_entry(3)
        self.assertEqual(wait_until(lambda: self.selected() == [1, 3]), True, self.selected())
        self.host.xdotool("key", "Delete")
        self.assertEqual(wait_until(lambda: self.list_count() == 3), True)
        self.assertEqual(self.app.list_texts(), [paths[0], paths[2], paths[4]])

        status, page = http_get("/")
        self.assertEqual(status, 200)
        for name in names:
            self.assertEqual(name.encode() in page, name.startswith("keep"), name)
        self.assertEqual(http_get("/gone-2.txt")[0], 404)
        self.assertEqual(http_get("/gone-4.txt")[0], 404)
        self.assertEqual(http_get("/keep-3.txt"), (200, b"keep-3.txt"))


if __name__ == "__main__":
    h.enter_own_network(__file__)
    unittest.main()
