"""Pieces that the sending-side tests and the transfer benchmarks share: the
stream a batch must produce, a bare TCP peer on a test host, and small
steps that drive the sending copy."""
import hashlib
import os
import struct
import subprocess
import sys
import time

import ftharness as h

HERE = os.path.dirname(os.path.abspath(__file__))
RAW_LISTENER = os.path.join(HERE, "raw_listener.py")

COMPLETE = "文件传输完成！"
NOTICE = "提示"
ERROR = "错误"
CHOOSE_TARGET = "请选择目标设备"
CHOOSE_FILES = "请选择要发送的文件"
CONNECT_FAILED = "连接目标失败，请确认目标设备在线"
REFUSED = "文件未送达：接收方拒绝了这批文件。"
EMPTY_UNCONFIRMED = "文件可能已送达，但无法确认：接收方关闭了连接，没有说明是否收下（这批只有空文件，对方可能是旧版本）。"
PROBABLY_REFUSED = "文件未送达：接收方在收下数据之前断开了连接，可能是拒绝了这批文件（对方未说明原因）。"
CANCEL = "取消"
SEND = "发送"
WAITING_ANSWER = "等待对方确认…"
WAITING_REPLY = "等待对方确认收到…"
CLOSE_PROMPT = "正在传输文件。现在退出会停止传输，确定要退出吗？"
IDYES, IDNO = 6, 7


def stopped_at(index, name, why):
    """The sender's box text for a batch that stopped at file `index`
    (1-based) named `name`, with the text after the name."""
    return "本批文件停在第 %d 个文件“%s”%s" % (index, name, why)


USER_STOPPED = "：你取消了发送。"
BROKEN_AFTER_ALL = "文件可能未送达：数据已全部发出，但连接在接收方确认收到之前中断。"
FILE_CHANGED = "：该文件在发送过程中被修改，发送已停止，接收方不会保存它。"
RECEIVER_STOPPED = "：接收方停止了接收。\r\n原因："


def header(files):
    """The transfer header for [(name bytes, size)]: count and name length
    big-endian, size little-endian."""
    out = struct.pack(">I", len(files))
    for name, size in files:
        out += struct.pack(">I", len(name)) + name + struct.pack("<Q", size)
    return out


def stream(files):
    """The whole stream for [(name bytes, data bytes)]."""
    return header([(name, len(data)) for name, data in files]) + b"".join(data for _, data in files)


def write_file(folder, name, data):
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


def write_big_file(path, size, seed=b""):
    """A file of `size` bytes that is quick to make and whose every MiB
    differs (so a chunk sent twice or out of place shows); returns its
    SHA-256."""
    digest = hashlib.sha256()
    block = os.urandom(1 << 20)
    with open(path, "wb") as f:
        written = 0
        n = 0
        while written < size:
            piece = (struct.pack("<Q", n) + seed + block)[: min(1 << 20, size - written)]
            f.write(piece)
            digest.update(piece)
            written += len(piece)
            n += 1
    return digest.hexdigest()


def sha256_file(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(1 << 20), b""):
            digest.update(chunk)
    return digest.hexdigest()


class RawPeer:
    """A bare TCP listener on a test host's transfer port that records the
    stream it is sent (see raw_listener.py)."""

    def __init__(self, host, folder, hold=False, refuse=None, reset=None, never_close=False, reset_at_end=False,
                 port=8888, reply_after=None, stop_at=None, count_only=False):
        self.out = os.path.join(folder, "stream-%d" % time.monotonic_ns())
        self.hold_flag = self.out + ".go"
        args = [sys.executable, RAW_LISTENER, host.address, port, self.out]
        if hold:
            args += ["--hold", self.hold_flag]
        if refuse is not None:
            args += ["--refuse", refuse]
        if reset is not None:
            args += ["--reset", reset]
        if never_close:
            args += ["--never-close"]
        if reset_at_end:
            args += ["--reset-at-end"]
        if reply_after is not None:
            args += ["--reply-after", reply_after]
        if stop_at is not None:
            args += ["--stop-at", stop_at[0], stop_at[1]]
        if count_only:
            args += ["--count-only"]
        self.proc = host.raw(args)
        wait_for(lambda: os.path.exists(self.out + ".ready"), 20, "the raw listener to listen")

    def connected(self):
        return os.path.exists(self.out + ".conn")

    def release(self):
        open(self.hold_flag, "w").close()

    def received(self, timeout=60):
        """The bytes of the connection, once the sender has closed it (or,
        for a listener that never closes, once the sender's stream ended)."""
        wait_for(lambda: os.path.exists(self.out) or self.proc.poll() is not None, timeout, "the stream to end")
        return self.read()

    def read(self):
        if not os.path.exists(self.out):
            return None
        with open(self.out, "rb") as f:
            return f.read()

    def end_time(self):
        """When the sender's end of the stream (or a reset) reached the
        peer, on the monotonic clock; None before."""
        try:
            with open(self.out + ".end") as f:
                return float(f.read())
        except (OSError, ValueError):
            return None

    def data_count(self):
        """--count-only: the data bytes that arrived after the header."""
        with open(self.out + ".count") as f:
            return int(f.read())

    def saw_connection(self):
        return self.connected() or os.path.exists(self.out)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(timeout=10)


