"""Figures of discovery under Wine, printed and never asserted:

  - how long after a copy starts it is listed by a copy already running, and
    how long until it lists that copy;
  - how long closing the window takes until the process has ended (the
    discovery worker is stopped and joined);
  - the CPU time over a minute of idling, of a copy with discovery running
    and of one whose discovery port another program holds (no worker);
  - the same for a copy hearing 20 others, beside one hearing a single
    other, and whether its target box was rebuilt meanwhile;
  - beacons per interval on each network of a host with 1, 2 and 3
    interfaces;
  - how long after a copy's address changes a peer lists it under the new one.

Run by hand with the test run's Wine environment up, e.g.
  tests/support/wine_env.sh start build/disc-win/testenv
  FT_BUILD_DIR=build/disc-win FT_SOURCE_DIR=. PYTHONPATH=tests/support \
      python3 tests/discovery/measure_discovery.py [IDLE_SECONDS]
"""
import os
import statistics
import sys
import time

import ftharness as h
import testnet
from discovery_e2e import CLOCK_TICKS, Peer, app_pid, host_ticks, target_box, wait_until

ROUNDS = 4


def cpu_ticks(pid):
    """user + system ticks of the whole process and of each of its threads."""
    def ticks(stat_path):
        with open(stat_path) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    threads = {}
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            threads[tid] = ticks("/proc/%d/task/%s/stat" % (pid, tid))
        except OSError:
            pass
    return ticks("/proc/%d/stat" % pid), threads


def until_both_listed(app_a, address_b, app_b, address_a, since, timeout=30):
    """Seconds from `since` until A lists B and until B lists A (polled together)."""
    a_lists_b = b_lists_a = None
    while time.monotonic() - since < timeout and (a_lists_b is None or b_lists_a is None):
        if a_lists_b is None and address_b in target_box(app_a)[0]:
            a_lists_b = time.monotonic() - since
        if b_lists_a is None and address_a in target_box(app_b)[0]:
            b_lists_a = time.monotonic() - since
        time.sleep(0.05)
    return a_lists_b or float("nan"), b_lists_a or float("nan")


def measure_listing_and_shutdown(net):
    a, b = net.hosts[:2]
    heard_by_old, hears_old, closing = [], [], []
    for _ in range(ROUNDS):
        app_a = a.start_app()
        started = time.monotonic()  # launching B (it has no window yet)
        app_b = b.start_app()
        a_lists_b, b_lists_a = until_both_listed(app_a, b.address, app_b, a.address, started)
        heard_by_old.append(a_lists_b)
        hears_old.append(b_lists_a)
        for app in (app_a, app_b):
            asked = time.monotonic()
            app.close()
            closing.append(time.monotonic() - asked)

    def show(values):
        return "median %.2f s, min %.2f, max %.2f  (%s)" % (
            statistics.median(values), min(values), max(values), " ".join("%.2f" % v for v in values))
    print("new copy listed by a running one, from its start:  " + show(heard_by_old))
    print("new copy lists a running one, from its start:      " + show(hears_old))
    print("close to process end (driver round trip included): " + show(closing))


def print_idle_cpu(hosts, seconds):
    """CPU of the copy on each host (name -> host) over `seconds` of idling."""
    pids = {name: app_pid(host) for name, host in hosts.items()}
    before = {name: cpu_ticks(pid) for name, pid in pids.items()}
    host_before = {name: host_ticks(host) for name, host in hosts.items()}
    time.sleep(seconds)
    after = {name: cpu_ticks(pid) for name, pid in pids.items()}
    host_after = {name: host_ticks(host) for name, host in hosts.items()}
    for name in pids:
        total = (after[name][0] - before[name][0]) / CLOCK_TICKS
        threads = sorted(((after[name][1][t] - before[name][1].get(t, 0)) / CLOCK_TICKS, t)
                         for t in after[name][1])
        print("idle %d s, %-20s process CPU %.3f s (%.2f%%); busiest threads: %s" % (
            seconds, name, total, 100 * total / seconds,
            ", ".join("%.3f s" % cpu for cpu, _ in reversed(threads[-3:]))))
        print("    all processes of that host (wineserver and Wine services included): %.3f s" % (
            (host_after[name] - host_before[name]) / CLOCK_TICKS))


