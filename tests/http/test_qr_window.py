"""The page's address as a QR code, as a user and a phone meet it: a real
click on the address line of the real window, on a host of a test network,
opens a small window owned by the main window; a screenshot of it, read by
zbarimg (a reader of its own), gives exactly the address of the page, which
serves the page; Escape and the close box close the window. The host's Wine
desktop stands on a display of the test's own."""
import os
import shutil
import subprocess
import tempfile
import unittest

import ftharness as h
import testnet

ADDRESS_LINE = (40, 290)  # a point of the address line, in the main window's client area
HINT = "用同一网络中的手机扫描二维码，即可打开下载页"
TITLE = "扫码打开下载页"
CLOSE_BOX_FROM_RIGHT = 12  # the close box, this far in from the window's right and top edges
WINDOW_TIMEOUT_MS = 15000


@unittest.skipIf(shutil.which("zbarimg") is None, "zbarimg is not installed (zbar-tools)")
class QrWindowTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="fthqr")
        display = h.start_display(cls.dir)
        try:
            cls.net = testnet.TestNet(1, tag="httpqr", display=display)
        except BaseException:
            h.stop_display(cls.dir)
            raise
        cls.host = cls.net.hosts[0]
        cls.display = display
        try:
            cls.app = cls.host.start_app()
        except BaseException:
            cls.tearDownClass()
            raise
        cls.url = "http://%s:8080/" % cls.host.address

    @classmethod
    def tearDownClass(cls):
        cls.net.close()
        h.stop_display(cls.dir)
        shutil.rmtree(cls.dir, ignore_errors=True)

    def desktop(self):
        windows = self.host.xdotool("search", "--name", "Wine desktop").split()
        self.assertEqual(len(windows), 1, "one Wine desktop on the test's display")
        return windows[0]

    def click(self, x, y):
        """A real left click at desktop coordinates."""
        desktop = self.desktop()
        self.host.xdotool("windowfocus", "--sync", desktop)
        self.host.xdotool("mousemove", "--window", desktop, x, y)
        self.host.xdotool("click", 1)

    def open_window(self):
        point = self.app.driver_json("client-point", self.app.hwnd, *ADDRESS_LINE)
        self.click(point["x"], point["y"])
        code, out = self.app.driver("wait-window", h.QR_CLASS, WINDOW_TIMEOUT_MS)
        self.assertEqual(code, 0, "no QR window after a click on the address line")
        return int(out)

    def screenshot(self, name, window):
        """A settled picture of the window alone."""
        path = os.path.join(os.environ.get("FT_TESTENV_DIR", self.dir), name)
        h.screenshot(self.host, path, window)
        return path

    def decoded(self, path):
        result = subprocess.run(["zbarimg", "-q", "--raw", path], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, timeout=60)
        return result.stdout.decode("utf-8", "replace").splitlines()

    def wait_gone(self, window):
        code, _ = self.app.driver("wait-gone", window, WINDOW_TIMEOUT_MS)
        return code == 0

    def test_click_shows_the_address_as_a_code_that_reads_exactly_and_serves_the_page(self):
        window = self.open_window()
        info = self.app.driver_json("info", window)
        self.assertEqual(info["owner"], self.app.hwnd)
        self.assertEqual(h.text_of(info["text"]), TITLE)
        texts = [h.text_of(c["text"]) for c in self.app.driver_json("controls", window)]
        self.assertEqual(texts, [self.url, HINT])
        shot = self.screenshot("qr_window.png", window)
        self.assertEqual(self.decoded(shot), [self.url])
        # The address that the code holds serves the page.
        proc = self.host.raw(["curl", "-s", "--max-time", "30", self.decoded(shot)[0]], stdout=subprocess.PIPE)
        page, _ = proc.communicate(timeout=60)
        self.assertIn("<h2>文件列表</h2>".encode("utf-8"), page)

        # Escape closes it, as a real key press.
        self.host.xdotool("key", "Escape")
        self.assertTrue(self.wait_gone(window), "Escape left the QR window open")

        # So does its close box, as a real click.
        window = self.open_window()
        left, top, width, _ = self.app.driver_json("info", window)["rect"]
        self.click(left + width - CLOSE_BOX_FROM_RIGHT, top + CLOSE_BOX_FROM_RIGHT)
        self.assertTrue(self.wait_gone(window), "the close box left the QR window open")
        # And the main window goes on as before.
        self.assertTrue(self.app.info()["enabled"])

    def test_main_window_closes_with_the_code_open(self):
        self.open_window()
        self.assertEqual(self.app.close(), 0)  # the last test of the class: the program is not needed after it


if __name__ == "__main__":
    unittest.main(verbosity=2)
