"""The download page and the downloads of the real program, fetched from
another host of the test network with curl, Python's http.client and raw
sockets. The files are added through the program's own Add-files dialog."""
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from urllib.parse import quote

import ftharness as h
import testnet

HERE = os.path.dirname(os.path.abspath(__file__))
PROBE = os.path.join(HERE, "http_probe.py")
PORT = 8080

PAGE_HEAD = b"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body><h2>" + h.gbk("文件列表") + b"</h2><ul>"
PAGE_TAIL = b"</ul></body></html>"
NOT_FOUND = b"HTTP/1.0 404 Not Found\r\n\r\nFile not found"
SERVER_ERROR = b"HTTP/1.0 500 Internal Server Error\r\n\r\n"

GIB = 1 << 30
BIG_SIZE = GIB + 12345                # about 1 GiB, not a whole number of chunks
HUGE_SIZE = 5 * GIB + 1               # past every 32-bit count; sparse on disk
PATTERN_BLOCK = (1 << 20) + 7         # repeats at no chunk boundary


def page(names):
    """The page that lists these bare names (str), as the server must send it."""
    body = b"".join(b'<li><a href="/' + quote(h.gbk(n), safe="").encode() + b'">' + html_text(n) + b"</a></li>"
                    for n in names)
    return PAGE_HEAD + body + PAGE_TAIL


def html_text(name):
    raw = h.gbk(name)
    for char, ref in ((b"&", b"&amp;"), (b"<", b"&lt;"), (b">", b"&gt;"), (b'"', b"&quot;"), (b"'", b"&#39;")):
        raw = raw.replace(char, ref)
    return raw


def link(name):
    return "/" + quote(h.gbk(name), safe="")


def disposition(name):
    fallback = "".join("_" if ord(c) > 127 or c in '"\\%' else c for c in name)
    return "attachment; filename=\"%s\"; filename*=UTF-8''%s" % (fallback, quote(name.encode("utf-8"), safe=""))


def write_file(path, data):
    with open(path, "wb") as f:
        f.write(data)
    return hashlib.sha256(data).hexdigest()


def write_pattern_file(path, size):
    """`size` bytes of a random block repeated; returns their sha256."""
    block = os.urandom(PATTERN_BLOCK)
    sha = hashlib.sha256()
    with open(path, "wb") as f:
        left = size
        while left:
            part = block[:min(left, len(block))]
            f.write(part)
            sha.update(part)
            left -= len(part)
    return sha.hexdigest()


def bare(path):
    return path.replace("/", "\\").rsplit("\\", 1)[-1]


class HttpServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="fth", dir="/tmp")
        cls.second_folder = tempfile.mkdtemp(prefix="fth", dir="/tmp")
        cls.net = testnet.TestNet(2, tag="http")
        try:
            cls.server, cls.client = cls.net.hosts
            cls.app = cls.server.start_app()
            cls.empty_page = cls.raw(b"GET / HTTP/1.0\r\n\r\n")
            cls.make_files()
            cls.app.add_files(cls.folder, cls.names)
            cls.app.add_files(cls.second_folder, ["one.txt"])
            cls.entries = cls.app.list_texts()
            os.remove(os.path.join(cls.folder, "gone.txt"))
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.net.close()
        shutil.rmtree(cls.folder, ignore_errors=True)
        shutil.rmtree(cls.second_folder, ignore_errors=True)

    @classmethod
    def make_files(cls):
        cls.sha = {}
        cls.size = {}
        contents = {
            "one.txt": b"the first one.txt\n",
            "empty.bin": b"",
            "exact8192.bin": os.urandom(8192),
            "gone.txt": b"deleted before anyone asks\n",
            "中文 名字.txt": "中文内容\n".encode("gbk"),
            "100%.txt": b"one hundred percent\n",
            "a#b&c'd.txt": b"marks\n",
        }
        for name, data in contents.items():
            cls.sha[name] = write_file(os.path.join(cls.folder, name), data)
            cls.size[name] = len(data)
        cls.sha["big.bin"] = write_pattern_file(os.path.join(cls.folder, "big.bin"), BIG_SIZE)
        cls.size["big.bin"] = BIG_SIZE
        with open(os.path.join(cls.folder, "huge.bin"), "wb") as f:
            f.truncate(HUGE_SIZE)
        cls.names = list(contents) + ["big.bin", "huge.bin"]
        write_file(os.path.join(cls.second_folder, "one.txt"), b"the second one.txt\n")

    # --- clients on the other host ---

    @classmethod
    def probe(cls, *args):
        proc = cls.client.raw([sys.executable, PROBE] + list(args), stdout=subprocess.PIPE)
        out, _ = proc.communicate(timeout=600)
        if proc.returncode != 0:
            raise AssertionError("probe %s failed" % (args,))
        return json.loads(out)

    @classmethod
    def raw(cls, request):
        """The whole answer to `request`, sent as these bytes."""
        answer = cls.probe("raw", cls.server.address, request.hex())
        return bytes.fromhex(answer["hex"]) if "hex" in answer else answer

    def get(self, path):
        return self.probe("get", self.server.address, path.encode("ascii").hex())

    def curl(self, path):
        proc = self.client.raw(["curl", "-s", "-i", "--max-time", "120", "http://%s:%d%s" % (self.server.address, PORT, path)],
                               stdout=subprocess.PIPE)
        out, _ = proc.communicate(timeout=180)
        return out

    # --- the page ---

    def test_empty_list_gives_heading_and_empty_list(self):
        self.assertEqual(self.empty_page, PAGE_HEAD + PAGE_TAIL)

    def test_root_and_index_give_the_same_page_of_every_entry(self):
        self.assertEqual(len(self.entries), len(self.names) + 1)
        expected = page([bare(e) for e in self.entries])
        for name in self.names:
            self.assertIn(b'<a href="' + link(name).encode() + b'">' + html_text(name) + b"</a>", expected)
        self.assertEqual(self.raw(b"GET / HTTP/1.0\r\n\r\n"), expected)
        self.assertEqual(self.raw(b"GET /index.html HTTP/1.1\r\nHost: x\r\n\r\n"), expected)
        self.assertEqual(self.curl("/"), expected)
        self.assertEqual(self.curl("/index.html"), expected)
        answer = self.get("/")
        self.assertEqual((answer["status"], answer["headers"]), (200, [["Content-Type", "text/html"]]))
        self.assertEqual(bytes.fromhex(answer["hex"]), expected[expected.index(b"<html>"):])

    def test_request_without_get_or_second_space_gives_the_page(self):
        expected = page([bare(e) for e in self.entries])
        for request in (b"HEAD /one.txt HTTP/1.0\r\n\r\n", b"POST /one.txt HTTP/1.0\r\nContent-Length: 3\r\n\r\nabc",
                        b"hello", b"GET /one.txt", b"GET /one.txt\r\n\r\n"):
            self.assertEqual(self.raw(request), expected, request)

    # --- files ---

    def test_listed_files_arrive_whole_with_their_length_and_name(self):
        for name in ("one.txt", "empty.bin", "exact8192.bin", "中文 名字.txt", "100%.txt", "a#b&c'd.txt"):
            answer = self.get(link(name))
            self.assertEqual(answer["status"], 200, name)
            self.assertEqual(answer["headers"], [["Content-Type", "application/octet-stream"],
                                                 ["Content-Length", str(self.size[name])],
                                                 ["Content-Disposition", disposition(name)]], name)
            self.assertEqual((answer["length"], answer["sha256"]), (self.size[name], self.sha[name]), name)

    def test_zero_and_8192_bytes_through_curl(self):
        empty = self.curl("/empty.bin")
        self.assertTrue(empty.startswith(b"HTTP/1.0 200 OK\r\n"), empty)
        self.assertIn(b"\r\nContent-Length: 0\r\n", empty)
        self.assertTrue(empty.endswith(b"\r\n\r\n"), empty)
        exact = self.curl("/exact8192.bin")
        self.assertIn(b"\r\nContent-Length: 8192\r\n", exact)
        self.assertEqual(hashlib.sha256(exact.split(b"\r\n\r\n", 1)[1]).hexdigest(), self.sha["exact8192.bin"])

    def test_raw_unescaped_names_are_found_too(self):
        for name in ("中文 名字.txt", "100%.txt"):
            # The space is escaped (it would end the path); everything else is sent as raw bytes.
            path = b"/" + h.gbk(name).replace(b" ", b"%20")
            answer = self.raw(b"GET " + path + b" HTTP/1.0\r\n\r\n")
            self.assertTrue(answer.endswith(b"\r\n\r\n" + (b"one hundred percent\n" if "%" in name
                                                           else "中文内容\n".encode("gbk"))), answer)

    def test_same_bare_name_twice_gives_the_first(self):
        self.assertEqual(self.get("/one.txt")["sha256"], self.sha["one.txt"])
        self.assertEqual(page([bare(e) for e in self.entries]).count(b'<a href="/one.txt">'), 2)

    def test_about_one_gib_arrives_byte_for_byte(self):
        answer = self.get("/big.bin")
        self.assertEqual(answer["status"], 200)
        self.assertIn(["Content-Length", str(BIG_SIZE)], answer["headers"])
        self.assertEqual((answer["length"], answer["sha256"]), (BIG_SIZE, self.sha["big.bin"]))

    def test_size_past_four_gib_is_announced_exactly(self):
        head = bytes.fromhex(self.probe("head-only", self.server.address, b"/huge.bin".hex())["head_hex"])
        self.assertIn(b"\r\nContent-Length: %d\r\n" % HUGE_SIZE, head + b"\r\n")

    # --- errors ---

    def test_names_not_listed_and_query_parts_give_404(self):
        for path in (b"/index.html?x=1", b"/?x=1", b"/one.txt?x=1", b"/nothing.txt", b"/ONE.TXT",
                     b"/%5Ctmp%5Cone.txt", b"/..%2Fone.txt", b"x"):
            self.assertEqual(self.raw(b"GET " + path + b" HTTP/1.0\r\n\r\n"), NOT_FOUND, path)

    def test_empty_path_gets_404_and_the_server_goes_on(self):
        self.assertEqual(self.raw(b"GET  HTTP/1.0\r\n\r\n"), NOT_FOUND)
        self.assertEqual(self.raw(b"GET /one.txt HTTP/1.0\r\n\r\n")[-18:], b"the first one.txt\n")

    def test_deleted_file_gives_500(self):
        self.assertEqual(self.raw(b"GET /gone.txt HTTP/1.0\r\n\r\n"), SERVER_ERROR)

    def test_request_longer_than_4095_bytes_is_judged_by_its_start(self):
        padded = b"GET /one.txt HTTP/1.0\r\nX-Pad: " + b"a" * 10000 + b"\r\n\r\n"
        self.assertTrue(self.raw(padded).endswith(b"\r\n\r\nthe first one.txt\n"))
        # The second space lies past the first 4095 bytes: no path, so the page.
        far = b"GET /" + b"a" * 5000 + b" HTTP/1.0\r\n\r\n"
        self.assertEqual(self.raw(far), page([bare(e) for e in self.entries]))


if __name__ == "__main__":
    unittest.main(verbosity=2)
