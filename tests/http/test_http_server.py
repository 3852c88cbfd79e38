"""The download page and the downloads of the real program, fetched from
another host of the test network with curl, Python's http.client and raw
sockets. The files are added through the program's own Add-files dialog."""
import calendar
import email.utils
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from urllib.parse import quote

import ftharness as h
import testnet
from http_files import write_pattern_file

HERE = os.path.dirname(os.path.abspath(__file__))
PROBE = os.path.join(HERE, "http_probe.py")
PORT = 8080

PAGE_STATUS = b"HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
HEADING = "文件列表".encode("utf-8")
# The refusals: status line, and the title of the short page that says why.
NOT_FOUND = ("HTTP/1.0 404 Not Found", "找不到这个文件")
SERVER_ERROR = ("HTTP/1.0 500 Internal Server Error", "无法读取这个文件")
BAD_REQUEST = ("HTTP/1.0 400 Bad Request", "请求无效")
DOWNLOAD = "下载"
MAX_REQUEST = 8192

GIB = 1 << 30
BIG_SIZE = GIB + 12345                # about 1 GiB, not a whole number of chunks
HUGE_SIZE = 5 * GIB + 1               # past every 32-bit count; sparse on disk

OCTETS = "application/octet-stream"
# name: (content type, size as the page shows it; None: the file is gone)
LISTED = {
    "one.txt": ("text/plain", "18 B"),
    "empty.bin": (OCTETS, "0 B"),
    "exact8192.bin": (OCTETS, "8.0 KB"),
    "gone.txt": ("text/plain", None),
    "中文 名字.txt": ("text/plain", "9 B"),
    "100%.txt": ("text/plain", "20 B"),
    "a#b&c'd.txt": ("text/plain", "6 B"),
    "clip.MP4": ("video/mp4", "1.5 KB"),
    "index.html": (OCTETS, "24 B"),
    "big.bin": (OCTETS, "1.0 GB"),
    "huge.bin": (OCTETS, "5.0 GB"),
}


INLINE_TYPES = ("video/", "audio/", "image/", "text/", "application/pdf")


def link(name):
    """The plain link of a name: its UTF-8 form, percent-encoded."""
    return "/" + quote(name.encode("utf-8"), safe="")


