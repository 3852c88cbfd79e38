"""Closing a copy in the middle of everything: a batch between two real
copies under way (over a link held to a modest rate, so that it lasts) and
50 browsers downloading from the closing copy's page. After the close
prompt's Yes the program ends by itself (every worker told to stop and
joined: a thread left behind would keep the process alive), the other copy
says that the batch stopped, the closed copy holds no connection nor
port any more, and neither side leaves a temporary in Received. Done for the sending and the receiving copy in turn; the time
from Yes to the process's end is printed."""
import os
import shutil
import subprocess
import tempfile
import time
import unittest

import ftharness as h
from testnet import TestNet
from send_support import (CLOSE_PROMPT, COMPLETE, IDYES, NOTICE, add_target, box_texts, request_window, select,
                          wait_for)

GIB = 1 << 30
DOWNLOADS = 50
# Slow enough that a 1 GiB batch and every download are still going when
# the copy is closed, some seconds later.
LINK_RATE = "200mbit"
DOWNLOAD_RATE = "100k"
# A hang, not a time limit: the printed figure is the measurement.
EXIT_BOUND_S = 30
TEMPORARY_PREFIX = "~接收中"


class ExitUnderLoadTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.net = TestNet(3, tag="exitload")
        cls.sender_host, cls.receiver_host, cls.browser_host = cls.net.hosts
        cls.sender_host.hold_rate(LINK_RATE)
        cls.files = tempfile.mkdtemp(prefix="ft-exitload-")
        # Sparse: nothing is written, and it reads as zeros.
        with open(os.path.join(cls.files, "big.bin"), "wb") as f:
            f.truncate(GIB)

    @classmethod
    def tearDownClass(cls):
        cls.net.close()
        shutil.rmtree(cls.files, True)

    def start_copies(self):
        """Both copies listing big.bin, the batch accepted and under way."""
        sender = self.sender_host.start_app()
        self.addCleanup(sender.kill)
        receiver = self.receiver_host.start_app()
        self.addCleanup(receiver.kill)
        for app in (sender, receiver):
            code, out = app.add_files(self.files, ["big.bin"])
            self.assertEqual(code, 0, out)
        add_target(sender, self.receiver_host.address)
        select(sender, 0)
        sender.command(h.ID_SEND)
        dialog = request_window(self.receiver_host, self.sender_host.address)
        self.assertIsNotNone(dialog, "no request window")
        self.assertEqual(receiver.driver("command", dialog, 1)[0], 0)
        received = os.path.join(receiver.cwd, "Received")
        wait_for(lambda: self.temporaries(received), 20, "the batch's folder in Received")
        return sender, receiver, received

    def start_downloads(self, host):
        url = "http://%s:8080/big.bin" % host.address
        downloads = [self.browser_host.raw(["curl", "-s", "-o", "/dev/null", "--limit-rate", DOWNLOAD_RATE, url])
                     for _ in range(DOWNLOADS)]
        time.sleep(2)  # every client connected and reading
        self.assertTrue(all(d.poll() is None for d in downloads), "a download ended before the close")
        return downloads

    @staticmethod
    def temporaries(received):
        if not os.path.isdir(received):
            return []
        return [n for n in os.listdir(received) if n.startswith(TEMPORARY_PREFIX)]

    @staticmethod
    def sockets_of(host, state):
        """The host's TCP sockets in `state` on the program's ports."""
        out = subprocess.run(["ip", "netns", "exec", host.netns, "ss", "-Htn", "state", state,
                              "( sport = :8080 or sport = :8888 )"],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=20, check=True).stdout
        return [line for line in out.splitlines() if line.strip()]

    def close_and_time(self, app):
        app.driver("post", app.hwnd, h.WM_CLOSE, 0, 0)
        box = app.msgbox()
        self.assertEqual(box_texts(box), (NOTICE, CLOSE_PROMPT))
        answered = time.monotonic()
        app.close_msgbox(box, IDYES)
        self.assertEqual(app.wait_exit(EXIT_BOUND_S), 0)
        return time.monotonic() - answered

    def test_each_copy_closes_with_a_batch_and_50_downloads_under_way(self):
        for closing in ("sender", "receiver"):
            with self.subTest(closing=closing):
                sender, receiver, received = self.start_copies()
                app, other = (sender, receiver) if closing == "sender" else (receiver, sender)
                host = self.sender_host if closing == "sender" else self.receiver_host
                downloads = self.start_downloads(host)
                seconds = self.close_and_time(app)
                print("\nthe %s ended %.2f s after Yes, with a batch and %d downloads under way"
                      % (closing, seconds, DOWNLOADS))
                # The downloads' connections were closed by the program
                # (what the clients still hold in their buffers they read at
                # their own pace) and its ports are free.
                self.assertEqual(self.sockets_of(host, "established"), [])
                self.assertEqual(self.sockets_of(host, "listening"), [])
                for d in downloads:
                    d.kill()
                box = other.msgbox()
                self.assertIsNotNone(box, "the other copy said nothing")
                print("the other copy says: %r" % (box_texts(box),))
                self.assertNotEqual(box_texts(box)[1], COMPLETE)
                other.close_msgbox(box)
                other.kill()  # the next round's copy takes its ports
                self.assertEqual(self.temporaries(received), [])
                self.assertFalse(os.path.exists(os.path.join(received, "big.bin")))


if __name__ == "__main__":
    unittest.main()
