"""Send to a device that does not answer (it was listed, then left): the
window keeps answering while the connect is tried, the attempt ends with the
failure box within its bound, 取消 meanwhile ends it at once, and closing the
program during the attempt ends it cleanly."""
import json
import shutil
import tempfile
import time
import unittest

import ftharness as h
from testnet import TestNet
from send_support import (CANCEL, CONNECT_FAILED, ERROR, IDYES, NOTICE, SEND, USER_STOPPED, add_target, box_texts, no_box,
                          select, send_button_text, stopped_at, wait_for, write_file)

CONNECT_BOUND_MS = 5000    # how long Send waits for a connection
# Beyond the bound: the driver's own start, Wine, a busy machine.
BOX_SLACK_MS = 2500
# The window must answer any message this fast while the connect is tried.
ANSWER_LIMIT_MS = 200
PHANTOM_INDEX = 99         # host part of an address that no host has
PHANTOM_MAC = "02:00:00:00:00:63"


class SendConnectTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.net = TestNet(2, tag="sendconn")
        cls.sender_host, cls.peer_host = cls.net.hosts
        cls.phantom = cls.net.lan.address(PHANTOM_INDEX)
        # The sender knows where the phantom's frames go, so its connect is
        # not refused by a failed address resolution: the frames simply go
        # unanswered, as they do towards a computer that has left.
        cls.sender_host.ip("neigh", "add", cls.phantom, "lladdr", PHANTOM_MAC, "dev", "eth0", "nud", "permanent")

    @classmethod
    def tearDownClass(cls):
        cls.net.close()

    def setUp(self):
        self.files = tempfile.mkdtemp(prefix="ft-conn-")
        self.addCleanup(shutil.rmtree, self.files, True)
        self.app = self.sender_host.start_app()
        self.addCleanup(self.app.kill)
        # The phantom in the target box, chosen (as a device that was heard,
        # or typed, and has gone since).
        add_target(self.app, self.phantom)
        write_file(self.files, "a.txt", b"a")
        self.assertEqual(self.app.add_files(self.files, ["a.txt"])[0], 0)
        select(self.app, 0)

    def test_window_answers_while_connecting_and_the_failure_comes_in_bound(self):
        code, out = self.app.driver("press-and-watch", self.app.hwnd, h.ID_SEND, CONNECT_BOUND_MS + BOX_SLACK_MS + 5000)
        self.assertEqual(code, 0, "no box: %s" % out)
        watched = json.loads(out)
        print("click to box %d ms; longest answer meanwhile %.1f ms over %d answers" % (
            watched["box_ms"], watched["longest_answer_ms"], watched["answers"]))
        self.assertLess(watched["longest_answer_ms"], ANSWER_LIMIT_MS)
        self.assertLessEqual(watched["box_ms"], CONNECT_BOUND_MS + BOX_SLACK_MS)

        box = self.app.msgbox()
        self.assertEqual(box_texts(box), (ERROR, CONNECT_FAILED))
        self.assertEqual(box["owner"], self.app.hwnd)
        self.app.close_msgbox(box)
        no_box(self, self.app, 1000)
        self.assertEqual(send_button_text(self.app), SEND)

        # 取消 during the attempt ends it at once, as this user's stop.
        self.app.command(h.ID_SEND)
        wait_for(lambda: send_button_text(self.app) == CANCEL, 10, "the attempt to start")
        code, out = self.app.driver("press-and-watch", self.app.hwnd, h.ID_SEND, CONNECT_BOUND_MS)
        self.assertEqual(code, 0, "no box: %s" % out)
        print("取消 to box %d ms" % json.loads(out)["box_ms"])
        box = self.app.msgbox()
        self.assertEqual(box_texts(box), (NOTICE, stopped_at(1, "a.txt", USER_STOPPED)))
        self.app.close_msgbox(box)
        self.assertEqual(send_button_text(self.app), SEND)
        self.assertEqual(self.app.close(), 0)

    def test_closing_during_the_attempt_ends_the_program_cleanly(self):
        self.app.command(h.ID_SEND)
        wait_for(lambda: send_button_text(self.app) == CANCEL, 10, "the attempt to start")
        # Closing asks first while a batch is under way.
        self.app.driver("post", self.app.hwnd, h.WM_CLOSE, 0, 0)
        box = self.app.msgbox()
        self.assertIsNotNone(box)
        asked = time.monotonic()
        self.app.close_msgbox(box, IDYES)
        self.assertEqual(self.app.wait_exit(), 0)
        print("closed %.2f s after being asked, during the attempt" % (time.monotonic() - asked))


if __name__ == "__main__":
    unittest.main()
