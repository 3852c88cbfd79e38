"""Clients that go silent or take the data of a download slowly hold one
connection each and nothing more: the page and new downloads stay at
everyone else's disposal, the program's threads stay as they were, and the
server lets go of such clients in the end."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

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
CROWD = 600             # downloads at once: more than the server takes connections
SERVED = 512            # the connections it takes
RELEASED = 10
CROWD_TIMEOUT = 300

PAGE_ITEM = b'<ul><li><a href="/big.bin">big.bin</a> (1.0 GB)</li></ul></body></html>'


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

    def start_probe(self, *args):
        return self.client.raw([sys.executable, PROBE] + list(args), stdout=subprocess.PIPE)

    def result(self, proc, timeout=300):
        out, _ = proc.communicate(timeout=timeout)
        self.assertEqual(proc.returncode, 0)
        return json.loads(out)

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
        result = self.result(self.start_probe("hold", self.server.address, b"big.bin".hex(), str(HELD_SILENT),
                                              str(HELD_SLOW), str(SAMPLES), str(self.app.proc.pid)), HOLD_TIMEOUT)
        print("held %d silent and %d slow connections: page %s s, new download's first data %s s; "
              "threads %d -> %d, resident memory %d -> %d KiB" % (
                  HELD_SILENT, HELD_SLOW, result["page_seconds"], result["download_seconds"],
                  result["before"]["threads"], result["during"]["threads"], result["before"]["rss_kib"],
                  result["during"]["rss_kib"]))
        self.assertEqual(result["slow_started"], HELD_SLOW)
        self.assertTrue(result["page_ok"])
        self.assertEqual(result["download_status"], ["HTTP/1.1 200 OK"])
        # Every held client was still connected when the others had been served.
        self.assertEqual((result["silent_open"], result["slow_open"]), (HELD_SILENT, HELD_SLOW))
        self.assertEqual(result["during"]["threads"], result["before"]["threads"])

    def test_600_downloads_at_once_512_served_the_rest_wait_their_turn(self):
        result = self.result(self.start_probe("many", self.server.address, b"big.bin".hex(), str(CROWD),
                                              str(RELEASED), str(self.app.proc.pid)), CROWD_TIMEOUT)
        print("%d downloads at once: %s after %s s; program: threads %d -> %d, resident memory %d -> %d KiB, "
              "file descriptors %d -> %d; after %d hung up, the waiting ones: %s" % (
                  CROWD, result["statuses"], result["held_after_seconds"], result["before"]["threads"],
                  result["during"]["threads"], result["before"]["rss_kib"], result["during"]["rss_kib"],
                  result["before"]["fds"], result["during"]["fds"], RELEASED, result["after_release"]))
        # As many downloads as the server takes connections, each with its
        # file open; the rest wait in the backlog, and none gets an error.
        self.assertEqual(result["statuses"], {"HTTP/1.1 200 OK": SERVED, "waiting": CROWD - SERVED})
        # A place that comes free goes to one that waited.
        self.assertEqual(result["after_release"], {"HTTP/1.1 200 OK": RELEASED, "waiting": CROWD - SERVED - RELEASED})
        self.assertEqual(result["during"]["threads"], result["before"]["threads"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
