"""The receiving side of the real FileTransfer.exe under Wine, fed by a raw
peer: this script speaks the transfer stream itself to 127.0.0.1:8888 and
answers the request window as a user does (buttons, real keys, close box).

The script runs in network and mount namespaces of its own, with a Wine
prefix copied from the test run's and its own wineserver (Wine's sockets
live in the wineserver), so its port 8888 is nobody else's and it can mount
a small file system to fill up.
"""
import os
import shutil
import socket
import struct
import subprocess
import tempfile
import time
import unittest

import ftharness as h

PORT = 8888
REQUEST_TITLE = "来自 127.0.0.1 的文件传输请求"
ID_YES, ID_NO, ID_OFFER_LIST, ID_OFFER_MARKS = 1, 2, 1001, 1002
WM_CLOSE = 0x0010
IDYES = 6
# Rows below a window's top edge: inside its caption bar, and the middle of
# its close box counted from the right edge.
CAPTION_Y = 12
CLOSE_BOX_FROM_RIGHT = 14

# The receiver treats a peer that stays silent this long as gone.
RECEIVE_TIMEOUT_S = 30

WS_CHILD, WS_VISIBLE, WS_BORDER, WS_VSCROLL = 0x40000000, 0x10000000, 0x00800000, 0x00200000
LBS_OWNERDRAWVARIABLE, LBS_HASSTRINGS, LBS_NOINTEGRALHEIGHT = 0x0020, 0x0040, 0x0100
WS_EX_DLGMODALFRAME = 0x00000001
CHILD = WS_CHILD | WS_VISIBLE

# class, text, (x, y, w, h), style, id
EXPECTED_CHILDREN = [
    ("Static", "发送方: ", (10, 10, 100, 20), CHILD, 0),
    ("Static", "127.0.0.1", (110, 10, 330, 20), CHILD, 0),
    ("Static", "文件列表:", (10, 40, 100, 20), CHILD, 0),
    ("Static", "共 4 个文件，1.18 MB", (110, 40, 330, 20), CHILD, 0),
    ("ListBox", "", (10, 62, 430, 190),
     CHILD | WS_BORDER | WS_VSCROLL | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT, ID_OFFER_LIST),
    ("Static", "1 个名称无法在本机保存，接收会在第一个处停止。", (10, 258, 430, 36), CHILD, ID_OFFER_MARKS),
    ("Button", "是", (130, 300, 80, 30), CHILD, ID_YES),
    ("Button", "否", (250, 300, 80, 30), CHILD, ID_NO),
]

COMPLETE = ("提示", "文件传输完成！")
EXISTING_KEPT = "未收完的文件已删除，原有的同名文件保持不变。"


def incomplete(files, arrived, cause, kept=True):
    """The receiving side's error box for a batch that stopped early."""
    text = "文件传输未完成：本批 %d 个文件中有 %d 个完整收到。\r\n原因：" % (files, arrived) + cause
    return ("错误", text + ("\r\n" + EXISTING_KEPT if kept else ""))


def stopped(by, files, arrived, name):
    """The receiving side's notice for a batch that one of the users stopped."""
    first = ("你在第 %d 个文件（%s）处停止了接收。" if by == "receiver" else
             "发送方在第 %d 个文件（%s）处停止了这批文件。") % (arrived + 1, name)
    return ("提示", first + "\r\n本批 %d 个文件中有 %d 个完整收到。\r\n" % (files, arrived) + EXISTING_KEPT)


def broken_at(n, name):
    return "接收第 %d 个文件（%s）时连接中断。" % (n, name)


def unstorable(n, name, why):
    return "第 %d 个文件的名称“%s”无法在本机保存：%s。" % (n, name, why)


NO_NAME = "没有文件名"
DEVICE = "这是系统保留的设备名"
TRAILING = "名称以点或空格结尾"
FORBIDDEN = '名称含有 \\ / : * ? " < > | 或控制字符'

# The receiver's reply (transfer/batch_reply.h): kinds and causes.
REFUSED, STORED, STOPPED = 1, 2, 3
CANCELLED, CLOSING, WRITE_FAILED, NAME_UNSTORABLE, STREAM_ENDED, SILENT = 1, 2, 3, 4, 5, 6


def wait_until(probe, timeout_s):
    """The first true value of probe(), polled until timeout_s has passed."""
    end = time.time() + timeout_s
    while True:
        value = probe()
        if value:
            return value
        if time.time() > end:
            raise AssertionError("condition not met within %s s" % timeout_s)
        time.sleep(0.05)


# ----------------------------------------------------------------- the stream

def header(files, count=None):
    """Transfer header for (name bytes, size) pairs; `count` overrides the count field."""
    out = struct.pack(">i", len(files) if count is None else count)
    for name, size in files:
        out += struct.pack(">I", len(name)) + name + struct.pack("<Q", size)
    return out


