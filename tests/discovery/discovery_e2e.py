"""What the discovery end-to-end tests share: plain UDP peers on test hosts
(udp_peer.py), reading the program's target box and address label, typing
into it, and sending a file to a device."""
import json
import os
import subprocess
import sys
import time

import ftharness as h
import testnet

UDP_PEER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "udp_peer.py")
BEACON_INTERVAL = 5.0
# Long enough for a beacon (one every five seconds) to have been sent and
# handled, with room for a slow machine; a bound for failing, not a figure.
HEAR_TIMEOUT = 20.0
# A device leaves the lists 30 s after its last beacon; room for a slow machine.
GONE_TIMEOUT = 35.0

HTTP_LABEL_INDEX = 7  # among the main window's controls
HTTP_LABEL_PREFIX = "HTTP 下载地址: http://"
HTTP_LABEL_SUFFIX = ":8080/"


def beacon(address, port=8888):
    return b"FTRANS:%s:%d" % (address.encode(), port)


class Peer:
    """udp_peer.py running on a test host; started once it is bound."""

    def __init__(self, host, *args):
        self.proc = host.raw([sys.executable, UDP_PEER] + [str(a) for a in args],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        first = self.proc.stdout.readline().decode().strip()
        if first != "ready":
            self.proc.wait(timeout=10)
            raise AssertionError("udp_peer %s did not start: %r %s" % (args, first, self.proc.stderr.read()))

    def datagrams(self, timeout=120):
        """Everything a listening peer reported, once it has ended."""
        out, err = self.proc.communicate(timeout=timeout)
        if self.proc.returncode != 0:
            raise AssertionError("udp_peer failed: %s" % err.decode())
        found = []
        for line in out.decode().splitlines():
            item = json.loads(line)
            item["data"] = bytes.fromhex(item["data"])
            item["src"] = tuple(item["src"])
            found.append(item)
        return found

    def wait(self, timeout=120):
        self.proc.communicate(timeout=timeout)
        return self.proc.returncode

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.communicate(timeout=10)


def send_datagrams(host, target, payloads, gap=0.0):
    """Sends each payload (bytes) from `host` to `target`:9999 and waits until all are out."""
    peer = Peer(host, "send", target, gap, *[p.hex() for p in payloads])
    assert peer.wait() == 0


def target_box(app):
    """The entries of the target box, in order, and the selected index."""
    items = app.list_items(h.ID_COMBO)
    return [h.text_of(i["text"]) for i in items["items"]], items["current"]


def target_field(app):
    """The target box as combo-info reads it: its field's text (decoded),
    the entry chosen, whether its drop-down is open and, for the list, its
    rectangle, style, rows shown and first row shown."""
    info = app.driver_json("combo-info", app.hwnd, h.ID_COMBO)
    info["field_text"] = h.unhex(info["text_utf8"]).decode("utf-8")
    return info


def type_target(app, text):
    """Types `text` into the target box's field (what it held goes), as
    character messages from the driver: any character, Chinese included."""
    code, out = app.driver("type-text", app.hwnd, h.ID_COMBO, text.encode("utf-8").hex())
    assert code == 0, (out, app.host.last_driver_run())


def desktop_window(host):
    """The X window of the Wine desktop of a host (its explorer runs there)."""
    for pid in testnet.namespace_pids(host.netns):
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                if b"explorer.exe" not in f.read():
                    continue
        except OSError:
            continue
        for window in host.xdotool("search", "--pid", pid).split():
            if host.xdotool("getwindowname", window).strip().endswith("Wine desktop"):
                return window
    return None


def click(host, x, y):
    """A real left click at desktop coordinates of a host with a display of
    its own (testnet add_host(own_display=True)), its desktop focused."""
    window = desktop_window(host)
    assert window is not None, "no Wine desktop window on %s" % host.name
    host.xdotool("windowfocus", "--sync", window)
    host.xdotool("mousemove", "--window", window, x, y)
    host.xdotool("click", 1)
    time.sleep(0.3)


def click_target_field(app):
    x, y, width, height = target_field(app)["field"]
    click(app.host, x + width // 2, y + height // 2)


def type_target_with_keys(app, text):
    """Types `text` into the target box with real key presses, after a click
    into its field and Ctrl+A (what it held goes), as a user does."""
    click_target_field(app)
    app.host.xdotool("key", "--delay", 50, "ctrl+a")
    app.host.xdotool("type", "--delay", 50, text)


def wait_for_box(app, predicate, timeout=HEAR_TIMEOUT):
    """Polls the target box until predicate(entries, current) holds; returns
    the last reading either way."""
    deadline = time.monotonic() + timeout
    while True:
        entries, current = target_box(app)
        if predicate(entries, current) or time.monotonic() > deadline:
            return entries, current
        time.sleep(0.2)


def responds(app):
    """Whether the window thread answers a sent message (WM_GETTEXTLENGTH)
    within the driver's 10 s. What the driver said goes to stderr when not."""
    code, out = app.driver("send", app.hwnd, 0x0E, 0, 0)
    if code != 0:
        print("window did not answer: driver exit %r, %r (%s)" % (code, out, app.host.last_driver_run()),
              file=sys.stderr)
    return code == 0


def choose_target(app, address):
    """Chooses the entry `address` in the target box (as a click on it in
    the open list does)."""
    entries, _ = target_box(app)
    code, out = app.driver("combo-select", app.hwnd, h.ID_COMBO, entries.index(address))
    assert code == 0, out


def request_window(host, sender_address, timeout_ms=20000):
    """The request window that the copy on `host` shows for a batch from
    `sender_address`, or None."""
    title = "来自 " + sender_address + " 的文件传输请求"
    code, out = host.driver("wait-window", "Static", timeout_ms, h.hexgbk(title))
    return int(out) if code == 0 else None


def send_one_file(sender, folder, name, target_address):
    """Lists a new file on `sender`, selects only it, chooses the target entry
    and presses Send."""
    with open(os.path.join(folder, name), "wb") as f:
        f.write(name.encode() * 100)
    code, out = sender.add_files(folder, [name])
    assert code == 0, out
    code, out = sender.driver("list-select", sender.hwnd, h.ID_LIST, len(sender.list_texts()) - 1)
    assert code == 0, out
    choose_target(sender, target_address)
    sender.command(h.ID_SEND)


def accept_and_finish(sender, receiver, dialog, timeout_ms=60000):
    """Accepts the request on the receiver and closes the box each side
    shows at the end; False if one does not come."""
    code, out = receiver.driver("command", dialog, 1)  # Yes
    assert code == 0, out
    for app in (receiver, sender):
        box = app.msgbox(timeout_ms)
        if box is None:
            return False
        app.close_msgbox(box)
    return True


def received(app, name):
    """The bytes of a received file, or None."""
    try:
        with open(os.path.join(app.cwd, "Received", name), "rb") as f:
            return f.read()
    except OSError:
        return None


def http_label(app):
    """The address in the window's HTTP address label."""
    text = h.text_of(app.controls()[HTTP_LABEL_INDEX]["text"])
    return text[len(HTTP_LABEL_PREFIX):-len(HTTP_LABEL_SUFFIX)] if text.startswith(HTTP_LABEL_PREFIX) else text


def press_keys(host, *keys):
    """Real key presses on a host with a display of its own, going to the
    window that has the focus (as after click())."""
    host.xdotool("key", "--delay", 50, *keys)
    time.sleep(0.3)


CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def app_pid(host):
    """The Linux process of FileTransfer.exe on a host."""
    for pid in testnet.namespace_pids(host.netns):
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                if b"FileTransfer.exe" in f.read():
                    return pid
        except OSError:
            pass
    raise RuntimeError("FileTransfer.exe not found on %s" % host.name)


def process_ticks(pid):
    """user + system clock ticks of a process (all its threads)."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def host_ticks(host):
    """user + system ticks of every process on a host (the wineserver included)."""
    total = 0
    for pid in testnet.namespace_pids(host.netns):
        try:
            total += process_ticks(pid)
        except OSError:
            pass
    return total


def wait_until(probe, timeout, step=0.25):
    """Polls probe() until it gives a true value or the time is up; returns
    the last value and the seconds it took."""
    started = time.monotonic()
    while True:
        value = probe()
        if value or time.monotonic() - started > timeout:
            return value, time.monotonic() - started
        time.sleep(step)
