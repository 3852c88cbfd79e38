"""A device that no beacon comes from, reached by typing: two networks joined
by a router, the sender on one, the receiver on the other (beacons stay on
their own network, so neither lists the other). An address typed with real
keys and sent with Enter, a computer name from the sender's hosts file and a Chinese computer
name each get a batch through; each typed device then stays listed (past the
time after which a device heard would have left), the last one chosen.
Malformed text and names that do not resolve get a box naming what was
typed, and are not listed; a name that the resolver holds is given up at
the program's bound, and holds neither the window nor the program's end."""
import os
import shutil
import tempfile
import time
import unittest

import ftharness as h
import testnet
from discovery_e2e import (GONE_TIMEOUT, accept_and_finish, received, request_window, responds, target_box,
                           target_field, type_target, type_target_with_keys)

NAME = "fernrechner"
CHINESE_NAME = "张三的电脑"
ERROR, NOTICE = "错误", "提示"
MALFORMED = "“%s”不是有效的目标。请输入对方的 IPv4 地址（如 192.168.1.20）或计算机名，或从列表中选择设备。"
USER_STOPPED_AT_FIRST = "本批文件停在第 1 个文件“%s”：你取消了发送。"
NOT_FOUND = "找不到计算机“%s”。请确认计算机名无误、对方已开机并连在网络上，或改为输入对方的 IPv4 地址。"


class TypedTargetTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.net = testnet.TestNet(0, tag="typed")
        other = cls.net.add_network()
        cls.sender_host = cls.net.add_host(own_display=True)
        cls.receiver_host = cls.net.add_host(segment=other)
        cls.router = cls.net.add_router(cls.net.lan, other)
        cls.sender_host.add_name(NAME, cls.receiver_host.address)
        # As a name server holds a name beyond ASCII (the form Wine's
        # resolver asks for).
        cls.sender_host.add_name(CHINESE_NAME.encode("idna").decode("ascii"), cls.receiver_host.address)

    @classmethod
    def tearDownClass(cls):
        cls.net.close()

    def setUp(self):
        self.files = tempfile.mkdtemp(prefix="ft-typed-")
        self.addCleanup(shutil.rmtree, self.files, True)
        self.sender = self.sender_host.start_app()
        self.addCleanup(self.sender.kill)
        self.receiver = self.receiver_host.start_app()
        self.addCleanup(self.receiver.kill)

    def list_one_file(self, name):
        with open(os.path.join(self.files, name), "wb") as f:
            f.write(name.encode("utf-8") * 100)
        code, out = self.sender.add_files(self.files, [name])
        self.assertEqual(code, 0, out)
        code, out = self.sender.driver("list-select", self.sender.hwnd, h.ID_LIST, len(self.sender.list_texts()) - 1)
        self.assertEqual(code, 0, out)

    def test_typed_address_and_names_each_get_a_batch_through_and_stay_listed(self):
        address = self.receiver_host.address
        cases = [  # what is typed, how, the file sent
            (address, "keys", "by_address.txt"),
            (NAME, "driver", "by_name.txt"),
            (CHINESE_NAME, "driver", "by_chinese_name.txt"),
        ]
        kept_since = None
        for typed, how, file_name in cases:
            with self.subTest(typed=typed):
                self.list_one_file(file_name)
                if how == "keys":
                    type_target_with_keys(self.sender, typed)
                else:
                    type_target(self.sender, typed)
                self.assertEqual(target_field(self.sender)["field_text"], typed)
                pressed = time.monotonic()
                if how == "keys":
                    self.sender.host.xdotool("key", "Return")  # Enter in the field sends, as in the Run box
                else:
                    self.sender.command(h.ID_SEND)
                dialog = request_window(self.receiver_host, self.sender_host.address)
                took = time.monotonic() - pressed
                self.assertIsNotNone(dialog, "no request on the receiver for %r" % typed)
                print("typed %-20r Send -> request on the other network: %.2f s (driver polling included)" % (
                    typed, took))
                self.assertTrue(accept_and_finish(self.sender, self.receiver, dialog))
                self.assertEqual(received(self.receiver, file_name), file_name.encode("utf-8") * 100)
                kept_since = kept_since or time.monotonic()
                # Listed from now on, and chosen.
                entries, current = target_box(self.sender)
                self.assertIn(typed, entries)
                self.assertEqual(entries[current], typed)

        # Past the time after which a device heard would have left: still listed.
        time.sleep(max(0, kept_since + GONE_TIMEOUT - time.monotonic()))
        self.assertEqual(target_box(self.sender), ([address, NAME, CHINESE_NAME], 2))
        self.assertEqual(target_box(self.receiver), ([], -1), "no beacon crosses the router")
        self.assertEqual(self.sender.close(), 0)

    def test_malformed_text_and_unknown_names_are_named_in_a_box(self):
        self.list_one_file("never.txt")
        cases = [  # typed, the box's title and text
            ("010.201.024.002", NOTICE, MALFORMED % "010.201.024.002"),
            ("127.0.0.1", NOTICE, MALFORMED % "127.0.0.1"),
            (self.receiver_host.address + ":8888", NOTICE, MALFORMED % (self.receiver_host.address + ":8888")),
            ("我的 电脑", NOTICE, MALFORMED % "我的 电脑"),
            ("nosuchpc", ERROR, NOT_FOUND % "nosuchpc"),
            ("李四的电脑", ERROR, NOT_FOUND % "李四的电脑"),
            ("office-pc." * 8 + "lan", ERROR, NOT_FOUND % (("office-pc." * 8)[:64] + "…")),
        ]
        for typed, title, text in cases:
            with self.subTest(typed=typed):
                type_target(self.sender, typed)
                pressed = time.monotonic()
                self.sender.command(h.ID_SEND)
                box = self.sender.msgbox()
                self.assertIsNotNone(box, "no box for %r" % typed)
                print("typed %r: box after %.2f s" % (typed[:20], time.monotonic() - pressed))
                self.assertEqual((box["title_text"], box["body_text"]), (title, text))
                self.assertEqual(box["owner"], self.sender.hwnd)
                self.sender.close_msgbox(box)
                self.assertEqual(target_field(self.sender)["field_text"], typed, "what was typed stays to be mended")
        self.assertEqual(target_box(self.sender), ([], -1), "nothing is listed")
        code, out = self.receiver.driver("no-msgbox", 500)
        self.assertEqual(code, 0, "the receiver heard of it: %s" % out)
        self.assertEqual(self.sender.close(), 0)

    def test_a_name_the_resolver_holds_is_given_up_at_the_bound_and_holds_no_exit(self):
        """The sender asks a name server on its network that never answers
        (the resolver gives up after some 10 s): Send says "not found" after
        the program's bound, the window answers meanwhile, 取消 during such a
        look-up stops the batch, and the program closes at once although
        look-ups are still under way."""
        silent = self.net.lan.address(99)
        self.sender_host.ip("neigh", "replace", silent, "lladdr", "02:00:00:00:00:63", "dev", "eth0", "nud", "permanent")
        etc = self.sender_host.etc_dir
        for name, text in (("nsswitch.conf", "hosts: files dns\n"),
                           ("resolv.conf", "nameserver %s\noptions timeout:5 attempts:2\n" % silent)):
            with open(os.path.join(etc, name)) as f:
                before = f.read()
            self.addCleanup(lambda name=name, before=before: open(os.path.join(etc, name), "w").write(before))
            with open(os.path.join(etc, name), "w") as f:
                f.write(text)
        self.list_one_file("slow.txt")
        type_target(self.sender, "slowpc")
        pressed = time.monotonic()
        self.sender.command(h.ID_SEND)
        answers = []
        box = None
        while box is None and time.monotonic() - pressed < 30:
            asked = time.monotonic()
            self.assertTrue(responds(self.sender), "the window does not answer while the name is looked up")
            answers.append(time.monotonic() - asked)
            code, out = self.sender.driver("no-msgbox", 200)
            if code != 0:
                box = self.sender.msgbox()
        took = time.monotonic() - pressed
        self.assertIsNotNone(box)
        self.assertEqual((box["title_text"], box["body_text"]), (ERROR, NOT_FOUND % "slowpc"))
        self.sender.close_msgbox(box)

        # 取消 while the name is looked up stops the batch then, not at the bound.
        self.sender.command(h.ID_SEND)
        time.sleep(0.5)
        cancelled = time.monotonic()
        self.sender.command(h.ID_SEND)
        box = self.sender.msgbox()
        stopped_after = time.monotonic() - cancelled
        self.assertIsNotNone(box)
        self.assertEqual((box["title_text"], box["body_text"]), (NOTICE, USER_STOPPED_AT_FIRST % "slow.txt"))
        self.sender.close_msgbox(box)
        asked = time.monotonic()
        self.assertEqual(self.sender.close(), 0)
        print("name held by the resolver: 'not found' %.1f s after Send (window answered within %.2f s "
              "meanwhile); closed %.1f s after being asked, the look-up still under way" % (
                  took, max(answers), time.monotonic() - asked))
        print("取消 during the look-up: the stopped box %.1f s later" % stopped_after)


if __name__ == "__main__":
    unittest.main()
