"""A busy network. A flood of 5,000 junk datagrams a second for 30 s beside a
real copy: the real copy stays listed all along, nothing of the flood is
listed, and the window is never told of a change (the list did not change).
250 devices (beacons from 250 addresses of one host): all are listed, and a
user reaches the last with real keys in a drop-down that shows at least ten
rows and scrolls. Figures printed: the program's CPU during the flood and
before it, the longest the real copy was missing from the list."""
import json
import time
import unittest

import ftharness as h
import testnet
from discovery_e2e import (BEACON_INTERVAL, CLOCK_TICKS, HEAR_TIMEOUT, Peer, app_pid, click_target_field,
                           host_ticks, press_keys, process_ticks, responds, target_box, target_field, wait_for_box,
                           wait_until)

FLOOD_RATE = 5000
FLOOD_SECONDS = 30
QUIET_SECONDS = 10
CROWD = 250
FIRST_CROWD_ADDRESS = 3  # .1 runs the program, .2 is the crowd's own host
MARKER = "marker"
WS_VSCROLL = 0x00200000
LEAST_ROWS_SHOWN = 10


def cpu_percent(ticks, seconds):
    return 100.0 * ticks / CLOCK_TICKS / seconds


class CrowdTest(unittest.TestCase):
    def setUp(self):
        self.net = testnet.TestNet(0, tag="crowd")
        self.addCleanup(self.net.close)

    def start_app(self, host):
        app = host.start_app()
        self.addCleanup(app.kill)
        return app

    def test_flood_neither_hides_a_real_device_nor_reaches_the_window(self):
        app_host, real_host, flooder = self.net.add_host(), self.net.add_host(), self.net.add_host()
        app, real = self.start_app(app_host), self.start_app(real_host)
        self.assertEqual(wait_for_box(app, lambda entries, current: entries), ([real_host.address], -1))
        # Put in from outside: it stays only while the program leaves the box alone.
        code, out = app.driver("combo-add", app.hwnd, h.ID_COMBO, h.hexgbk(MARKER))
        self.assertEqual(code, 0, out)

        pid = app_pid(app_host)
        before, host_before = process_ticks(pid), host_ticks(app_host)
        time.sleep(QUIET_SECONDS)
        quiet, host_quiet = process_ticks(pid) - before, host_ticks(app_host) - host_before

        flood = Peer(flooder, "flood", app_host.address, FLOOD_RATE, FLOOD_SECONDS)
        started = time.monotonic()
        before, host_before = process_ticks(pid), host_ticks(app_host)
        readings = []  # (time, listed)
        while time.monotonic() - started < FLOOD_SECONDS:
            entries, _ = target_box(app)
            readings.append((time.monotonic(), real_host.address in entries))
            time.sleep(0.1)
        flooded, host_flooded = process_ticks(pid) - before, host_ticks(app_host) - host_before
        took = time.monotonic() - started
        out, _ = flood.proc.communicate(timeout=60)
        sent = json.loads(out.decode().splitlines()[-1])

        # The longest stretch between two readings that showed the real copy.
        longest_missing, last_seen = 0.0, readings[0][0]
        for when, listed in readings:
            if listed:
                longest_missing = max(longest_missing, when - last_seen)
                last_seen = when
        print("flood: %d datagrams in %.1f s (%.0f/s); %d readings of the list" % (
            sent["sent"], sent["seconds"], sent["rate"], len(readings)))
        print("program CPU: %.1f %% during the flood, %.1f %% before it; all processes of its host "
              "(wineserver included): %.1f %% during, %.1f %% before" % (
                  cpu_percent(flooded, took), cpu_percent(quiet, QUIET_SECONDS),
                  cpu_percent(host_flooded, took), cpu_percent(host_quiet, QUIET_SECONDS)))
        print("real device missing from the list: %d of %d readings; longest between two readings "
              "that showed it: %.2f s" % (sum(1 for _, listed in readings if not listed), len(readings),
                                          longest_missing))
        self.assertGreater(sent["rate"], 0.9 * FLOOD_RATE, "the flood fell short of its rate")
        self.assertTrue(all(listed for _, listed in readings), "the real device went missing")
        self.assertEqual(target_box(app)[0], [real_host.address, MARKER], "the window was told of a change")
        self.assertTrue(responds(app))
        for running in (app, real):
            self.assertEqual(running.close(), 0)

    def test_250_devices_are_listed_and_the_last_is_reached_with_keys(self):
        app_host, crowd_host = self.net.add_host(own_display=True), self.net.add_host()
        sources = [self.net.lan.address(FIRST_CROWD_ADDRESS + i) for i in range(CROWD)]
        for source in sources:
            crowd_host.ip("addr", "add", "%s/24" % source, "dev", "eth0")
        app = self.start_app(app_host)
        crowd = Peer(crowd_host, "chorus-from", app_host.address, 300, *sources)
        self.addCleanup(crowd.stop)
        listed, after = wait_until(lambda: len(target_box(app)[0]) == CROWD, 2 * BEACON_INTERVAL + HEAR_TIMEOUT)
        self.assertTrue(listed, "%d of %d listed" % (len(target_box(app)[0]), CROWD))
        print("250 devices listed %.1f s after their first beacons" % after)
        self.assertEqual(target_box(app), (sources, -1), "in the order heard, none chosen")
        self.assertTrue(responds(app))

        # A user opens the list (F4 in the field), pages down to its end
        # (Home and End belong to the field, whose text can be edited) and
        # takes the last entry.
        click_target_field(app)
        press_keys(app_host, "F4")
        opened = target_field(app)
        self.assertTrue(opened["dropped"], "the list did not open")
        print("open list: %d rows of %d px shown, list %s" % (
            opened["list"]["rows"], opened["list"]["row_height"], opened["list"]["rect"]))
        self.assertGreaterEqual(opened["list"]["rows"], LEAST_ROWS_SHOWN)
        self.assertTrue(opened["list"]["style"] & WS_VSCROLL, "no scroll bar")
        self.assertEqual(opened["list"]["top"], 0)
        # One page more than the list holds: at its end a page down stays there.
        pages = CROWD // (opened["list"]["rows"] - 1) + 2
        press_keys(app_host, *(["Next"] * pages))
        at_end = target_field(app)
        self.assertEqual(at_end["current"], CROWD - 1)
        self.assertEqual(at_end["list"]["top"], CROWD - opened["list"]["rows"], "not scrolled to the end")
        press_keys(app_host, "Return")
        taken = target_field(app)
        self.assertFalse(taken["dropped"])
        self.assertEqual((taken["current"], taken["field_text"]), (CROWD - 1, sources[-1]))
        self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    unittest.main()
