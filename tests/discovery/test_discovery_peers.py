"""Copies of the program on one network find each other: each lists every
other copy it hears, in the order first heard, never itself, and chooses
none of them for the user. The device the user chose stays chosen through
later beacons (the box is not even touched while nothing changes), and the
files go there. A copy that closes leaves the others' lists within 35 s;
when it was the one chosen, nothing is chosen then and Send asks for a
target. One that comes back is listed at the end, and not chosen."""
import shutil
import tempfile
import time
import unittest

import ftharness as h
import testnet
from discovery_e2e import (BEACON_INTERVAL, GONE_TIMEOUT, accept_and_finish, choose_target, received,
                           request_window, send_one_file, target_box, target_field, wait_for_box, wait_until)

# An entry put into the box from outside: it stays only while the program
# leaves the box alone.
MARKER = "marker"


class DiscoveryPeersTest(unittest.TestCase):
    def test_copies_list_each_other_keep_the_choice_and_drop_those_gone(self):
        net = testnet.TestNet(3, tag="discpeers")
        self.addCleanup(net.close)
        files = tempfile.mkdtemp(prefix="ft-peers-")
        self.addCleanup(shutil.rmtree, files, True)
        a, b, c = net.hosts

        app_a, app_b = a.start_app(), b.start_app()
        for app, peer in ((app_a, b), (app_b, a)):
            with self.subTest(lists=peer.name):
                got = wait_for_box(app, lambda entries, current: entries == [peer.address])
                self.assertEqual(got, ([peer.address], -1), "listed, and not chosen for the user")
                self.assertEqual(target_field(app)["field_text"], "")

        # C comes later than B, so A lists it after B.
        app_c = c.start_app()
        for app, first, later in ((app_a, b, c), (app_b, a, c)):
            with self.subTest(lists=later.name, after=first.name):
                got = wait_for_box(app, lambda entries, current: len(entries) >= 2)
                self.assertEqual(got, ([first.address, later.address], -1))
        entries, current = wait_for_box(app_c, lambda entries, current: len(entries) >= 2)
        self.assertEqual(sorted(entries), sorted([a.address, b.address]), "C lists A and B, not itself")
        self.assertEqual(current, -1)

        # The user picks the second device. Two beacons later it is still
        # chosen, and the box was not rebuilt (the marker is still there).
        code, out = app_a.driver("combo-add", app_a.hwnd, h.ID_COMBO, h.hexgbk(MARKER))
        self.assertEqual(code, 0, out)
        choose_target(app_a, c.address)
        time.sleep(2 * BEACON_INTERVAL + 1)
        self.assertEqual(target_box(app_a), ([b.address, c.address, MARKER], 1))

        # Send goes to the chosen device.
        send_one_file(app_a, files, "chosen.txt", c.address)
        dialog = request_window(c, a.address)
        self.assertIsNotNone(dialog, "no request on the chosen device")
        self.assertIsNone(request_window(b, a.address, timeout_ms=500))
        self.assertTrue(accept_and_finish(app_a, app_c, dialog))
        self.assertEqual(received(app_c, "chosen.txt"), b"chosen.txt" * 100)

        # B closes while chosen on A: it leaves A's and C's lists, the others
        # stay, and on A nothing is chosen any more: Send asks for a target
        # (it never goes to another device than the one chosen).
        choose_target(app_a, b.address)
        self.assertEqual(target_field(app_a)["field_text"], b.address)
        self.assertEqual(app_b.close(), 0)
        closed = time.monotonic()
        (entries, current), gone_after = wait_until(
            lambda: (lambda box: box if b.address not in box[0] else None)(target_box(app_a)), GONE_TIMEOUT + 5)
        print("a closed copy left the list %.1f s after it closed" % gone_after)
        self.assertLessEqual(time.monotonic() - closed, GONE_TIMEOUT, "still listed")
        self.assertEqual((entries, current), ([c.address], -1))
        self.assertEqual(target_field(app_a)["field_text"], "", "the box shows no device")
        app_a.command(h.ID_SEND)
        box = app_a.msgbox()
        self.assertEqual((box["title_text"], box["body_text"]), ("提示", "请选择目标设备"))
        app_a.close_msgbox(box)
        self.assertIsNone(request_window(c, a.address, timeout_ms=500), "nothing went to another device")
        self.assertEqual(wait_for_box(app_c, lambda entries, current: b.address not in entries,
                                      timeout=BEACON_INTERVAL), ([a.address], -1))

        # B comes back: listed again, at the end, and not chosen; A's choice
        # of C stays.
        choose_target(app_a, c.address)
        app_b = b.start_app()
        self.assertEqual(wait_for_box(app_a, lambda entries, current: b.address in entries),
                         ([c.address, b.address], 0))

        for app in (app_a, app_b, app_c):
            self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    unittest.main()