def entry_key(path):
    """The key that sets apart entries of one bare name: FNV-1a (64 bits)
    of the full path in UTF-8, as 16 lower-case hex digits."""
    value = 0xcbf29ce484222325
    for byte in path.encode("utf-8"):
        value = ((value ^ byte) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return "%016x" % value


def page_links(entries):
    """The link of each entry, as the page gives them: the first entry of a
    bare name by its name, later ones (and index.html) by their key."""
    links, seen = [], set()
    for entry in entries:
        name = bare(entry)
        plain = link(name)
        links.append("/" + entry_key(entry) + plain if name in seen or plain == "/index.html" else plain)
        seen.add(name)
    return links


def shown_inline(content_type):
    return content_type.startswith(INLINE_TYPES)


def html_text(name):
    raw = name.encode("utf-8")
    for char, ref in ((b"&", b"&amp;"), (b"<", b"&lt;"), (b">", b"&gt;"), (b'"', b"&quot;"), (b"'", b"&#39;")):
        raw = raw.replace(char, ref)
    return raw


def list_item(name, size_text, href):
    item = b'<li><a href="' + href.encode() + b'">' + html_text(name) + b"</a>"
    item += b" (" + size_text.encode() + b")" if size_text else b""
    if shown_inline(LISTED[name][0]):
        item += (b' <a class="d" href="' + href.encode() + b'" download="' + html_text(name) + b'">' +
                 DOWNLOAD.encode("utf-8") + b"</a>")
    return item + b"</li>"


def disposition(name, content_type):
    fallback = "".join("_" if ord(c) > 127 or c in '"\\%' else c for c in name)
    kind = "inline" if shown_inline(content_type) else "attachment"
    return "%s; filename=\"%s\"; filename*=UTF-8''%s" % (kind, fallback, quote(name.encode("utf-8"), safe=""))


def write_file(path, data):
    with open(path, "wb") as f:
        f.write(data)
    return hashlib.sha256(data).hexdigest()


def bare(path):
    return path.replace("/", "\\").rsplit("\\", 1)[-1]


def split_answer(answer):
    head, _, body = answer.partition(b"\r\n\r\n")
    lines = head.split(b"\r\n")
    headers = dict(line.decode("latin-1").split(": ", 1) for line in lines[1:])
    return lines[0].decode("latin-1"), headers, body


def without_date(answer):
    """An answer with its Date header left out (two answers may lie a second apart)."""
    head, sep, body = answer.partition(b"\r\n\r\n")
    return b"\r\n".join(line for line in head.split(b"\r\n") if not line.startswith(b"Date: ")) + sep + body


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
            cls.links = page_links(cls.entries)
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
            "clip.MP4": os.urandom(1536),
            "index.html": b"<p>a page of its own</p>",
        }
        for name, data in contents.items():
            cls.sha[name] = write_file(os.path.join(cls.folder, name), data)
            cls.size[name] = len(data)
        cls.sha["big.bin"] = write_pattern_file(os.path.join(cls.folder, "big.bin"), BIG_SIZE)
        cls.size["big.bin"] = BIG_SIZE
        with open(os.path.join(cls.folder, "huge.bin"), "wb") as f:
            f.truncate(HUGE_SIZE)
        cls.names = list(contents) + ["big.bin", "huge.bin"]
        write_file(os.path.join(cls.second_folder, "one.txt"), b"the other one.txt\n")

    # --- clients on the other host ---

    @classmethod
    def probe(cls, *args):
        proc = cls.client.raw([sys.executable, PROBE] + list(args), stdout=subprocess.PIPE)
        out, _ = proc.communicate(timeout=600)
        if proc.returncode != 0:
            raise AssertionError("probe %s failed" % (args,))
        return json.loads(out)

    @classmethod
    def raw(cls, request, command="raw"):
        """The whole answer to `request`, sent as these bytes."""
        answer = cls.probe(command, cls.server.address, request.hex())
        return bytes.fromhex(answer["hex"]) if "hex" in answer else answer

    def get(self, path):
        return self.probe("get", self.server.address, path.encode("ascii").hex())

    def curl(self, path):
        proc = self.client.raw(["curl", "-s", "-i", "--max-time", "120", "http://%s:%d%s" % (self.server.address, PORT, path)],
                               stdout=subprocess.PIPE)
        out, _ = proc.communicate(timeout=180)
        return out

    def ranged(self, name, range_value, extra=b""):
        request = b"GET " + link(name).encode() + b" HTTP/1.1\r\nRange: " + range_value + b"\r\n" + extra + b"\r\n"
        return split_answer(self.raw(request))

    def file_bytes(self, name, first, length):
        with open(os.path.join(self.folder, name), "rb") as f:
            f.seek(first)
            return f.read(length)

    def validators(self, name):
        answer = self.raw(b"HEAD " + link(name).encode() + b" HTTP/1.0\r\n\r\n")
        _, headers, _ = split_answer(answer)
        return headers["ETag"], headers["Last-Modified"]

    # --- the page ---

    def entry_index(self, name):
        """The first entry of that bare name."""
        return [bare(e) for e in self.entries].index(name)

    def expected_page_items(self):
        return b"".join(list_item(bare(e), LISTED[bare(e)][1], href) for e, href in zip(self.entries, self.links))

    def check_date(self, headers):
        """Date stands in the answer and tells the time (the hosts share one clock)."""
        date = email.utils.parsedate_tz(headers["Date"])
        self.assertIsNotNone(date, headers)
        self.assertLess(abs(calendar.timegm(date[:9]) - time.time()), 60)
        self.assertTrue(headers["Date"].endswith(" GMT"))

    def check_refusal(self, answer, expected):
        status, headers, body = split_answer(answer)
        self.assertEqual(status, expected[0])
        self.assertEqual(headers["Content-Type"], "text/html; charset=utf-8")
        self.assertEqual(int(headers["Content-Length"]), len(body))
        self.check_date(headers)
        self.assertIn(("<h2>%s</h2>" % expected[1]).encode("utf-8"), body)
        self.assertIn('<a href="/">返回文件列表</a>'.encode("utf-8"), body)

    def check_page(self, answer, items):
        self.assertTrue(answer.startswith(PAGE_STATUS), answer[:200])
        length = int(answer[len(PAGE_STATUS):answer.index(b"\r\n", len(PAGE_STATUS))])
        body = answer.split(b"\r\n\r\n", 1)[1]
        self.assertEqual(len(body), length)
        self.assertIn(b'<meta charset="utf-8">', body)
        self.assertIn(b'<meta name="viewport" content="width=device-width, initial-scale=1">', body)
        self.assertIn(b"<title>" + HEADING + b"</title>", body)
        self.assertNotIn(b"<script", body)
        self.assertTrue(body.endswith(b"<h2>" + HEADING + b"</h2><ul>" + items + b"</ul></body></html>"), body)
        self.check_date(split_answer(answer)[1])

    def test_empty_list_gives_heading_and_empty_list(self):
        self.check_page(self.empty_page, b"")

    def test_root_and_index_give_the_same_page_of_every_entry_with_its_size(self):
        self.assertEqual(len(self.entries), len(self.names) + 1)
        items = self.expected_page_items()
        page = self.raw(b"GET / HTTP/1.0\r\n\r\n")
        self.check_page(page, items)
        self.assertEqual(without_date(self.raw(b"GET /index.html HTTP/1.1\r\nHost: x\r\n\r\n")), without_date(page))
        self.assertEqual(without_date(self.curl("/")), without_date(page))
        self.assertEqual(without_date(self.curl("/index.html")), without_date(page))
        answer = self.get("/")
        self.assertEqual((answer["status"], answer["headers"][:2]),
                         (200, [["Content-Type", "text/html; charset=utf-8"],
                                ["Content-Length", str(len(page) - page.index(b"<!DOCTYPE"))]]))
        self.assertEqual([name for name, _ in answer["headers"][2:]], ["Date"])

    def test_request_without_get_or_second_space_gives_the_page(self):
        page = self.raw(b"GET / HTTP/1.0\r\n\r\n")
        for request in (b"POST /one.txt HTTP/1.0\r\nContent-Length: 3\r\n\r\nabc", b"hello\r\n\r\n",
                        b"GET /one.txt\r\n\r\n", b"OPTIONS * HTTP/1.0\r\n\r\n"):
            self.assertEqual(without_date(self.raw(request)), without_date(page), request)

    # --- requests ---

    def test_request_in_pieces_gets_its_file(self):
        answer = self.probe("split", self.server.address, b"GET /o".hex(), b"ne.txt HTTP/1.0\r\n".hex(),
                            b"\r".hex(), b"\n".hex())
        self.assertTrue(bytes.fromhex(answer["hex"]).endswith(b"\r\n\r\nthe first one.txt\n"), answer)

    def test_cut_off_or_too_long_requests_get_400(self):
        # The client ends its sending side before the blank line.
        for request in (b"GET /one.txt HTTP/1.0\r\n", b"GET /one.txt", b"GET /one.txt HTTP/1.0\r\n\r"):
            self.check_refusal(self.raw(request, "cut"), BAD_REQUEST)
        # It stops half-way and waits: the server gives up after its time-out.
        self.check_refusal(self.raw(b"GET /one.txt HTTP/1.0\r\n"), BAD_REQUEST)
        # A head that does not end within 8 KiB.
        padded = b"GET /one.txt HTTP/1.0\r\nX-Pad: " + b"a" * 10000 + b"\r\n\r\n"
        self.check_refusal(self.raw(padded), BAD_REQUEST)
        # One that ends exactly at the bound is served.
        head = b"GET /one.txt HTTP/1.0\r\nX-Pad: \r\n\r\n"
        exact = head.replace(b"X-Pad: ", b"X-Pad: " + b"a" * (MAX_REQUEST - len(head)))
        self.assertEqual(len(exact), MAX_REQUEST)
        self.assertTrue(self.raw(exact).endswith(b"\r\n\r\nthe first one.txt\n"))
        # A path past the old 4095-byte cut is a path like any other.
        self.check_refusal(self.raw(b"GET /" + b"a" * 5000 + b" HTTP/1.0\r\n\r\n"), NOT_FOUND)
        # A client that sends nothing and hangs up gets nothing.
        self.assertEqual(self.raw(b"", "cut"), b"")

    def test_head_gives_exactly_the_headers_of_get(self):
        for path, extra in ((b"/", b""), (b"/index.html", b""), (b"/one.txt", b""), (b"/clip.MP4", b""),
                            (b"/empty.bin", b""), (b"/huge.bin", b"Range: bytes=-2\r\n"),
                            (b"/one.txt", b"Range: bytes=100-\r\n"), (b"/nothing.txt", b""), (b"/gone.txt", b"")):
            get = without_date(self.raw(b"GET " + path + b" HTTP/1.0\r\n" + extra + b"\r\n"))
            head = without_date(self.raw(b"HEAD " + path + b" HTTP/1.0\r\n" + extra + b"\r\n"))
            self.assertEqual(head, get[:get.index(b"\r\n\r\n") + 4], path)

    # --- files ---

    def test_listed_files_arrive_whole_with_their_type_length_name_and_validators(self):
        for name in ("one.txt", "empty.bin", "exact8192.bin", "中文 名字.txt", "100%.txt", "a#b&c'd.txt", "clip.MP4",
                     "index.html"):
            answer = self.get(self.links[self.entry_index(name)])
            self.assertEqual(answer["status"], 200, name)
            headers = answer["headers"]
            mtime = os.stat(os.path.join(self.folder, name)).st_mtime
            self.assertEqual(headers[:5], [["Content-Type", LISTED[name][0]],
                                           ["Content-Length", str(self.size[name])],
                                           ["Content-Disposition", disposition(name, LISTED[name][0])],
                                           ["Accept-Ranges", "bytes"],
                                           ["Last-Modified", email.utils.formatdate(int(mtime), usegmt=True)]], name)
            self.assertEqual(headers[5][0], "ETag")
            self.assertRegex(headers[5][1], r'^"%X-[0-9A-F]+"$' % self.size[name])
            self.assertEqual(headers[6], ["Connection", "close"])
            self.assertEqual([header for header, _ in headers[7:]], ["Date"])
            self.check_date(dict(headers))
            self.assertEqual(answer["version"], 11)
            self.assertEqual((answer["length"], answer["sha256"]), (self.size[name], self.sha[name]), name)

    def test_zero_and_8192_bytes_through_curl(self):
        empty = self.curl("/empty.bin")
        self.assertTrue(empty.startswith(b"HTTP/1.1 200 OK\r\n"), empty)
        self.assertIn(b"\r\nContent-Length: 0\r\n", empty)
        self.assertTrue(empty.endswith(b"\r\n\r\n"), empty)
        exact = self.curl("/exact8192.bin")
        self.assertIn(b"\r\nContent-Length: 8192\r\n", exact)
        self.assertEqual(hashlib.sha256(exact.split(b"\r\n\r\n", 1)[1]).hexdigest(), self.sha["exact8192.bin"])

    def test_names_by_utf8_then_by_the_lists_own_bytes(self):
        chinese = "中文 名字.txt"
        content = "中文内容\n".encode("gbk")
        paths = (
            b"/" + chinese.encode("utf-8").replace(b" ", b"%20"),       # raw UTF-8 bytes
            b"/" + quote(h.gbk(chinese), safe="").encode(),             # an older link: percent-encoded GBK
            b"/" + h.gbk(chinese).replace(b" ", b"%20"),                # raw GBK bytes
            b"/100%.txt",                                               # a "%" of the name's own
        )
        for path in paths:
            answer = self.raw(b"GET " + path + b" HTTP/1.0\r\n\r\n")
            expected = b"one hundred percent\n" if b"100" in path else content
            self.assertTrue(answer.endswith(b"\r\n\r\n" + expected), (path, answer[:100]))

    def test_same_bare_name_from_two_folders_each_link_serves_its_own_file(self):
        first, second = self.links[self.entry_index("one.txt")], self.links[-1]
        self.assertEqual(first, "/one.txt")  # the first keeps the link it always had
        self.assertEqual(second, "/%s/one.txt" % entry_key(self.entries[-1]))
        self.assertEqual(bare(self.entries[-1]), "one.txt")
        page = self.raw(b"GET / HTTP/1.0\r\n\r\n")
        self.assertEqual(page.count(b'<li><a href="/one.txt">'), 1)
        self.assertEqual(page.count(b'<li><a href="' + second.encode() + b'">one.txt</a>'), 1)
        # Byte for byte through curl, each from its own folder.
        for path, expected in ((first, os.path.join(self.folder, "one.txt")),
                               (second, os.path.join(self.second_folder, "one.txt"))):
            with open(expected, "rb") as f:
                self.assertEqual(self.curl(path).split(b"\r\n\r\n", 1)[1], f.read(), path)
        # A key of a path no longer listed finds nothing, not another one.txt.
        self.check_refusal(self.raw(b"GET /0123456789abcdef/one.txt HTTP/1.0\r\n\r\n"), NOT_FOUND)

    def test_listed_index_html_is_downloaded_by_its_own_link(self):
        index_link = self.links[self.entry_index("index.html")]
        self.assertEqual(index_link, "/%s/index.html" % entry_key(self.entries[self.entry_index("index.html")]))
        answer = self.curl(index_link)
        status, headers, body = split_answer(answer)
        self.assertEqual((status, body), ("HTTP/1.1 200 OK", b"<p>a page of its own</p>"))
        self.assertEqual(headers["Content-Disposition"], disposition("index.html", OCTETS))
        self.assertTrue(self.curl("/index.html").startswith(PAGE_STATUS))  # that path is still the page

    def test_about_one_gib_arrives_byte_for_byte(self):
        answer = self.get("/big.bin")
        self.assertEqual(answer["status"], 200)
        self.assertIn(["Content-Length", str(BIG_SIZE)], answer["headers"])
        self.assertEqual((answer["length"], answer["sha256"]), (BIG_SIZE, self.sha["big.bin"]))

    def test_size_past_four_gib_is_announced_exactly(self):
        head = bytes.fromhex(self.probe("head-only", self.server.address, b"/huge.bin".hex())["head_hex"])
        self.assertIn(b"\r\nContent-Length: %d\r\n" % HUGE_SIZE, head + b"\r\n")

    # --- ranges ---

    def test_single_ranges_give_exactly_those_bytes(self):
        cases = (
            ("one.txt", b"bytes=4-8", 4, 5),
            ("one.txt", b"bytes=10-", 10, 8),
            ("one.txt", b"bytes=-3", 15, 3),
            ("one.txt", b"bytes=0-1000", 0, 18),
            ("one.txt", b"bytes=-1000", 0, 18),
            ("big.bin", b"bytes=8190-8193", 8190, 4),                    # across a chunk boundary
            ("big.bin", b"bytes=%d-" % (BIG_SIZE - 20000), BIG_SIZE - 20000, 20000),
            ("big.bin", b"bytes=-1", BIG_SIZE - 1, 1),
            ("huge.bin", b"bytes=%d-" % (HUGE_SIZE - 2), HUGE_SIZE - 2, 2),  # past 4 GiB
        )
        for name, value, first, length in cases:
            status, headers, body = self.ranged(name, value)
            self.assertEqual(status, "HTTP/1.1 206 Partial Content", (name, value))
            self.assertEqual(headers["Content-Range"], "bytes %d-%d/%d" % (first, first + length - 1,
                                                                          os.path.getsize(os.path.join(self.folder, name))))
            self.assertEqual(headers["Content-Length"], str(length))
            self.assertEqual(body, self.file_bytes(name, first, length), (name, value))

    def test_ranges_outside_or_not_understood(self):
        for name, value in (("one.txt", b"bytes=18-"), ("one.txt", b"bytes=100-200"), ("one.txt", b"bytes=-0"),
                            ("empty.bin", b"bytes=0-")):
            status, headers, body = self.ranged(name, value)
            self.assertEqual(status, "HTTP/1.1 416 Range Not Satisfiable", (name, value))
            self.assertEqual(headers["Content-Range"], "bytes */%d" % self.size[name])
            self.assertEqual(body, b"")
        # Several ranges, or one that does not parse: the whole file.
        for value in (b"bytes=0-1,5-6", b"bytes=5-2", b"lines=1-2", b"bytes=x-"):
            status, headers, body = self.ranged("one.txt", value)
            self.assertEqual((status, body), ("HTTP/1.1 200 OK", b"the first one.txt\n"), value)
            self.assertNotIn("Content-Range", headers)

    def test_if_range_gives_the_part_only_while_the_file_is_unchanged(self):
        tag, date = self.validators("one.txt")
        for if_range, partial in ((tag, True), (date, True), ('"12-0"', False), ("W/" + tag, False),
                                  ("Thu, 01 Jan 1970 00:00:00 GMT", False)):
            status, _, body = self.ranged("one.txt", b"bytes=4-8", b"If-Range: " + if_range.encode() + b"\r\n")
            expected = ("HTTP/1.1 206 Partial Content", b"first") if partial else ("HTTP/1.1 200 OK",
                                                                                 b"the first one.txt\n")
            self.assertEqual((status, body), expected, if_range)

    # --- errors ---

    def test_names_not_listed_and_query_parts_give_404(self):
        for path in (b"/index.html?x=1", b"/?x=1", b"/one.txt?x=1", b"/nothing.txt", b"/ONE.TXT",
                     b"/%5Ctmp%5Cone.txt", b"/..%2Fone.txt", b"x"):
            self.check_refusal(self.raw(b"GET " + path + b" HTTP/1.0\r\n\r\n"), NOT_FOUND)

    def test_empty_path_gets_404_and_the_server_goes_on(self):
        self.check_refusal(self.raw(b"GET  HTTP/1.0\r\n\r\n"), NOT_FOUND)
        self.assertEqual(self.raw(b"GET /one.txt HTTP/1.0\r\n\r\n")[-18:], b"the first one.txt\n")

    def test_deleted_file_gives_500_with_a_short_chinese_page(self):
        self.check_refusal(self.raw(b"GET /gone.txt HTTP/1.0\r\n\r\n"), SERVER_ERROR)
        answer = self.curl("/gone.txt")
        self.assertIn("文件仍在列表中，但已被移动、删除或无法打开。".encode("utf-8"), answer)

    # --- validators ---

    def curl_head(self, path, *options):
        """The status line and headers that curl received (-i), as the server sent them."""
        proc = self.client.raw(["curl", "-s", "-i", "--max-time", "60"] + list(options) +
                               ["http://%s:%d%s" % (self.server.address, PORT, path)], stdout=subprocess.PIPE)
        out, _ = proc.communicate(timeout=120)
        return out.split(b"\r\n\r\n", 1)[0].decode("latin-1")

    def test_not_modified_when_the_client_holds_this_version(self):
        tag, date = self.validators("one.txt")
        earlier = "Thu, 01 Jan 1970 00:00:00 GMT"
        cases = (
            ("If-None-Match: " + tag, "304"),
            ("If-None-Match: W/" + tag, "304"),
            ('If-None-Match: "1-1", ' + tag, "304"),
            ('If-None-Match: "1-1"', "200"),
            ("If-Modified-Since: " + date, "304"),
            ("If-Modified-Since: " + earlier, "200"),
            ('If-None-Match: "1-1"\r\nIf-Modified-Since: ' + date, "200"),   # the tag decides
            ("If-None-Match: " + tag + "\r\nIf-Modified-Since: " + earlier, "304"),
            ("If-None-Match: " + tag + "\r\nRange: bytes=0-3", "304"),       # before any range
        )
        for headers, status in cases:
            answer = self.raw(b"GET /one.txt HTTP/1.1\r\n" + headers.encode() + b"\r\n\r\n")
            self.assertEqual(answer.split(b" ", 2)[1].decode(), status, headers)
        # curl's own conditions: its tag and its time (-z). (curl reports a
        # 304 of its own for -z when a 200 is not newer: its -i shows what came.)
        self.assertTrue(self.curl_head("/one.txt", "-H", "If-None-Match: " + tag).startswith("HTTP/1.1 304 "))
        self.assertTrue(self.curl_head("/one.txt", "-z", date).startswith("HTTP/1.1 304 "))
        self.assertTrue(self.curl_head("/one.txt", "-z", earlier).startswith("HTTP/1.1 200 "))
        answer = self.raw(b"GET /one.txt HTTP/1.1\r\nIf-None-Match: " + tag.encode() + b"\r\n\r\n")
        status, headers, body = split_answer(answer)
        self.assertEqual((status, body), ("HTTP/1.1 304 Not Modified", b""))
        self.assertEqual((headers["ETag"], headers["Last-Modified"]), (tag, date))
        self.check_date(headers)


if __name__ == "__main__":
    unittest.main(verbosity=2)
