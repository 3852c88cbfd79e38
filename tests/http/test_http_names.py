"""Names of every script on the download page: files whose names code page
936 cannot spell (Korean, Spanish, Greek, an emoji) and one name in two
folders (新建文本文档.txt, as Windows names a new text file), added through
the real Open dialog, then listed, linked and downloaded exactly by curl and
by headless Chromium on another host. (Wine's Open dialog does not reach a
folder past 259 characters; the page's answers for such a path are tested
on real files in http_answer_win_test.)"""
import hashlib
import os
import re
import shutil
import subprocess
import tempfile
import unittest
from urllib.parse import quote, unquote

import testnet
from headless_chromium import Chromium, chromium_path

PORT = 8080
NAMES = ["보고서.txt", "Señor.pdf", "naïve.mp3", "Ελληνικά.txt", "😀 smile.bin", "新建文本文档.txt"]
NEW_TEXT = "新建文本文档.txt"


def content_of(path):
    return ("content of %s\n" % path).encode("utf-8")


class HttpNamesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="fthn", dir="/tmp")
        cls.other = os.path.join(cls.folder, "另一个文件夹")
        os.makedirs(cls.other)
        cls.files = []  # (name, local path) in the order they are listed
        for folder, names in ((cls.folder, NAMES), (cls.other, [NEW_TEXT])):
            for name in names:
                path = os.path.join(folder, name)
                with open(path, "wb") as f:
                    f.write(content_of(path))
                cls.files.append((name, path))
        cls.net = testnet.TestNet(2, tag="httpn")
        try:
            cls.server, cls.client = cls.net.hosts
            cls.app = cls.server.start_app()
            for folder, names in ((cls.folder, NAMES), (cls.other, [NEW_TEXT])):
                code, out = cls.app.add_files(folder, names)
                assert code == 0, out
            cls.entries = cls.app.list_texts()
            cls.base = "http://%s:%d" % (cls.server.address, PORT)
        except BaseException:
            cls.net.close()
            shutil.rmtree(cls.folder, ignore_errors=True)
            raise

    @classmethod
    def tearDownClass(cls):
        cls.net.close()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def curl(self, url, *options):
        proc = self.client.raw(["curl", "-s", "--max-time", "60"] + list(options) + [url], stdout=subprocess.PIPE)
        out, _ = proc.communicate(timeout=120)
        return out

    def links(self):
        page = self.curl(self.base + "/").decode("utf-8")
        return re.findall(r'<li><a href="([^"]+)">([^<]+)</a>', page)

    def test_list_holds_every_name_exactly(self):
        self.assertEqual([e.replace("/", "\\").rsplit("\\", 1)[-1] for e in self.entries],
                         [name for name, _ in self.files])

    def test_curl_downloads_every_name_by_its_own_link(self):
        links = self.links()
        self.assertEqual([text for _, text in links], [name for name, _ in self.files])
        for (href, _), (name, path) in zip(links, self.files):
            # The plain link is the name's percent-encoded UTF-8; the second
            # 新建文本文档.txt has a key before it.
            self.assertTrue(href.endswith("/" + quote(name.encode("utf-8"), safe="")), href)
            answer = self.curl(self.base + href, "-i")
            head, _, body = answer.partition(b"\r\n\r\n")
            self.assertEqual(body, content_of(path), name)
            disposition = re.search(rb"\r\nContent-Disposition: (\w+); .*filename\*=UTF-8''(\S+)\r\n", head + b"\r\n")
            self.assertEqual(unquote(disposition.group(2).decode(), encoding="utf-8"), name)
        self.assertEqual(sum(1 for href, _ in links if href.endswith("/" + quote(NEW_TEXT))), 2)

    def test_chromium_saves_every_name_exactly(self):
        if chromium_path() is None:
            self.skipTest("chromium is not installed")
        with Chromium(prefix_cmd=self.client.prefix_cmd, lang="en-US") as browser:
            browser.open(self.base + "/")
            for index, (name, path) in enumerate(self.files):
                # The save link beside what the browser shows, the name's link otherwise.
                saved = browser.click_and_download(index, selector="li a:last-child")
                self.assertEqual(os.path.basename(saved), name)
                with open(saved, "rb") as f:
                    self.assertEqual(hashlib.sha256(f.read()).digest(), hashlib.sha256(content_of(path)).digest(),
                                     name)
                os.remove(saved)  # the second 新建文本文档.txt is saved under its own name, not "(1)"


if __name__ == "__main__":
    unittest.main(verbosity=2)
