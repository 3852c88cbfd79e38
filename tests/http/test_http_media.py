"""A video from the download page, as a phone and a player use it: headless
Chromium, set up as a phone, opens the video from its link, plays it and
seeks in it, and saves it from the link beside it; ffmpeg reads it from the
middle (-ss). The clip is made by ffmpeg here, a few kilobytes, with its
index at the end, as cameras write it: a player must ask for ranges to
start at once."""
import hashlib
import os
import shutil
import subprocess
import tempfile
import time
import unittest

import testnet
from headless_chromium import Chromium, chromium_path

CLIP = "clip.mp4"
CLIP_SECONDS = 6
SEEK_TO = 4.0
PLAY_TIMEOUT = 60

PHONE = {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True}
PHONE_AGENT = ("Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) "
               "Chrome/120.0 Mobile Safari/537.36")

VIDEO = "document.querySelector('video')"


def make_clip(path):
    """CLIP_SECONDS of a test picture, H.264, its index (moov) after the data."""
    subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                    "testsrc=duration=%d:size=160x120:rate=10" % CLIP_SECONDS, "-c:v", "libx264", "-pix_fmt",
                    "yuv420p", "-g", "10", "-y", path], check=True, stdin=subprocess.DEVNULL, timeout=120)


def frame_at(source, seconds, out, host=None):
    """The frame at `seconds` as PNG bytes, read by ffmpeg from a file or a URL."""
    args = ["ffmpeg", "-v", "error", "-ss", str(seconds), "-i", source, "-frames:v", "1", "-f", "image2", "-y", out]
    if host is None:
        subprocess.run(args, check=True, stdin=subprocess.DEVNULL, timeout=120)
    else:
        proc = host.raw(args)
        assert proc.wait(timeout=120) == 0, "ffmpeg could not read %s" % source
    with open(out, "rb") as f:
        return f.read()


@unittest.skipIf(shutil.which("ffmpeg") is None, "ffmpeg is not installed")
class HttpMediaTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if chromium_path() is None:
            raise unittest.SkipTest("chromium is not installed")
        cls.folder = tempfile.mkdtemp(prefix="fthm", dir="/tmp")
        cls.clip = os.path.join(cls.folder, CLIP)
        make_clip(cls.clip)
        cls.net = testnet.TestNet(2, tag="httpm")
        try:
            cls.server, cls.client = cls.net.hosts
            cls.app = cls.server.start_app()
            code, out = cls.app.add_files(cls.folder, [CLIP])
            assert code == 0, out
            cls.url = "http://%s:8080/" % cls.server.address
            cls.browser = Chromium(prefix_cmd=cls.client.prefix_cmd, lang="en-US",
                                   extra_args=["--autoplay-policy=no-user-gesture-required"])
        except BaseException:
            cls.net.close()
            shutil.rmtree(cls.folder, ignore_errors=True)
            raise

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.net.close()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def wait_for(self, expression, timeout=PLAY_TIMEOUT):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.browser.evaluate(expression):
                return
            time.sleep(0.2)
        self.fail("never true: %s (video: %s)" % (expression, self.browser.evaluate(
            "JSON.stringify({t: %s.currentTime, paused: %s.paused, state: %s.readyState, error: %s.error && "
            "%s.error.message})" % ((VIDEO,) * 5))))

    def test_clip_has_its_index_at_the_end(self):
        with open(self.clip, "rb") as f:
            data = f.read()
        self.assertGreater(data.index(b"moov"), data.index(b"mdat"))

    def test_phone_plays_the_video_from_its_link_and_seeks(self):
        browser = self.browser
        browser.call("Emulation.setDeviceMetricsOverride", session=True, **PHONE)
        browser.call("Emulation.setUserAgentOverride", session=True, userAgent=PHONE_AGENT)
        browser.call("Network.enable", session=True)
        try:
            browser.open(self.url)
            shot = os.path.join(os.environ.get("FT_TESTENV_DIR", tempfile.gettempdir()), "http_page_phone_video.png")
            browser.screenshot(shot)
            self.assertEqual(browser.evaluate("document.querySelector('li a').textContent"), CLIP)
            browser.events = [e for e in browser.events if e.get("method") != "Page.loadEventFired"]
            browser.evaluate("document.querySelector('li a').click()")
            browser.wait_event("Page.loadEventFired", 60)
            # The browser shows the video itself: the link did not start a download.
            self.assertEqual(browser.evaluate("location.pathname"), "/" + CLIP)
            self.assertTrue(browser.evaluate("%s !== null" % VIDEO))
            browser.evaluate("%s.muted = true; %s.play(); true" % (VIDEO, VIDEO))
            self.wait_for("%s.currentTime > 0.5" % VIDEO)
            browser.evaluate("%s.currentTime = %s; true" % (VIDEO, SEEK_TO))
            self.wait_for("!%s.seeking && %s.currentTime >= %s" % (VIDEO, VIDEO, SEEK_TO))
            self.wait_for("%s.currentTime > %s" % (VIDEO, SEEK_TO + 0.3))  # and it plays on from there
            self.assertAlmostEqual(browser.evaluate("%s.duration" % VIDEO), CLIP_SECONDS, delta=0.2)
            shot = os.path.join(os.environ.get("FT_TESTENV_DIR", tempfile.gettempdir()), "http_video_phone.png")
            browser.screenshot(shot)
            statuses = [e["params"]["response"]["status"] for e in browser.events
                        if e.get("method") == "Network.responseReceived"
                        and e["params"]["response"]["url"].endswith("/" + CLIP)]
            self.assertIn(206, statuses)  # it read the index at the end by a range
        finally:
            browser.call("Network.disable", session=True)
            browser.call("Emulation.clearDeviceMetricsOverride", session=True)
            browser.call("Emulation.setUserAgentOverride", session=True, userAgent="")

    def test_link_beside_the_video_saves_it(self):
        self.browser.open(self.url)
        saved = self.browser.click_and_download(0, selector="li a.d")
        self.assertEqual(os.path.basename(saved), CLIP)
        with open(saved, "rb") as f, open(self.clip, "rb") as g:
            self.assertEqual(hashlib.sha256(f.read()).digest(), hashlib.sha256(g.read()).digest())

    def test_ffmpeg_reads_from_the_middle(self):
        work = tempfile.mkdtemp(prefix="fthm-frames", dir="/tmp")
        try:
            remote = frame_at(self.url + CLIP, SEEK_TO, os.path.join(work, "remote.png"), host=self.client)
            local = frame_at(self.clip, SEEK_TO, os.path.join(work, "local.png"))
            self.assertEqual(remote, local)
            self.assertNotEqual(remote, frame_at(self.clip, 0, os.path.join(work, "start.png")))
        finally:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    unittest.main(verbosity=2)