def stream(files):
    """Header and data for (name bytes, content bytes) pairs."""
    return header([(n, len(d)) for n, d in files]) + b"".join(d for _, d in files)


EXAMPLE_ONE = bytes.fromhex("00000001 00000005 612E747874 0500000000000000 68656C6C6F".replace(" ", ""))
EXAMPLE_TWO = bytes.fromhex(
    "00000002 00000001 61 0200000000000000 00000001 62 0000000000000000 6869".replace(" ", ""))


class Peer:
    """One raw sender connection to the receiver."""

    def __init__(self, data=b"", deadline_s=15):
        end = time.time() + deadline_s
        while True:
            try:
                self.sock = socket.create_connection(("127.0.0.1", PORT), timeout=5)
                break
            except OSError:
                if time.time() > end:
                    raise
                time.sleep(0.2)
        if data:
            self.sock.sendall(data)

    def send(self, data):
        self.sock.sendall(data)

    def closed_by_receiver(self, timeout_s=10):
        """True once the receiver has closed its end (end of stream or reset)."""
        return self.how_closed(timeout_s) is not None

    def how_closed(self, timeout_s=10):
        """"closed" (in order) or "reset" once the receiver has closed its
        end; None while it stays open."""
        end = time.time() + timeout_s
        while time.time() < end:
            self.sock.settimeout(max(0.1, end - time.time()))
            try:
                if self.sock.recv(4096) == b"":
                    return "closed"
            except socket.timeout:
                return None
            except ConnectionResetError:
                return "reset"
            except OSError:
                return "reset"
        return None

    def reply(self, timeout_s=15):
        """The receiver's reply as (kind, cause, file index, files stored),
        or None when the connection ended without one."""
        data = b""
        end = time.time() + timeout_s
        while len(data) < 16 and time.time() < end:
            self.sock.settimeout(max(0.1, end - time.time()))
            try:
                chunk = self.sock.recv(16 - len(data))
            except (socket.timeout, OSError):
                return None
            if not chunk:
                return None
            data += chunk
        if len(data) < 16:
            return None
        tag, version, kind, cause, zero, index, stored = struct.unpack(">4sBBBBII", data)
        assert (tag, version, zero) == (b"FTRP", 1, 0), data
        return kind, cause, index, stored

    def close(self):
        self.sock.close()


# ------------------------------------------------------- the isolated receiver