def measure_idle_cpu(net, seconds):
    a, b = net.hosts[:2]
    holder = Peer(b, "hold", seconds + 120)
    with_discovery, without_discovery = a.start_app(), b.start_app()
    time.sleep(6)  # past start-up and the first beacon
    print_idle_cpu({"discovery running": a, "discovery port taken": b}, seconds)
    for app in (with_discovery, without_discovery):
        app.close()
    holder.stop()


def measure_hearing_twenty(net, seconds):
    """A copy hearing 20 others (beacons from 20 addresses of a plain peer)
    beside one that hears a single other copy. A marker entry put into the
    first one's box stays only if the box is never touched while the list
    stays the same."""
    a, b, c = net.hosts[:3]
    others = [net.lan.address(100 + i) for i in range(20)]
    for address in others:
        b.ip("addr", "add", "%s/24" % address, "dev", "eth0")
    chorus = Peer(b, "chorus-from", a.address, seconds + 60, *others)
    busy, quiet = a.start_app(), c.start_app()
    wait_until(lambda: len(target_box(busy)[0]) >= 21, 30)
    busy.driver("combo-add", busy.hwnd, h.ID_COMBO, h.hexgbk("marker"))
    print_idle_cpu({"hearing 20 others": a, "hearing 1 other": c}, seconds)
    entries, _ = target_box(busy)
    print("    box of the copy hearing 20: %d entries, marker %s" % (
        len(entries), "still there (never touched)" if "marker" in entries else "gone (touched)"))
    for app in (busy, quiet):
        app.close()
    chorus.stop()
    for address in others:
        b.ip("addr", "del", "%s/24" % address, "dev", "eth0")


def measure_beacons_per_interface(net, intervals=3):
    """A host on 1, 2, then 3 networks, with a listener on each network."""
    segments = [net.lan, net.add_network(), net.add_network()]
    listeners = [net.add_host(segment=segment) for segment in segments]
    host = net.add_host()
    for joined in range(1, 4):
        if joined > 1:
            host.join(segments[joined - 1])
        app = host.start_app()
        time.sleep(6)
        peers = [Peer(listener, "listen", intervals * 5 + 0.5) for listener in listeners]
        heard = [[d for d in peer.datagrams() if d["src"][0] == host.address_on(segment)]
                 for peer, segment in zip(peers, segments)]
        print("host on %d network(s), each network over %.1f s: %s" % (joined, intervals * 5 + 0.5, "; ".join(
            "%d beacons%s" % (len(got), ", %.2f s apart" % ((got[-1]["t"] - got[0]["t"]) / (len(got) - 1))
                              if len(got) > 1 else "") for got in heard)))
        app.close()


def measure_address_to_listing(net, rounds=5):
    """A copy whose address changes (a new lease each round, the old one
    gone): how long until a copy on the network lists it under the new one."""
    a, b = net.hosts[:2]
    app_a, app_b = a.start_app(), b.start_app()
    time.sleep(6)
    took = []
    current = a.address
    for i in range(rounds):
        address = net.lan.address(200 + i)
        # The old one first: the kernel takes the addresses of a network
        # away with its first one.
        a.ip("addr", "del", "%s/24" % current, "dev", "eth0")
        a.ip("addr", "add", "%s/24" % address, "broadcast", "+", "dev", "eth0")
        a.ip("route", "replace", "default", "dev", "eth0")
        current = address
        listed, after = wait_until(lambda: address in target_box(app_b)[0], 30, step=0.05)
        took.append(after if listed else float("nan"))
        time.sleep(1.3 * i)  # a different phase against the beacon clock each round
    a.ip("addr", "del", "%s/24" % current, "dev", "eth0")
    a.ip("addr", "add", "%s/24" % a.address, "broadcast", "+", "dev", "eth0")
    a.ip("route", "replace", "default", "dev", "eth0")
    print("address changed -> listed by a peer: median %.2f s, min %.2f, max %.2f  (%s)" % (
        statistics.median(took), min(took), max(took), " ".join("%.2f" % t for t in took)))
    for app in (app_a, app_b):
        app.close()


def main(argv):
    idle_seconds = int(argv[0]) if argv else 60
    with testnet.TestNet(3, tag="discmeasure") as net:
        measure_listing_and_shutdown(net)
        measure_idle_cpu(net, idle_seconds)
        measure_hearing_twenty(net, idle_seconds)
        measure_address_to_listing(net)
        measure_beacons_per_interface(net)


if __name__ == "__main__":
    main(sys.argv[1:])
