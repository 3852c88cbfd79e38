"""What the discovery end-to-end tests share: plain UDP peers on test hosts
(udp_peer.py) and reading the program's target box."""
import json
import os
import subprocess
import sys
import time

import ftharness as h

UDP_PEER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "udp_peer.py")
BEACON_INTERVAL = 5.0
# Long enough for a beacon (one every five seconds) to have been sent and
# handled, with room for a slow machine; a bound for failing, not a figure.
HEAR_TIMEOUT = 20.0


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