def raw_send(host, address, data, port=8888):
    """A bare peer on `host` that sends `data` to a copy's transfer port as
    one batch stream and closes; returns its process."""
    code = ("import socket, sys; s = socket.create_connection((sys.argv[1], int(sys.argv[2])), 20); "
            "s.sendall(bytes.fromhex(sys.argv[3])); s.close()")
    return host.raw([sys.executable, "-c", code, address, port, data.hex()])


def request_window(host, sender_address, timeout_ms=20000):
    """The request window that a copy on `host` shows for a batch from
    `sender_address`, or None."""
    title = "来自 " + sender_address + " 的文件传输请求"
    code, out = host.driver("wait-window", "Static", timeout_ms, h.hexgbk(title))
    return int(out) if code == 0 else None


wait_for = h.wait_for


def add_target(app, address):
    """Puts `address` into the target box and selects it, as a beacon would."""
    code, out = app.driver("combo-add", app.hwnd, h.ID_COMBO, h.hexgbk(address))
    assert code == 0, (out, app.host.last_driver_run())


def select(app, *indices):
    code, out = app.driver("list-select", app.hwnd, h.ID_LIST, *indices)
    assert code == 0, (out, app.host.last_driver_run())


def send_enabled(app):
    return next(c for c in app.controls() if c["id"] == h.ID_SEND)["enabled"]


def send_button_text(app):
    return h.text_of(next(c for c in app.controls() if c["id"] == h.ID_SEND)["text"])


def outgoing_labels(app):
    """The outgoing display's two labels: (speed or what it waits for, bytes of total)."""
    statics = [c for c in app.controls() if c["class"] == "Static"]
    speed = next(c for c in statics if c["rect"][:2] == [10, 250])
    figures = next(c for c in statics if c["rect"][:2] == [160, 250])
    return h.text_of(speed["text"]), h.text_of(figures["text"])


def screenshot(host, name):
    """Saves the host's display as NAME.png in the folder FT_SCREENSHOTS
    names, when it names one (to look at what a test saw; run such a test
    alone, as the hosts of all tests share one display). One picture at once:
    ftharness.screenshot waits for a display that stands still, and a batch
    under way keeps it moving."""
    folder = os.environ.get("FT_SCREENSHOTS")
    if folder:
        os.makedirs(folder, exist_ok=True)
        subprocess.run(["import", "-window", "root", os.path.join(folder, name + ".png")],
                       env=dict(os.environ, DISPLAY=host.env["DISPLAY"]), check=False, timeout=60)


def hold_file(host, path, share, folder):
    """Another Wine program on `host` holds `path` open with share mode
    `share` (1 read, 2 write, 4 delete); returns a function that lets go."""
    flag = os.path.join(folder, "let-go-%d" % time.monotonic_ns())
    host.popen(["env", "WINEDEBUG=-all", "wine", h.DRIVER_EXE, "hold-file", h.hexgbk(host.winpath(path)), str(share),
                host.winpath(flag)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    wait_for(lambda: os.path.exists(flag + ".held"), 60, "the file to be held")
    return lambda: open(flag, "w").close()


def box_texts(box):
    return (box["title_text"], box["body_text"]) if box else None


def expect_box(test, app, title, text, timeout_ms=20000):
    """Waits for the next message box, checks it and closes it."""
    box = app.msgbox(timeout_ms)
    test.assertEqual(box_texts(box), (title, text))
    test.assertEqual(box["owner"], app.hwnd)
    app.close_msgbox(box)


def no_box(test, app, ms=1000):
    code, out = app.driver("no-msgbox", ms)
    test.assertEqual(code, 0, "unexpected message box: %s" % out)
