"""Clients that go silent or take the data of a download slowly hold one
connection each and nothing more: the page and new downloads stay at
everyone else's disposal, the program's threads stay as they were, and the
server lets go of such clients in the end."""
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import ftharness as h
import testnet

HERE = os.path.dirname(os.path.abspath(__file__))
PROBE = os.path.join(HERE, "http_probe.py")
BIG_SIZE = 1 << 30      # sparse: the slow clients never get near its end
STALL_SECONDS = 80      # longer than the server lets a download crawl
CRAWL_RATE = 1024       # bytes a second: too slow to keep a download
HELD_SILENT = 100
HELD_SLOW = 100
SAMPLES = 5
HOLD_TIMEOUT = 180

PAGE_ITEM = b'<ul><li><a href="/big.bin">big.bin</a> (1.0 GB)</li></ul></body></html>'


def process_figures(host):
    """Threads and resident memory (KiB) of the program's process on `host`."""
    for pid in testnet.namespace_pids(host.netns):
        try:
            with open("/proc/%d/comm" % pid) as f:
                if not f.read().startswith("FileTransfer"):
                    continue
            with open("/proc/%d/status" % pid) as f:
                status = dict(line.split(":", 1) for line in f if ":" in line)
        except OSError:
            continue
        return {"threads": int(status["Threads"]), "rss_kib": int(status["VmRSS"].split()[0])}
    raise AssertionError("no FileTransfer process on %s" % host.name)


class SlowClientsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="fths", dir="/tmp")
        with open(os.path.join(cls.folder, "big.bin"), "wb") as f:
            f.truncate(BIG_SIZE)
        cls.net = testnet.TestNet(2, tag="https")
        try:
            cls.server, cls.client = cls.net.hosts
            cls.app = cls.server.start_app()
            code, out = cls.app.add_files(cls.folder, ["big.bin"])
            assert code == 0, out
        except BaseException:
            cls.net.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.net.close()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def start_probe(self, *args, **popen_kwargs):
        return self.client.raw([sys.executable, PROBE] + list(args), stdout=subprocess.PIPE, **popen_kwargs)

    def result(self, proc, timeout=300):
        out, _ = proc.communicate(timeout=timeout)
        self.assertEqual(proc.returncode, 0)
        return json.loads(out.splitlines()[-1])

    def read_line(self, proc, timeout):
        deadline = time.time() + timeout
        line = b""
        while not line.endswith(b"\n"):
            ready, _, _ = select.select([proc.stdout], [], [], max(0.0, deadline - time.time()))
            if not ready:
                raise AssertionError("the probe said nothing for %d s" % timeout)
            data = os.read(proc.stdout.fileno(), 1)
            if not data:
                raise AssertionError("the probe ended early")
            line += data
        return json.loads(line)

    def test_silent_and_slow_clients_leave_the_page_to_others(self):
        # Downloads that stop taking data, or crawl, run beside the rest of the test.
        stalled = self.start_probe("stall", self.server.address, b"big.bin".hex(), str(STALL_SECONDS))
        crawling = self.start_probe("stall", self.server.address, b"big.bin".hex(), str(STALL_SECONDS),
                                    str(CRAWL_RATE))
        busy = self.result(self.start_probe("busy", self.server.address, b"big.bin".hex()))

        self.assertTrue(bytes.fromhex(busy["page"]["hex"]).endswith(PAGE_ITEM))
        # The page came while the silent client and the slow download still held their connections.
        self.assertTrue(busy["silent_open_meanwhile"])
        self.assertTrue(busy["slow_running_meanwhile"])
        self.assertGreater(busy["slow_bytes_meanwhile"], 0)
        # The silent client was let go without an answer.
        self.assertEqual((busy["silent_end"], busy["silent_answer_length"]), ("closed", 0))

        for proc in (stalled, crawling):
            stall = self.result(proc)
            self.assertIn(stall["end"], ("closed", "reset"))
            self.assertLess(stall["length"], BIG_SIZE)
        # And the server still answers.
        page = self.result(self.start_probe("raw", self.server.address, b"GET / HTTP/1.0\r\n\r\n".hex()))
        self.assertTrue(bytes.fromhex(page["hex"]).endswith(PAGE_ITEM))

    def test_hundred_silent_and_hundred_slow_readers_take_no_thread(self):
        before = process_figures(self.server)
        hold = self.start_probe("hold", self.server.address, b"big.bin".hex(), str(HELD_SILENT), str(HELD_SLOW),
                                str(SAMPLES), stdin=subprocess.PIPE)
        try:
            held = self.read_line(hold, HOLD_TIMEOUT)
            self.assertEqual(held["slow_started"], HELD_SLOW)
            during = process_figures(self.server)
            hold.stdin.write(b"go\n")
            hold.stdin.flush()
            result = self.result(hold, HOLD_TIMEOUT)
        finally:
            if hold.poll() is None:
                hold.kill()
        print("held %d silent and %d slow connections: page %s s, new download's first data %s s; "
              "threads %d -> %d, resident memory %d -> %d KiB" % (
                  HELD_SILENT, HELD_SLOW, result["page_seconds"], result["download_seconds"],
                  before["threads"], during["threads"], before["rss_kib"], during["rss_kib"]))
        self.assertTrue(result["page_ok"])
        self.assertEqual(result["download_status"], ["HTTP/1.1 200 OK"])
        # Every held client was still connected when the others had been served.
        self.assertEqual((result["silent_open"], result["slow_open"]), (HELD_SILENT, HELD_SLOW))
        self.assertEqual(during["threads"], before["threads"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
