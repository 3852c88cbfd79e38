"""The real FileTransfer.exe under Wine, looked at and used as a user does:
its main window, the Add-files dialog, the Send check, closing, and a second
copy beside the first (which says that another copy runs)."""
import os
import re
import subprocess
import tempfile
import unittest

import ftharness as h

WS_CHILD, WS_VISIBLE, WS_BORDER, WS_VSCROLL, WS_TABSTOP = 0x40000000, 0x10000000, 0x00800000, 0x00200000, 0x00010000
SS_RIGHT = 0x2
CHILD = WS_CHILD | WS_VISIBLE
SS_NOTIFY = 0x100  # the address line tells its clicks

# class, text, (x, y, w, h), style, id: the controls in creation order.
EXPECTED_CONTROLS = [
    ("Static", "文件", (10, 10, 40, 20), CHILD, 0),
    ("ListBox", "", (10, 30, 300, 120), 0x50A00008, 3),
    ("Button", "添加文件", (320, 30, 80, 25), CHILD, 2),
    ("Static", "目标", (10, 160, 40, 20), CHILD, 0),
    # Editable (CBS_DROPDOWN, AUTOHSCROLL); the box hands WS_VSCROLL on to its list.
    ("ComboBox", "", (10, 180, 300, 100), 0x50000242, 4),
    ("msctls_progress32", "", (10, 220, 390, 20), CHILD, 5),
    ("Static", "速度: 0.0 MB/s", (10, 250, 150, 20), CHILD, 0),
    ("Static", None, (10, 280, 400, 20), CHILD | SS_NOTIFY, h.ID_HTTP_ADDRESS),  # the HTTP address, checked apart
    ("Button", "发送", (320, 245, 80, 30), CHILD, 1),
    ("Button", "SMB投送", (10, 310, 100, 30), CHILD, 6),
    ("Static", "", (160, 250, 150, 20), CHILD | SS_RIGHT, 0),  # the outgoing batch's bytes of its total
]


def host_addresses():
    """This host's IPv4 addresses. Wine answers a lookup of the computer's
    own name with the addresses of its interfaces, as Windows does."""
    out = subprocess.run(["ip", "-4", "-o", "addr", "show"], capture_output=True, text=True).stdout
    return {line.split()[3].split("/")[0] for line in out.splitlines()} | {"127.0.0.1"}


class MainWindowTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.host = h.local_host()

    def setUp(self):
        self.files = tempfile.mkdtemp(prefix="ft-files-")
        self.app = h.App(self.host)
        self.addCleanup(self.app.kill)

    def make_file(self, name, content=b"x"):
        with open(os.path.join(self.files, name), "wb") as f:
            f.write(content)
        return self.host.winpath(os.path.join(self.files, name))

    def assert_no_box(self):
        code, out = self.app.driver("no-msgbox", 500)
        self.assertEqual(code, 0, "a box showed: %s (%s)" % (out, self.host.last_driver_run()))

    def test_window_and_controls_as_laid_out(self):
        info = self.app.info()
        self.assertEqual(h.unhex(info["text"]), h.gbk("文件传输 - 发送器"))
        self.assertEqual(info["style"] & 0x00FF0000, 0x00CA0000, "caption, system menu, minimise box only")
        self.assertEqual(info["rect"][2:], [500, 380])

        controls = self.app.controls()
        self.assertEqual(len(controls), len(EXPECTED_CONTROLS))
        for got, (cls, text, rect, style, cid) in zip(controls, EXPECTED_CONTROLS):
            with self.subTest(control=cls, id=cid, text=text):
                self.assertEqual(got["class"], cls)
                if text is not None:
                    self.assertEqual(h.unhex(got["text"]), h.gbk(text))
                self.assertEqual(got["id"], cid)
                self.assertEqual(got["exstyle"] & ~0x4, 0)  # no extended style (the system may add NOPARENTNOTIFY)
                self.assertEqual(got["font"], 0, "no font is set on any control")
                self.assertFalse(got["style"] & WS_TABSTOP)
                x, y, w, height = got["rect"]
                self.assertEqual((x, y, w), rect[:3])
                if cls == "ListBox":
                    # The list box rounds its height down to whole lines and
                    # shows its scroll bar only when the entries need it.
                    self.assertLessEqual(height, rect[3])
                    self.assertGreater(height, rect[3] - 20)
                    self.assertEqual(got["style"] | WS_VSCROLL, style)
                elif cls == "ComboBox":
                    # A drop-down box shows its closed height (its open list is sized apart).
                    self.assertLess(height, rect[3])
                    self.assertEqual(got["style"], style)
                else:
                    self.assertEqual(height, rect[3])
                    self.assertEqual(got["style"], style)

        label = h.unhex(controls[7]["text"]).decode("gbk")
        match = re.fullmatch(r"HTTP 下载地址: http://([0-9.]+):8080/", label)
        self.assertIsNotNone(match, label)
        self.assertIn(match.group(1), host_addresses())

    def test_add_files_through_the_open_dialog(self):
        one = self.make_file("one.txt")
        for name in ("c.txt", "a.txt", "b.bin"):
            self.make_file(name)
        folder = self.host.winpath(self.files)

        self.assertEqual(self.app.add_files(self.files, ["one.txt"])[0], 0)
        self.assertEqual(self.app.list_texts(), [one])

        # Several files of one folder: folder, one backslash, name, in dialog order.
        self.assertEqual(self.app.add_files(self.files, ["c.txt", "a.txt", "b.bin"])[0], 0)
        self.assertEqual(self.app.list_texts(), [one] + [folder + "\\" + n for n in ("c.txt", "a.txt", "b.bin")])

        # The same file again is listed twice.
        self.assertEqual(self.app.add_files(self.files, ["one.txt"])[0], 0)
        self.assertEqual(self.app.list_texts()[-1], one)
        self.assertEqual(len(self.app.list_texts()), 5)

        # Cancelling adds nothing.
        self.app.command(h.ID_ADD)
        self.assertEqual(self.app.driver("open-dialog-cancel")[0], 0)
        self.assertEqual(len(self.app.list_texts()), 5)
        self.assert_no_box()

    def test_selection_longer_than_256_bytes_is_listed_whole(self):
        # Eight names of one folder: more than a 256-byte result buffer holds.
        names = ["%02d_%s.txt" % (i, "n" * 40) for i in range(8)]
        paths = [self.make_file(name) for name in names]
        self.assertEqual(self.app.add_files(self.files, names)[0], 0)
        self.assertEqual(self.app.list_texts(), paths)
        self.assert_no_box()

    def test_send_without_target_asks_for_one(self):
        self.app.command(h.ID_SEND)
        box = self.app.msgbox()
        self.assertIsNotNone(box)
        self.assertEqual((box["title_text"], box["body_text"]), ("提示", "请选择目标设备"))
        self.assertEqual(box["owner"], self.app.hwnd)
        self.app.close_msgbox(box)

    def test_closing_asks_nothing_and_exits_with_0(self):
        self.assertEqual(self.app.close(), 0)

    def test_second_copy_says_that_another_copy_runs_and_keeps_working(self):
        second = h.App(self.host)
        self.addCleanup(second.kill)
        self.assertNotEqual(second.hwnd, self.app.hwnd)
        # One box, owned by the second copy's window, naming the ports its
        # workers found taken (the discovery port at least).
        box = second.msgbox()
        self.assertIsNotNone(box, "the second copy said nothing")
        self.assertEqual(box["owner"], second.hwnd)
        self.assertEqual(box["title_text"], "提示")
        self.assertRegex(box["body_text"], r"^端口 [0-9、]*9999[0-9、]* 已被占用，可能已有另一个文件传输程序在本机运行。")
        second.close_msgbox(box)
        self.assertEqual(second.driver("no-msgbox", 1500)[0], 0, "one box only")
        # It keeps working for what it can do: Send still asks for a target.
        second.command(h.ID_SEND)
        box = second.msgbox()
        self.assertEqual((box["title_text"], box["body_text"]), ("提示", "请选择目标设备"))
        second.close_msgbox(box)
        self.assertTrue(second.info()["visible"])
        self.assertEqual(second.close(), 0)
        self.assertEqual(self.app.close(), 0)


if __name__ == "__main__":
    unittest.main()
