"""Clients that go silent or stop taking data hold one connection each and
nothing more: the page and the files stay at everyone else's disposal, and
the server lets go of such clients in the end."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import ftharness as h
import testnet

HERE = os.path.dirname(os.path.abspath(__file__))
PROBE = os.path.join(HERE, "http_probe.py")
BIG_SIZE = 1 << 30      # sparse: the slow clients never get near its end
STALL_SECONDS = 80      # longer than the server waits for a client to take data

PAGE = (b"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body><h2>" + h.gbk("文件列表") +
        b'</h2><ul><li><a href="/big.bin">big.bin</a></li></ul></body></html>')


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
        # A download that stops taking data runs beside the rest of the test.
        stalled = self.start_probe("stall", self.server.address, b"big.bin".hex(), str(STALL_SECONDS))
        busy = self.result(self.start_probe("busy", self.server.address, b"big.bin".hex()))

        self.assertEqual(bytes.fromhex(busy["page"]["hex"]), PAGE)
        # The page came while the silent client and the slow download still held their connections.
        self.assertTrue(busy["silent_open_meanwhile"])
        self.assertTrue(busy["slow_running_meanwhile"])
        self.assertGreater(busy["slow_bytes_meanwhile"], 0)
        # The silent client was let go without an answer.
        self.assertEqual((busy["silent_end"], busy["silent_answer_length"]), ("closed", 0))

        stall = self.result(stalled)
        self.assertIn(stall["end"], ("closed", "reset"))
        self.assertLess(stall["length"], BIG_SIZE)
        # And the server still answers.
        page = self.result(self.start_probe("raw", self.server.address, b"GET / HTTP/1.0\r\n\r\n".hex()))
        self.assertEqual(bytes.fromhex(page["hex"]), PAGE)


if __name__ == "__main__":
    unittest.main(verbosity=2)
