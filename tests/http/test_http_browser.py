"""A real browser on another host opens the download page and saves every
listed file: headless Chromium set to English, so that nothing of a Chinese
system helps it read the page or name the saved files. The page as a phone
shows it, and Chromium's own resume of a download that the server lost."""
import hashlib
import os
import shutil
import subprocess
import tempfile
import time
import unittest

import ftharness as h
import testnet
from headless_chromium import Chromium, chromium_path
from http_files import sha256_of, write_pattern_file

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
    # Long enough to need more than one line on a phone.
    "一个很长很长的文件名字用来看看手机上会不会折行显示而不是把页面撑宽.txt": b"long\n",
}
LARGE_SIZE = (16 << 20) + 3
RESUMED = "big.mp4"  # listed last
LISTED = list(FILES) + [RESUMED]
RESUMED_SIZE = 500 * 1000 * 1000
INTERRUPT_AT = 100 << 20
DOWNLOAD_TIMEOUT = 600

# A phone as Chromium's device emulation knows it: 390 x 844 CSS pixels at
# three device pixels each.
PHONE = {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True}
PHONE_AGENT = ("Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) "
               "Chrome/120.0 Mobile Safari/537.36")
READABLE_FONT_PX = 16

# Files the browser shows (here the texts and the video) open in it from
# their name; the link beside them saves them.
SAVE_LINK = "下载"


def shown_in_browser(name):
    return name.endswith((".txt", ".mp4"))


# The link that saves entry `index`: its name's link, or the save link beside it.
def save_link_script(index):
    return "document.querySelectorAll('li')[%d].querySelector('a:last-child')" % index