class IsolatedHost(h.OwnDisplayHost):
    """The run's Wine prefix, copied, with a wineserver of its own in this
    script's network namespace, on a display of its own."""

    def __init__(self):
        super().__init__("receiver")

    def desktop_window(self):
        """The X window of this prefix's Wine desktop (its explorer runs in our namespace)."""
        for pid, cmdline in h.namespace_processes():
            if b"explorer.exe" not in cmdline:
                continue
            for window in self.xdotool("search", "--pid", pid).split():
                if self.xdotool("getwindowname", window).strip().endswith("Wine desktop"):
                    return window
        return None

    def press(self, keys, window_rect):
        """Real key presses, as a user types them after clicking the caption
        of the window at window_rect (desktop coordinates) to bring it to the front."""
        left, top, width, _ = window_rect
        self.click(left + width // 2, top + CAPTION_Y)
        self.xdotool("key", "--delay", 50, keys)

    def click(self, x, y):
        """A real left click at desktop coordinates, with the desktop focused."""
        window = self.desktop_window()
        assert window is not None, "no Wine desktop window"
        self.xdotool("windowfocus", "--sync", window)
        self.xdotool("mousemove", "--window", window, x, y)
        self.xdotool("click", 1)
        time.sleep(0.3)


def process_rss_kb(exe_name):
    """Resident memory of the one process of this namespace running exe_name."""
    for pid, cmdline in h.namespace_processes():
        if exe_name.encode() not in cmdline.split(b"\0")[0]:
            continue
        try:
            with open("/proc/%s/status" % pid) as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        return int(line.split()[1])
        except OSError:
            continue
    return None


# The incoming batch's window.
ID_INCOMING_FILE, ID_INCOMING_PROGRESS, ID_INCOMING_BYTES, ID_INCOMING_SPEED, ID_CANCEL = 1101, 1102, 1103, 1104, 2

# ---------------------------------------------------------------------- tests

class ReceiveTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.host = IsolatedHost()

    @classmethod
    def tearDownClass(cls):
        cls.host.shut_down()

    def setUp(self):
        # The app's working folder sits alone in a folder of its own, so that
        # anything written beside it would show.
        self.outer = tempfile.mkdtemp(prefix="ft-recv-")
        self.cwd = os.path.join(self.outer, "app")
        os.mkdir(self.cwd)
        self.app = h.App(self.host, cwd=self.cwd)
        self.addCleanup(shutil.rmtree, self.outer, True)
        self.addCleanup(self.app.kill)

    # --- helpers

    def peer(self, data=b""):
        p = Peer(data)
        self.addCleanup(p.close)
        return p

    def request(self, timeout_ms=10000):
        """The open request window, or None."""
        code, out = self.host.driver("wait-window", "Static", timeout_ms, h.hexgbk(REQUEST_TITLE))
        return int(out) if code == 0 else None

    def offered_names(self, request):
        return [h.unhex(t) for t in self.host.driver_json("listbox-texts", request, ID_OFFER_LIST)]

    def answer(self, request, button):
        self.assertEqual(self.host.driver("command", request, button)[0], 0)
        self.assertEqual(self.host.driver("wait-gone", request, 5000)[0], 0)

    def expect_completion_box(self, wait_gone=True, expected=COMPLETE):
        box = self.app.msgbox(15000)
        self.assertIsNotNone(box, "no completion message")
        self.assertEqual((box["title_text"], box["body_text"]), expected)
        if wait_gone:
            self.app.close_msgbox(box)
        else:
            # The box's own loop may be held by a request window that opened
            # inside it: the box is hidden at once but goes only after that.
            self.host.driver("msgbox-close", box["hwnd"], 1, timeout=30)

    def expect_no_box(self, ms=1500):
        self.assertEqual(self.app.driver("no-msgbox", ms)[0], 0, "unexpected message box")

    def received(self, folder=None):
        """{name bytes: content} of the Received folder (a folder in it: the
        same of its own), or None when it does not exist."""
        folder = folder or os.path.join(os.fsencode(self.cwd), b"Received")
        if not os.path.isdir(folder):
            return None
        out = {}
        for name in os.listdir(folder):
            path = os.path.join(folder, name)
            if os.path.isdir(path):
                out[name] = self.received(path)
            else:
                with open(path, "rb") as f:
                    out[name] = f.read()
        return out

    def accept_batch(self, data, names=None, expected=COMPLETE, reply=None):
        """Sends a whole batch, accepts it, waits for the box that ends it.
        Returns the peer, which has read the receiver's reply (by default
        Stored, with every file) and seen its connection end."""
        p = self.peer(data)
        request = self.request()
        self.assertIsNotNone(request, "no request window")
        if names is not None:
            self.assertEqual(self.offered_names(request), names)
        count = len(self.offered_names(request))
        self.answer(request, ID_YES)
        self.expect_completion_box(expected=expected)
        self.assertEqual(p.reply(), reply or (STORED, 0, 0, count))
        self.assertIsNotNone(p.how_closed(), "connection left open")
        return p

    def put_received(self, files):
        """Files already in the Received folder, as earlier batches left them
        (names as Linux bytes: Wine keeps names in UTF-8)."""
        folder = os.path.join(self.cwd, "Received")
        os.makedirs(folder, exist_ok=True)
        for name, data in files.items():
            with open(os.path.join(os.fsencode(folder), name), "wb") as f:
                f.write(data)

    def screenshot(self, name):
        """The receiver's whole display as a PNG beside the run's files; its path."""
        shot = os.path.join(os.environ.get("FT_TESTENV_DIR", tempfile.gettempdir()), name)
        subprocess.run(["import", "-window", "root", shot], env=dict(os.environ, DISPLAY=self.host.env["DISPLAY"]),
                       check=True, timeout=60)
        return shot

    def close_during_batch(self):
        """Closes the main window while a batch comes in, going on where the
        program asks first (a Yes/No box); returns the exit code."""
        self.app.driver("post", self.app.hwnd, WM_CLOSE, 0, 0)
        box = self.app.msgbox(3000)
        if box is not None:
            self.app.close_msgbox(box, IDYES)
        answered = time.monotonic()
        code = self.app.wait_exit()
        print("\nexit %.2f s after the close was confirmed, during a batch" % (time.monotonic() - answered))
        return code

    def assert_nothing_outside_received(self):
        self.assertEqual(os.listdir(self.outer), ["app"])
        self.assertEqual(set(os.listdir(self.cwd)) - {"Received"}, set())
        for root, dirs, _ in os.walk(os.path.join(self.cwd, "Received")):
            self.assertEqual(dirs, [], "folders inside Received under %s" % root)

    # --- accepted batches

    def test_reference_streams_are_stored_and_existing_files_replaced(self):
        self.accept_batch(EXAMPLE_ONE, [b"a.txt"])
        self.assertEqual(self.received(), {b"a.txt": b"hello"})

        self.accept_batch(EXAMPLE_TWO, [b"a", b"b"])
        self.assertEqual(self.received(), {b"a.txt": b"hello", b"a": b"hi", b"b": b""})

        # Larger than one piece, a Chinese name (code page 936 on the wire,
        # UTF-8 in Wine's Linux folder), and a.txt replaced.
        big = bytes(range(256)) * 100 + b"end"
        name = "大文件.bin"
        self.accept_batch(stream([(h.gbk(name), big), (b"a.txt", b"new")]), [h.gbk(name), b"a.txt"])
        self.assertEqual(self.received()[name.encode("utf-8")], big)
        self.assertEqual(self.received()[b"a.txt"], b"new")
        self.assertTrue(self.app.info()["enabled"])

    def test_negative_count_shows_an_empty_request_that_can_be_accepted(self):
        # The bytes after the count are no part of the batch: read and dropped after the reply.
        self.accept_batch(struct.pack(">i", -1) + b"bytes after the count are never stored", [])
        self.assertEqual(self.received(), {})

    def test_header_in_small_pieces_is_read_whole(self):
        p = self.peer()
        whole = stream([(b"x.txt", b"12345")])
        for piece in (whole[:2], whole[2:4], whole[4:9], whole[9:]):
            p.send(piece)
            time.sleep(0.3)
        request = self.request()
        self.assertEqual(self.offered_names(request), [b"x.txt"])
        self.answer(request, ID_YES)
        self.expect_completion_box()
        self.assertEqual(self.received(), {b"x.txt": b"12345"})

    # --- the request window

    def test_request_window_shows_sender_and_the_names_files_are_stored_as(self):
        names = [b"a/b/c.txt", h.gbk("报告.doc"), b"..\\x.txt", b""]
        self.peer(header([(n, s) for n, s in zip(names, (0, 1234567, 0, 0))]))
        request = self.request()
        self.assertIsNotNone(request)

        info = self.host.driver_json("info", request)
        self.assertEqual(info["class"], "Static")
        self.assertEqual(h.unhex(info["text"]), h.gbk(REQUEST_TITLE))
        self.assertEqual(info["owner"], self.app.hwnd)
        self.assertEqual(info["style"] & 0x10CF0000, 0x10C80000, "visible, caption, system menu; no min/max box, no sizing")
        self.assertTrue(info["exstyle"] & WS_EX_DLGMODALFRAME)
        self.assertEqual(info["rect"][2:], [460, 370])
        self.assertFalse(self.app.info()["enabled"], "the main window is disabled while the request is open")

        children = self.host.driver_json("controls", request)
        self.assertEqual(len(children), len(EXPECTED_CHILDREN))
        for got, (cls, text, rect, style, cid) in zip(children, EXPECTED_CHILDREN):
            with self.subTest(child=cls, id=cid, text=text):
                self.assertEqual(got["class"], cls)
                self.assertEqual(h.unhex(got["text"]), h.gbk(text))
                self.assertEqual(got["id"], cid)
                self.assertEqual(got["exstyle"] & ~0x4, 0)
                self.assertEqual(got["font"], 0)
                self.assertEqual(got["rect"][:3], list(rect[:3]))
                if cls == "ListBox":
                    # The scroll bar shows only when needed. Its entries hold
                    # the names as stored; the window draws each size, each
                    # mark and each name as sent beside it.
                    self.assertEqual(got["rect"][3], rect[3])
                    self.assertEqual(got["style"] | WS_VSCROLL, style)
                else:
                    self.assertEqual(got["rect"][3], rect[3])
                    self.assertEqual(got["style"], style)

        self.assertEqual(self.offered_names(request), [b"c.txt", h.gbk("报告.doc"), b"x.txt", b""])
        self.answer(request, ID_NO)
        self.assertTrue(self.app.info()["enabled"])

    def test_request_window_shows_what_will_happen_to_each_file(self):
        # As a user must see them: a name whose real extension hides behind
        # blanks, a path that is stored under its last part, a name that
        # replaces a file in Received, one that cannot be stored, a long one.
        self.put_received({"报告.docx".encode(): b"an older report"})
        exe = "发票.pdf" + " " * 60 + ".exe"
        long_name = "这是一个名字非常非常长的文件它的中间部分会被省略号代替但是结尾的扩展名必须一直显示出来.tar.gz"
        names = [exe, "..\\..\\Windows\\System32\\drivers\\etc\\hosts", "报告.docx", "CON", long_name, "a.txt"]
        self.peer(header([(h.gbk(n), 1000 * (i + 1)) for i, n in enumerate(names)]))
        request = self.request()
        self.assertEqual(self.offered_names(request), [h.gbk(n) for n in (exe, "hosts", "报告.docx", "CON", long_name, "a.txt")])
        marks = next(c for c in self.host.driver_json("controls", request) if c["id"] == ID_OFFER_MARKS)
        self.assertEqual(h.text_of(marks["text"]),
                         "1 个文件将替换 Received 中的同名文件。\r\n1 个名称无法在本机保存，接收会在第一个处停止。")
        time.sleep(0.5)  # drawn
        print("\nthe request window: %s" % self.screenshot("request_window.png"))
        self.answer(request, ID_NO)

    def test_refusing_replies_and_writes_nothing(self):
        # Only a header, nothing pending: the reply says so, then the
        # connection ends in order.
        p = self.peer(header([(b"a.txt", 5)]))
        self.answer(self.request(), ID_NO)
        self.assertEqual(p.reply(), (REFUSED, 0, 0, 0))
        self.assertEqual(p.how_closed(), "closed")
        self.expect_no_box()
        self.assertIsNone(self.received(), "no Received folder after a refusal")

    def test_keys_and_close_box_answer_the_request(self):
        # Enter accepts.
        p = self.peer(EXAMPLE_ONE)
        request = self.request()
        self.host.press("Return", self.host.driver_json("info", request)["rect"])
        self.assertEqual(self.host.driver("wait-gone", request, 5000)[0], 0, "Enter did not answer")
        self.expect_completion_box()
        self.assertTrue(p.closed_by_receiver())
        self.assertEqual(self.received(), {b"a.txt": b"hello"})

        # Escape, Alt+F4 and the close box refuse.
        for how in ("Escape", "alt+F4", "close box"):
            with self.subTest(how=how):
                p = self.peer(stream([(b"refused.txt", b"no")]))
                request = self.request()
                rect = self.host.driver_json("info", request)["rect"]
                if how == "close box":
                    self.host.click(rect[0] + rect[2] - CLOSE_BOX_FROM_RIGHT, rect[1] + CAPTION_Y)
                else:
                    self.host.press(how, rect)
                self.assertEqual(self.host.driver("wait-gone", request, 5000)[0], 0, "%s did not answer" % how)
                self.assertEqual(p.reply(), (REFUSED, 0, 0, 0))
                self.expect_no_box()
                self.assertEqual(self.received(), {b"a.txt": b"hello"})

    def test_closing_the_main_window_while_requests_wait_refuses_them(self):
        shown = self.peer(EXAMPLE_ONE)
        self.assertIsNotNone(self.request())
        waiting = self.peer(stream([(b"b.txt", b"b")]))
        time.sleep(1)
        self.assertEqual(self.app.close(), 0)
        self.assertEqual(shown.reply(), (REFUSED, 0, 0, 0))
        self.assertEqual(waiting.reply(), (STOPPED, CLOSING, 0, 0))
        self.assertTrue(shown.closed_by_receiver())
        self.assertIsNone(self.received())

    # --- broken and hostile headers

    def test_header_cut_inside_any_field_closes_without_a_request(self):
        full = header([(b"first.bin", 3), (b"second", 2), (b"third.txt", 1)])
        # Offsets: count 0-3, first name length 4-7, name 8-16, size 17-24,
        # second group 25-42, third group from 43.
        cuts = {"nothing": 0, "count": 2, "name length": 6, "name": 12, "size": 20,
                "after the second of three names": 25 + 4 + 6, "second size": 40, "third name": 50}
        for field, cut in cuts.items():
            with self.subTest(cut_inside=field):
                p = self.peer(full[:cut])
                p.sock.shutdown(socket.SHUT_WR)
                self.assertTrue(p.closed_by_receiver(), "connection left open")
                self.assertIsNone(self.request(300), "a request was shown")
        # The receiver still serves a whole header afterwards.
        self.peer(full)
        request = self.request()
        self.assertEqual(self.offered_names(request), [b"first.bin", b"second", b"third.txt"])
        self.answer(request, ID_NO)
        self.assertIsNone(self.received())

    def test_hostile_lengths_are_dropped_with_flat_memory(self):
        before = process_rss_kb("FileTransfer.exe")
        self.assertIsNotNone(before)
        junk = b"\x00" * (1 << 20)
        hostile = {
            "name length 2^31-1": struct.pack(">iI", 1, 0x7FFFFFFF) + junk,
            "negative name length": struct.pack(">ii", 1, -5) + junk,
            "count 2^31-1": struct.pack(">i", 0x7FFFFFFF) + header([(b"n" * 100, 0)] * 100)[4:],
        }
        for what, data in hostile.items():
            with self.subTest(header=what):
                p = self.peer()
                try:
                    p.send(data)
                except OSError:
                    pass  # closed before all was sent
                self.assertTrue(p.closed_by_receiver(), "connection left open")
                self.assertIsNone(self.request(300))

        # A header that really delivers long names, many of them, is dropped
        # once its names pass a few megabytes, long before it is complete.
        p = self.peer()
        entry = struct.pack(">I", 4096) + b"n" * 4096 + struct.pack("<Q", 0)
        sent = 0
        with self.assertRaises(OSError, msg="all 24 MiB of names were taken"):
            p.send(struct.pack(">i", 100000))
            for _ in range(6000):
                p.send(entry)
                sent += len(entry)
        self.assertLess(sent, 16 << 20)
        self.assertTrue(p.closed_by_receiver())
        self.assertIsNone(self.request(300))

        after = process_rss_kb("FileTransfer.exe")
        self.assertLess(after - before, 48 * 1024, "resident memory grew from %d to %d kB" % (before, after))
        self.accept_batch(EXAMPLE_ONE, [b"a.txt"])
        self.assertEqual(self.received(), {b"a.txt": b"hello"})

    # --- names

    def test_names_are_stored_under_their_final_component_only(self):
        files = [(b"a/b/c.txt", b"C"), (b"..\\..\\x.txt", b"X"), (b"C:\\Windows\\y.ini", b"Y"), (b"/abs/z", b"Z")]
        self.accept_batch(stream(files))
        self.assertEqual(self.received(), {b"c.txt": b"C", b"x.txt": b"X", b"y.ini": b"Y", b"z": b"Z"})
        self.assert_nothing_outside_received()

    def test_long_names_in_a_deep_folder_are_stored_past_260_characters(self):
        # The working folder about 150 characters deep, names of 250: paths
        # of over 400 characters, which only the \\?\ form reaches.
        self.assertEqual(self.app.close(), 0)
        deep = os.path.join(self.outer, *(["d" * 40] * 3), "app")
        os.makedirs(deep)
        self.cwd = deep
        self.app = h.App(self.host, cwd=deep)
        self.addCleanup(self.app.kill)
        long_ascii = b"n" * 246 + b".txt"
        self.accept_batch(stream([(long_ascii, b"long"), (h.gbk("短.txt"), b"short")]))
        self.assertEqual(self.received(), {long_ascii: b"long", "短.txt".encode(): b"short"})

    def test_name_the_file_system_would_cut_is_one_it_cannot_store(self):
        # 90 Chinese characters: 180 UTF-16 units, which Windows stores as
        # they are; Wine keeps names in UTF-8, where they take 270 bytes of
        # the 255 its file systems allow, and would cut them silently.
        name = "文" * 90 + ".txt"
        expected = incomplete(2, 1, unstorable(2, name, "名称超过本机文件系统允许的长度"), kept=False)
        self.accept_batch(stream([(b"first.txt", b"1"), (h.gbk(name), b"never cut")]), expected=expected,
                          reply=(STOPPED, NAME_UNSTORABLE, 1, 1))
        self.assertEqual(self.received(), {b"first.txt": b"1"})

    def test_unstorable_name_stops_the_batch_after_the_files_before_it_with_its_cause(self):
        cases = [(b"..", "..", NO_NAME), (b".", ".", NO_NAME), (b"dir/", "dir/", NO_NAME), (b"CON", "CON", DEVICE),
                 (b"nul.txt", "nul.txt", DEVICE), (b"COM1 .log", "COM1 .log", DEVICE),
                 (b"s.txt:stream", "s.txt:stream", FORBIDDEN), (b"trail.", "trail.", TRAILING),
                 (b"a?b", "a?b", FORBIDDEN), (b"..\\AUX", "AUX", DEVICE), (b"x" * 256, "x" * 256, "名称超过本机文件系统允许的长度")]
        for name, shown, why in cases:
            with self.subTest(name=name):
                files = [(b"before.txt", name), (name, b"must not be written"), (b"after.txt", b"never")]
                self.accept_batch(stream(files), expected=incomplete(3, 1, unstorable(2, shown, why), kept=False),
                                  reply=(STOPPED, NAME_UNSTORABLE, 1, 1))
                self.assertEqual(self.received(), {b"before.txt": name})
                self.assert_nothing_outside_received()
        # Bytes that are no text in the header's encoding.
        files = [(b"before.txt", b"b"), (b"\xff\xfe.txt", b"must not be written")]
        self.accept_batch(stream(files), expected=incomplete(
            2, 1, "第 2 个文件的名称不是有效的文字编码，无法在本机保存。", kept=False), reply=(STOPPED, NAME_UNSTORABLE, 1, 1))

    def test_repeated_names_in_one_batch_are_all_kept_under_numbered_names(self):
        report = "报告"
        self.put_received({(report + ".txt").encode(): b"from an earlier batch",
                           (report + " (2).txt").encode(): b"not offered, never replaced"})
        files = [(h.gbk(report + ".txt"), b"one"), (h.gbk("a\\" + report + ".txt"), b"two"),
                 (h.gbk(report + ".TXT"), b"three")]
        renumbered = "其中 2 个文件与本批中前面的文件同名，已在名称后加编号（如 (2)）另存。"
        self.accept_batch(stream(files), expected=("提示", "文件传输完成！\r\n" + renumbered))
        self.assertEqual(self.received(), {
            (report + ".txt").encode(): b"one",  # an earlier batch's file is replaced: its name was shown
            (report + " (2).txt").encode(): b"not offered, never replaced",
            (report + " (3).txt").encode(): b"two",
            (report + " (4).TXT").encode(): b"three",  # names differing in case only are one name
        })

    # --- batches that stop early

    def test_sender_stopping_in_the_first_file_leaves_the_older_files_untouched(self):
        # As a user met it: a.txt and b.txt from earlier batches; the sender
        # offers new ones and its stream ends 300,000 bytes into a.txt.
        older = {b"a.txt": b"A" * 5000, b"b.txt": b"B" * 5000}
        self.put_received(older)
        p = self.peer(header([(b"a.txt", 1000000), (b"b.txt", 5000)]))
        self.answer(self.request(), ID_YES)
        p.send(b"x" * 300000)
        # Meanwhile the data goes into a temporary of its own.
        partial = wait_until(lambda: [n for n in self.received() if n not in older], 10)
        self.assertEqual(len(partial), 1)
        self.assertTrue(partial[0].decode().startswith("~接收中 "), partial)
        self.assertEqual(self.received()[b"a.txt"], older[b"a.txt"])
        # The batch's own window shows how far it got; the main window's
        # display (an outgoing batch's) does not move.
        incoming = int(self.host.driver("wait-window", "FileTransferIncomingBatch", 10000)[1])
        wait_until(lambda: self.host.driver_json("progress", incoming, ID_INCOMING_PROGRESS)["pos"] ==
                   300000 * 1000 // 1005000, 10)
        file_label = next(c for c in self.host.driver_json("controls", incoming) if c["id"] == ID_INCOMING_FILE)
        self.assertEqual(h.text_of(file_label["text"]), "第 1 / 2 个文件：a.txt")
        self.assertEqual(self.app.driver_json("progress", self.app.hwnd, h.ID_PROGRESS)["pos"], 0)
        print("\nthe incoming batch's window: %s" % self.screenshot("incoming_window.png"))
        p.sock.shutdown(socket.SHUT_WR)

        box = self.app.msgbox(15000)
        self.assertEqual((box["title_text"], box["body_text"]), stopped("sender", 2, 0, "a.txt"))
        self.assertEqual(p.reply(), (STOPPED, STREAM_ENDED, 0, 0))
        self.assertEqual(self.host.driver("wait-gone", incoming, 5000)[0], 0, "the batch's window stays")
        self.app.close_msgbox(box)
        self.assertEqual(self.received(), older)
        self.assert_nothing_outside_received()

    def test_reset_after_the_first_file_keeps_it_and_leaves_the_second_untouched(self):
        self.put_received({b"a.txt": b"old a", b"b.txt": b"old b"})
        p = self.peer(header([(b"a.txt", 5), (b"b.txt", 100000)]) + b"new a" + b"y" * 5000)
        self.answer(self.request(), ID_YES)
        wait_until(lambda: self.received()[b"a.txt"] == b"new a", 10)
        p.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        p.close()
        self.expect_completion_box(expected=incomplete(2, 1, broken_at(2, "b.txt")))
        self.assertEqual(self.received(), {b"a.txt": b"new a", b"b.txt": b"old b"})

    def test_closing_or_killing_the_program_during_a_batch_leaves_no_temporary(self):
        self.put_received({b"a.txt": b"old"})

        def only_the_older_file():
            # Empty folders are not counted here.
            return {n: c for n, c in self.received().items() if c != {}} == {b"a.txt": b"old"}
        # A large temporary is gone as soon as the program is; a small one
        # when the program starts again.
        for how, size in (("close", 1 << 20), ("kill", 1 << 20), ("close", 200000), ("kill", 200000)):
            with self.subTest(how=how, size=size):
                p = self.peer(header([(b"a.txt", size)]))
                self.answer(self.request(), ID_YES)
                p.send(b"z" * 100000)
                wait_until(lambda: len(self.received()) == 2, 10)
                if how == "close":
                    self.assertEqual(self.close_during_batch(), 0)
                else:
                    self.app.kill()
                self.assertTrue(p.closed_by_receiver())
                if size >= 1 << 20:
                    self.assertTrue(wait_until(only_the_older_file, 10), self.received())
                self.app = h.App(self.host, cwd=self.cwd)
                self.addCleanup(self.app.kill)
                self.assertTrue(wait_until(lambda: self.received() == {b"a.txt": b"old"}, 10), self.received())
        self.accept_batch(header([(b"b.txt", 2)]) + b"bb", [b"b.txt"])
        self.assertEqual(self.received(), {b"a.txt": b"old", b"b.txt": b"bb"})

    def test_full_disk_stops_the_batch_and_the_older_file_survives(self):
        # The program in a working folder on a file system of 256 KiB.
        self.assertEqual(self.app.close(), 0)
        small = os.path.join(self.outer, "small")
        os.mkdir(small)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", small], check=True)
        self.addCleanup(subprocess.run, ["umount", "-l", small])
        self.cwd = small
        self.put_received({b"huge.bin": b"the older huge.bin"})
        self.app = h.App(self.host, cwd=small)
        self.addCleanup(self.app.kill)

        files = [(b"fits.txt", b"small"), (b"huge.bin", b"\xAB" * (1 << 20)), (b"after.txt", b"never")]
        p = self.peer()
        p.send(header([(n, len(d)) for n, d in files]))
        request = self.request()
        self.answer(request, ID_YES)
        try:
            p.send(b"".join(d for _, d in files))
        except OSError:
            pass  # the receiver gave up on the batch
        self.expect_completion_box(expected=incomplete(3, 1, "第 2 个文件（huge.bin）无法写入（磁盘已满或没有写入权限）。"))
        self.assertEqual(p.reply(), (STOPPED, WRITE_FAILED, 1, 1))
        self.assertEqual(self.received(), {b"fits.txt": b"small", b"huge.bin": b"the older huge.bin"})

    def test_received_turning_read_only_stops_the_batch_and_the_sender_reads_why(self):
        # Received takes no new name after two of three files have arrived
        # (immutable: even root cannot add to it, as a read-only folder).
        received = os.path.join(self.cwd, "Received")
        os.mkdir(received)
        self.addCleanup(subprocess.run, ["chattr", "-i", received])
        files = [(b"one.txt", b"first"), (b"two.txt", b"second"), (b"three.bin", b"\x03" * 300000)]
        p = self.peer(header([(n, len(d)) for n, d in files]))
        self.answer(self.request(), ID_YES)
        p.send(files[0][1] + files[1][1])
        wait_until(lambda: {b"one.txt", b"two.txt"} <= set(self.received()), 10)
        subprocess.run(["chattr", "+i", received], check=True)
        p.send(files[2][1])
        self.expect_completion_box(expected=incomplete(3, 2, "第 3 个文件（three.bin）无法写入（磁盘已满或没有写入权限）。"))
        self.assertEqual(p.reply(), (STOPPED, WRITE_FAILED, 2, 2))
        self.assertEqual(p.how_closed(), "closed")
        # The two files stay; of the third nothing is left but the batch's
        # empty folder, which the read-only folder keeps until the next batch.
        self.assertEqual({n: c for n, c in self.received().items() if c != {}}, {b"one.txt": b"first", b"two.txt": b"second"})

    # --- one batch at a time

    def test_second_sender_is_served_after_the_first_batch(self):
        first = self.peer(EXAMPLE_ONE)
        request = self.request()
        second = self.peer(stream([(b"second.txt", b"2nd")]))
        time.sleep(1.5)
        windows = self.host.driver_json("windows", "Static")
        self.assertEqual(len([w for w in windows if w["owner"] == self.app.hwnd]), 1, "one request at a time")

        self.answer(request, ID_YES)
        self.expect_completion_box(wait_gone=False)
        self.assertTrue(first.closed_by_receiver())
        self.assertEqual(self.received(), {b"a.txt": b"hello"})

        request = self.request()
        self.assertEqual(self.offered_names(request), [b"second.txt"])
        self.answer(request, ID_YES)
        self.expect_completion_box()
        self.assertTrue(second.closed_by_receiver())
        self.assertEqual(self.received(), {b"a.txt": b"hello", b"second.txt": b"2nd"})

    def test_silent_sender_is_cut_off_and_the_next_batch_served(self):
        # Silent inside the header: dropped without a request.
        stalled = self.peer(EXAMPLE_ONE[:6])
        self.assertTrue(stalled.closed_by_receiver(RECEIVE_TIMEOUT_S + 30), "header stall not cut off")
        self.assertIsNone(self.request(300))

        # Silent inside the data: the batch stops there, and neither that
        # file nor a later one is touched.
        self.put_received({b"slow.bin": b"older"})
        stalled = self.peer(header([(b"slow.bin", 100), (b"later.txt", 5)]) + b"0123456789")
        self.answer(self.request(), ID_YES)
        self.assertEqual(stalled.reply(RECEIVE_TIMEOUT_S + 30), (STOPPED, SILENT, 0, 0), "data stall not cut off")
        self.expect_completion_box(
            expected=incomplete(2, 0, "接收第 1 个文件（slow.bin）时，发送方超过 %d 秒没有发来数据。" % RECEIVE_TIMEOUT_S))
        self.assertEqual(self.received(), {b"slow.bin": b"older"})

        self.accept_batch(EXAMPLE_TWO, [b"a", b"b"])
        self.assertEqual(self.received()[b"a"], b"hi")


if __name__ == "__main__":
    h.enter_own_network(__file__)
    unittest.main()
