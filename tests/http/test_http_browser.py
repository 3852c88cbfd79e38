"""A real browser on another host opens the download page and saves every
listed file: headless Chromium set to English, so that nothing of a Chinese
system helps it read the page or name the saved files."""
import hashlib
import os
import shutil
import tempfile
import unittest

import ftharness as h
import testnet
from headless_chromium import Chromium, chromium_path

# Names that a browser changes on the way: a space and Chinese characters are
# escaped in a link, "#" would start a fragment, "%" an escape, and "&" and
# "'" mean something in HTML.
FILES = {
    "a b.txt": b"with a space\n",
    "中文 名字.txt": "中文内容\n".encode("gbk"),
    "x#1.txt": b"with a hash\n",
    "100%.txt": b"with a percent sign\n",
    "a&b'c.txt": b"with markup characters\n",
    "视频.bin": None,  # a larger file, filled below
}
LARGE_SIZE = (16 << 20) + 3


class HttpBrowserTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if chromium_path() is None:
            raise unittest.SkipTest("chromium is not installed")
        cls.folder = tempfile.mkdtemp(prefix="fthb", dir="/tmp")
        cls.data = {}
        for name, data in FILES.items():
            data = data if data is not None else os.urandom(LARGE_SIZE)
            with open(os.path.join(cls.folder, name), "wb") as f:
                f.write(data)
            cls.data[name] = data
        cls.net = testnet.TestNet(2, tag="httpb")
        try:
            server, client = cls.net.hosts
            cls.app = server.start_app()
            code, out = cls.app.add_files(cls.folder, list(FILES))
            assert code == 0, out
            cls.browser = Chromium(prefix_cmd=client.prefix_cmd, lang="en-US")
            cls.browser.open("http://%s:8080/" % server.address)
        except BaseException:
            cls.net.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.net.close()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def test_page_reads_as_chinese_in_an_english_browser(self):
        self.assertEqual(self.browser.evaluate("navigator.language"), "en-US")
        self.assertEqual(self.browser.evaluate("document.querySelector('h2').textContent"), "文件列表")
        texts = self.browser.evaluate("Array.from(document.querySelectorAll('li a')).map(a => a.textContent)")
        self.assertEqual(texts, list(FILES))
        # Names stay text: no element of the page came from a name.
        self.assertEqual(self.browser.evaluate("document.body.querySelectorAll('*').length"), 2 + 2 * len(FILES))
        shot = os.path.join(os.environ.get("FT_TESTENV_DIR", tempfile.gettempdir()), "http_page_en.png")
        self.browser.screenshot(shot)

    def test_every_file_is_saved_under_its_own_name_byte_for_byte(self):
        for index, name in enumerate(FILES):
            saved = self.browser.click_and_download(index)
            self.assertEqual(os.path.basename(saved), name)
            with open(saved, "rb") as f:
                self.assertEqual(hashlib.sha256(f.read()).hexdigest(), hashlib.sha256(self.data[name]).hexdigest(),
                                 name)
            # A download leaves the page where it is, ready for the next link.
            self.assertEqual(self.browser.evaluate("document.querySelectorAll('li a').length"), len(FILES))


if __name__ == "__main__":
    unittest.main(verbosity=2)