# What chrome://downloads knows of its first entry.
DOWNLOADS_ENTRY = """(() => {
  const item = document.querySelector('downloads-manager').shadowRoot.querySelector('downloads-item');
  return item && item.data ? {state: item.data.state, resume: item.data.resume, percent: item.data.percent,
                              reason: item.data.lastReasonText, progress: item.data.progressStatusText} : null;
})()"""
RESUME_BUTTON = ("document.querySelector('downloads-manager').shadowRoot.querySelector('downloads-item')"
                 ".shadowRoot.querySelector('#pause-or-resume').click()")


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
        cls.resumed_sha = write_pattern_file(os.path.join(cls.folder, RESUMED), RESUMED_SIZE)
        cls.net = testnet.TestNet(2, tag="httpb")
        try:
            cls.server, client = cls.net.hosts
            cls.app = cls.server.start_app()
            code, out = cls.app.add_files(cls.folder, LISTED)
            assert code == 0, out
            cls.browser = Chromium(prefix_cmd=client.prefix_cmd, lang="en-US")
            cls.url = "http://%s:8080/" % cls.server.address
        except BaseException:
            cls.net.close()
            shutil.rmtree(cls.folder, ignore_errors=True)
            raise

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.net.close()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def setUp(self):
        self.browser.open(self.url)

    def test_page_reads_as_chinese_in_an_english_browser(self):
        self.assertEqual(self.browser.evaluate("navigator.language"), "en-US")
        self.assertEqual(self.browser.evaluate("document.querySelector('h2').textContent"), "文件列表")
        texts = self.browser.evaluate("Array.from(document.querySelectorAll('li a:first-child')).map(a => a.textContent)")
        self.assertEqual(texts, LISTED)
        # Names stay text: no element of the page came from a name.
        shown = sum(1 for name in LISTED if shown_in_browser(name))
        self.assertEqual(self.browser.evaluate("document.body.querySelectorAll('*').length"),
                         2 + 2 * len(LISTED) + shown)
        # Each size stands beside its name, and the save link beside what the browser shows.
        items = self.browser.evaluate("Array.from(document.querySelectorAll('li')).map(li => li.textContent)")
        self.assertEqual(items[0], "a b.txt (13 B) " + SAVE_LINK)
        self.assertEqual(items[list(FILES).index("视频.bin")], "视频.bin (16 MB)")
        self.assertEqual(items[-1], RESUMED + " (477 MB) " + SAVE_LINK)
        shot = os.path.join(os.environ.get("FT_TESTENV_DIR", tempfile.gettempdir()), "http_page_en.png")
        self.browser.screenshot(shot)

    def test_every_file_is_saved_under_its_own_name_byte_for_byte(self):
        for index, name in enumerate(FILES):
            saved = self.browser.click_and_download(index, selector="li a:last-child")
            self.assertEqual(os.path.basename(saved), name)
            with open(saved, "rb") as f:
                self.assertEqual(hashlib.sha256(f.read()).hexdigest(), hashlib.sha256(self.data[name]).hexdigest(),
                                 name)
            # A download leaves the page where it is, ready for the next link.
            self.assertEqual(self.browser.evaluate("document.querySelectorAll('li a:first-child').length"), len(LISTED))

    def test_phone_shows_the_page_at_its_own_width_in_readable_text(self):
        self.browser.call("Emulation.setDeviceMetricsOverride", session=True, **PHONE)
        self.browser.call("Emulation.setUserAgentOverride", session=True, userAgent=PHONE_AGENT)
        try:
            self.browser.open(self.url)
            # Laid out for the phone's 390 pixels, not for a desktop's 980 shrunk to fit.
            self.assertEqual(self.browser.evaluate("document.documentElement.clientWidth"), PHONE["width"])
            self.assertLessEqual(self.browser.evaluate("document.documentElement.scrollWidth"), PHONE["width"])
            sizes = self.browser.evaluate(
                "Array.from(document.querySelectorAll('li')).map(li => parseFloat(getComputedStyle(li).fontSize))")
            self.assertGreaterEqual(min(sizes), READABLE_FONT_PX)
            self.assertEqual(self.browser.evaluate("document.scripts.length"), 0)
            shot = os.path.join(os.environ.get("FT_TESTENV_DIR", tempfile.gettempdir()), "http_page_phone.png")
            self.browser.screenshot(shot)
        finally:
            self.browser.call("Emulation.clearDeviceMetricsOverride", session=True)
            self.browser.call("Emulation.setUserAgentOverride", session=True, userAgent="")

    def kill_server_connections(self):
        """The server's host loses its HTTP connections, as when a link
        drops: the kernel aborts them and sends the client a reset."""
        subprocess.run(["ip", "netns", "exec", self.server.netns, "ss", "-K", "-tn", "sport = :8080"],
                       check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, timeout=30)

    def test_download_lost_on_the_way_resumes_in_chromium(self):
        self.browser.evaluate(save_link_script(LISTED.index(RESUMED)) + ".click()")
        guid = self.browser.wait_event("Browser.downloadWillBegin", 60)["guid"]
        received = 0
        while received < INTERRUPT_AT:
            progress = self.browser.wait_event("Browser.downloadProgress", DOWNLOAD_TIMEOUT,
                                               lambda p: p.get("guid") == guid)
            self.assertEqual(progress["state"], "inProgress")
            received = progress["receivedBytes"]
        self.kill_server_connections()
        lost = self.browser.wait_event("Browser.downloadProgress", 60,
                                       lambda p: p.get("guid") == guid and p.get("state") != "inProgress")
        self.assertEqual(lost["state"], "canceled")  # how the protocol reports an interrupted download

        # Chromium offers to resume (not to start again), and the user does so.
        self.browser.open("chrome://downloads")
        entry = self.browser.evaluate(DOWNLOADS_ENTRY)
        self.assertTrue(entry["resume"], entry)
        self.browser.evaluate(RESUME_BUTTON)
        saved = os.path.join(self.browser.downloads, RESUMED)
        least_percent = 100
        deadline = time.time() + DOWNLOAD_TIMEOUT
        while not os.path.exists(saved) and time.time() < deadline:
            entry = self.browser.evaluate(DOWNLOADS_ENTRY)
            if entry and entry.get("percent", -1) >= 0:
                least_percent = min(least_percent, entry["percent"])
            time.sleep(0.1)
        # It went on from where it was: a new start would have shown a few percent.
        self.assertGreaterEqual(least_percent, received * 100 // RESUMED_SIZE - 1)
        deadline = time.time() + 30
        while os.path.getsize(saved) < RESUMED_SIZE and time.time() < deadline:
            time.sleep(0.1)
        self.assertEqual(os.path.getsize(saved), RESUMED_SIZE)
        self.assertEqual(sha256_of(saved), self.resumed_sha)


if __name__ == "__main__":
    unittest.main(verbosity=2)
