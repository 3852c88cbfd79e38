"""The SMB delivery button of the real FileTransfer.exe under Wine, pressed
as a user presses it: with nothing selected, with files selected (the
message must say what Wine really did with the share and the links), and
with a file standing where the share folder belongs."""
import os
import shutil
import tempfile
import unittest

import ftharness as h

NOTICE, ERROR = "提示", "错误"


class SmbButtonTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.host = h.local_host()
        cls.share_folder = os.path.join(cls.host.env["WINEPREFIX"], "drive_c", "SMB_Media")

    def setUp(self):
        self.remove_share_folder()
        self.files = tempfile.mkdtemp(prefix="ft-smb-")
        self.addCleanup(shutil.rmtree, self.files, True)
        self.addCleanup(self.remove_share_folder)
        self.app = h.App(self.host)
        self.addCleanup(self.app.kill)

    def remove_share_folder(self):
        if os.path.isdir(self.share_folder):
            shutil.rmtree(self.share_folder)
        elif os.path.lexists(self.share_folder):
            os.remove(self.share_folder)

    def make_files(self, names):
        """Lists the files one by one through the Open dialog, so that they
        stand in the list in the order given."""
        for name in names:
            with open(os.path.join(self.files, name), "wb") as f:
                f.write(name.encode("utf-8"))
            code, out = self.app.add_files(self.files, [name])
            self.assertEqual(code, 0, out)

    def press_and_read_box(self):
        self.app.command(h.ID_SMB)
        box = self.app.msgbox()
        self.assertIsNotNone(box, "the button showed no message")
        self.assertEqual(box["owner"], self.app.hwnd)
        self.app.close_msgbox(box)
        return box

    def assert_box(self, box, title, text):
        self.assertEqual(h.unhex(box["title"]), h.gbk(title))
        self.assertEqual(h.unhex(box["text"]), h.gbk(text))

    def test_nothing_selected_asks_for_files_and_changes_nothing(self):
        self.assert_box(self.press_and_read_box(), NOTICE, "请选择要发送的文件")
        self.make_files(["a.txt"])
        self.assert_box(self.press_and_read_box(), NOTICE, "请选择要发送的文件")
        self.assertFalse(os.path.exists(self.share_folder), "no share folder without a selection")
        self.assertEqual(self.app.close(), 0)

    def test_selected_files_are_reported_as_the_system_published_them(self):
        self.make_files(["film.mkv", "other.txt", "中文视频.mp4"])
        chosen = ["film.mkv", "中文视频.mp4"]
        code, out = self.app.driver("list-select", self.app.hwnd, h.ID_LIST, 0, 2)
        self.assertEqual(code, 0, out)

        box = self.press_and_read_box()

        self.assertTrue(os.path.isdir(self.share_folder), "the share folder is made")
        entries = sorted(os.listdir(self.share_folder))
        # Wine 8's symbolic link call answers success and makes nothing, and
        # its network management has no shares: the message must say both.
        share_line = "共享 TVShare 不可用: 此系统不支持网络共享"
        if entries:
            self.assertEqual(entries, sorted(chosen), "links for the selected files only")
            for name in chosen:
                with open(os.path.join(self.share_folder, name), "rb") as f:
                    self.assertEqual(f.read(), name.encode("utf-8"), "the link leads to the file")
            self.assert_box(box, ERROR, "已链接 2 个文件到 C:\\SMB_Media\r\n" + share_line)
        else:
            self.assert_box(box, ERROR, "未能链接文件: 此系统不支持符号链接\r\n" + share_line)
        self.assertEqual(self.app.close(), 0)

    def test_a_file_in_the_share_folder_place_is_reported_and_kept(self):
        with open(self.share_folder, "wb") as f:
            f.write(b"not a folder")
        self.make_files(["film.mkv"])
        code, out = self.app.driver("list-select", self.app.hwnd, h.ID_LIST, 0)
        self.assertEqual(code, 0, out)

        # 183: the name is taken (ERROR_ALREADY_EXISTS); no link is tried.
        self.assert_box(self.press_and_read_box(), ERROR, "无法创建文件夹 C:\\SMB_Media (错误代码 183)")
        with open(self.share_folder, "rb") as f:
            self.assertEqual(f.read(), b"not a folder")
        self.assertEqual(self.app.close(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
