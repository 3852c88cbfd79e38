"""Real clients on another host of the test network: HEAD through curl -I,
wget --spider and Python's requests; an interrupted 500 MB download resumed
with curl -C - and wget -c; and wget -r saving Chinese names in UTF-8."""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from urllib.parse import quote

import testnet
from http_files import sha256_of, write_pattern_file

PORT = 8080
BIG_SIZE = 500 * 1000 * 1000
INTERRUPT_AT = 50 << 20        # bytes saved before the first client is killed
INTERRUPT_TIMEOUT = 300
CLIENT_TIMEOUT = 900
SMALL = {
    "one.txt": b"the first one.txt\n",
    "中文 名字.txt": "中文内容\n".encode("gbk"),
    "视频 片段.mp4": b"\x00\x00\x00\x18ftypmp42" + bytes(100),
}

# The clients speak English and keep names in UTF-8, whatever the test run's locale.
CLIENT_ENV = ["env", "LC_ALL=C.UTF-8", "LANGUAGE=en"]

REQUESTS_HEAD = """
import json, sys
import requests
answer = requests.head(sys.argv[1], timeout=60)
print(json.dumps({"status": answer.status_code, "headers": dict(answer.headers), "body": len(answer.content)}))
"""


class HttpClientsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="fthc", dir="/tmp")
        cls.saved = tempfile.mkdtemp(prefix="fthc-saved", dir="/tmp")
        for name, data in SMALL.items():
            with open(os.path.join(cls.folder, name), "wb") as f:
                f.write(data)
        cls.big_sha = write_pattern_file(os.path.join(cls.folder, "big.bin"), BIG_SIZE)
        cls.net = testnet.TestNet(2, tag="httpc")
        try:
            cls.server, cls.client = cls.net.hosts
            cls.app = cls.server.start_app()
            code, out = cls.app.add_files(cls.folder, ["big.bin"] + list(SMALL))
            assert code == 0, out
            cls.base = "http://%s:%d" % (cls.server.address, PORT)
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.net.close()
        shutil.rmtree(cls.folder, ignore_errors=True)
        shutil.rmtree(cls.saved, ignore_errors=True)

    def run_client(self, args, cwd=None, timeout=CLIENT_TIMEOUT):
        """(exit code, stdout, stderr) of a command on the client host."""
        proc = self.client.raw(CLIENT_ENV + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=cwd)
        out, err = proc.communicate(timeout=timeout)
        return proc.returncode, out.decode("utf-8", "replace"), err.decode("utf-8", "replace")

    def folder_for(self, name):
        path = os.path.join(self.saved, name)
        os.makedirs(path)
        return path

    def interrupt(self, args, partial, cwd=None):
        """Starts a download and kills the client once `partial` holds
        INTERRUPT_AT bytes (or the download has ended)."""
        proc = self.client.raw(CLIENT_ENV + args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=cwd)
        deadline = time.time() + INTERRUPT_TIMEOUT
        while time.time() < deadline and proc.poll() is None:
            if os.path.exists(partial) and os.path.getsize(partial) >= INTERRUPT_AT:
                break
            time.sleep(0.05)
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait(timeout=30)
        size = os.path.getsize(partial)
        self.assertGreaterEqual(size, INTERRUPT_AT)
        self.assertLess(size, BIG_SIZE, "the download ended before it could be interrupted")
        return size

    # --- HEAD ---

    def test_head_through_curl_wget_and_requests(self):
        for path, length, kind in (("/big.bin", BIG_SIZE, "application/octet-stream"),
                                   ("/" + quote("视频 片段.mp4"), len(SMALL["视频 片段.mp4"]), "video/mp4")):
            code, out, _ = self.run_client(["curl", "-s", "-I", "--max-time", "60", self.base + path])
            self.assertEqual(code, 0)
            lines = out.split("\r\n")
            self.assertEqual(lines[0], "HTTP/1.1 200 OK")
            self.assertIn("Content-Length: %d" % length, lines)
            self.assertIn("Content-Type: " + kind, lines)
            self.assertIn("Accept-Ranges: bytes", lines)

            code, _, err = self.run_client(["wget", "--spider", "-S", "-T", "60", "-t", "1", self.base + path])
            self.assertEqual(code, 0, err)
            self.assertIn("Length: %d" % length, err)
            self.assertIn("[%s]" % kind, err)
            self.assertIn("Remote file exists", err)

            code, out, err = self.run_client([sys.executable, "-c", REQUESTS_HEAD, self.base + path])
            self.assertEqual(code, 0, err)
            answer = json.loads(out)
            self.assertEqual((answer["status"], answer["body"]), (200, 0))
            self.assertEqual(answer["headers"]["Content-Length"], str(length))
            self.assertEqual(answer["headers"]["Content-Type"], kind)
        # The page too: its length, and no page body after the headers.
        code, out, _ = self.run_client(["curl", "-s", "-I", "--max-time", "60", self.base + "/"])
        self.assertEqual(code, 0)
        self.assertTrue(out.startswith("HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                                       "Content-Length: "), out)
        self.assertTrue(out.endswith("\r\n\r\n"), out)

    # --- resuming ---

    def test_curl_resumes_an_interrupted_download(self):
        folder = self.folder_for("curl")
        saved = os.path.join(folder, "big.bin")
        url = self.base + "/big.bin"
        self.interrupt(["curl", "-s", "-o", saved, url], saved)
        code, out, err = self.run_client(["curl", "-s", "-C", "-", "-w", "%{http_code}", "-o", saved, url])
        self.assertEqual((code, out), (0, "206"), err)
        self.assertEqual(os.path.getsize(saved), BIG_SIZE)
        self.assertEqual(sha256_of(saved), self.big_sha)

    def test_wget_resumes_an_interrupted_download(self):
        folder = self.folder_for("wget")
        saved = os.path.join(folder, "big.bin")
        url = self.base + "/big.bin"
        self.interrupt(["wget", "-q", url], saved, cwd=folder)
        code, _, err = self.run_client(["wget", "-c", "-S", "-nv", url], cwd=folder)
        self.assertEqual(code, 0, err)
        self.assertIn("HTTP/1.1 206 Partial Content", err)
        self.assertEqual(os.path.getsize(saved), BIG_SIZE)
        self.assertEqual(sha256_of(saved), self.big_sha)

    # --- names ---

    def test_wget_recursive_saves_chinese_names_in_utf8(self):
        folder = self.folder_for("recursive")
        code, _, err = self.run_client(["wget", "-r", "-l1", "-nd", "-nv", "-R", "big.bin", self.base + "/"],
                                       cwd=folder)
        self.assertEqual(code, 0, err)
        saved = set(os.listdir(os.fsencode(folder)))
        for name, data in SMALL.items():
            self.assertIn(name.encode("utf-8"), saved)
            with open(os.path.join(folder, name), "rb") as f:
                self.assertEqual(f.read(), data, name)
        self.assertNotIn(b"big.bin", saved)


if __name__ == "__main__":
    unittest.main(verbosity=2)
