"""Figures of discovery under Wine, printed and never asserted:

  - how long after a copy starts it is listed by a copy already running, and
    how long until it lists that copy;
  - how long closing the window takes until the process has ended (the
    discovery worker leaves at its next 100 ms turn);
  - the CPU time over a minute of idling, of a copy with discovery running
    and of one whose discovery port another program holds (no worker).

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
from discovery_e2e import Peer, target_box

ROUNDS = 4
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def app_pid(host):
    """The Linux process of FileTransfer.exe on a host."""
    for pid in testnet.namespace_pids(host.netns):
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                if b"FileTransfer.exe" in f.read():
                    return pid
        except OSError:
            pass
    raise RuntimeError("FileTransfer.exe not found on %s" % host.name)


def host_ticks(host):
    """user + system ticks of every process on a host (the wineserver included)."""
    total = 0
    for pid in testnet.namespace_pids(host.netns):
        try:
            with open("/proc/%d/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total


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


def measure_idle_cpu(net, seconds):
    a, b = net.hosts[:2]
    holder = Peer(b, "hold", seconds + 120)
    with_discovery, without_discovery = a.start_app(), b.start_app()
    time.sleep(6)  # past start-up and the first beacon
    pids = {"discovery running": app_pid(a), "discovery port taken": app_pid(b)}
    hosts = {"discovery running": a, "discovery port taken": b}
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
    for app in (with_discovery, without_discovery):
        app.close()
    holder.stop()


def main(argv):
    idle_seconds = int(argv[0]) if argv else 60
    with testnet.TestNet(2, tag="discmeasure") as net:
        measure_listing_and_shutdown(net)
        measure_idle_cpu(net, idle_seconds)


if __name__ == "__main__":
    main(sys.argv[1:])
