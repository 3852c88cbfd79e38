#!/usr/bin/env python3
"""Where the time of each end of a batch goes: figures only, nothing asserted.

Runs the program's sending side (1 GiB from a file into a bare sink) and its
receiving side (1 GiB from a bare source, accepted) on two hosts of a test
network, as run_bench.py does, and meanwhile
  - reads the CPU time of every thread of the program, of its wineserver and
    of the X server (from /proc), and
  - records `perf` samples of the program and its wineserver for a few
    seconds in the middle of the data,
then prints, per build: the rate, the CPU seconds of the window thread, the
other threads, the wineserver and the X server, and the share of the perf
samples per library (DSO).

  FT_BUILD_DIR=build/win python3 bench/transfer/profile_ends.py [--exe PATH]... [--size MIB] [--sides send,receive]
"""
import argparse
import os
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_bench as rb  # noqa: E402  (sets up the Wine environment as the benchmark does)

PERF_SECONDS = 6
PERF_DELAY_SECONDS = 4  # into the data, past the start
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def cpu_of_threads(pid):
    """{tid: CPU seconds} of a process's threads."""
    found = {}
    try:
        tids = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return found
    for tid in tids:
        try:
            with open("/proc/%d/task/%s/stat" % (pid, tid)) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            found[int(tid)] = (int(fields[11]) + int(fields[12])) / CLOCK_TICKS
        except (OSError, IndexError, ValueError):
            continue
    return found


def xvfb_pid(display):
    number = display.lstrip(":")
    try:
        with open("/tmp/.X%s-lock" % number) as f:
            return int(f.read().strip())
    except (OSError, ValueError):
        return None


class Watcher(threading.Thread):
    """Follows the program on `host` while it runs: the CPU time of its threads,
    its wineserver's and the X server's, and one perf recording."""

    def __init__(self, host, exe, perf_file):
        super().__init__(daemon=True)
        self.host, self.name_, self.perf_file = host, os.path.basename(exe), perf_file
        self.program, self.server, self.display = {}, {}, {}
        self.server_start = None
        self.pid = None
        self.done = threading.Event()
        self.data_started = threading.Event()

    def run(self):
        perf = None
        xvfb = xvfb_pid(self.host.env.get("DISPLAY", ""))
        xvfb_start = cpu_of_threads(xvfb) if xvfb else {}
        watch_started = time.monotonic()
        while not self.done.is_set():
            self.pid = self.pid or rb.process_pid(self.host, self.name_)
            server = rb.wineserver_pid(self.host)
            if self.pid:
                self.program.update(cpu_of_threads(self.pid))
            if server:
                # The host's server outlives the program: count from the first look.
                now = cpu_of_threads(server)
                if self.server_start is None:
                    self.server_start = now
                self.server = {t: now[t] - self.server_start.get(t, 0) for t in now}
            if xvfb:
                now = cpu_of_threads(xvfb)
                self.display = {t: now[t] - xvfb_start.get(t, 0) for t in now}
            # Sampling goes on meanwhile: a fast end may be done before perf starts.
            if (perf is None and self.pid and server and self.data_started.wait(0) and
                    time.monotonic() - watch_started >= PERF_DELAY_SECONDS):
                perf = subprocess.Popen(["perf", "record", "-q", "-F", "499", "-o", self.perf_file, "-p",
                                         "%d,%d" % (self.pid, server), "--", "sleep", str(PERF_SECONDS)],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(0.05)
        if perf:
            perf.wait()


def dso_shares(perf_file):
    """[(percent, process, library)] of the recorded samples, largest first."""
    out = subprocess.run(["perf", "report", "-i", perf_file, "--stdio", "--sort", "comm,dso", "-q"],
                         capture_output=True, text=True).stdout
    rows = []
    for row in out.splitlines():
        parts = row.split()
        if len(parts) >= 3 and parts[0].endswith("%"):
            rows.append((float(parts[0].rstrip("%")), parts[1], " ".join(parts[2:])))
    return rows


def report(label, seconds, size, watcher):
    window = watcher.program.get(watcher.pid, 0.0)
    others = sum(v for t, v in watcher.program.items() if t != watcher.pid)
    print("  %-40s %6.2f s  %6.1f MB/s" % (label, seconds, rb.mb_per_s(size, seconds)))
    print("    CPU s: window thread %.2f, other threads %.2f, wineserver %.2f, X server %.2f" % (
        window, others, sum(watcher.server.values()), sum(watcher.display.values())))
    if os.path.exists(watcher.perf_file):
        print("    perf samples (%d s in the middle of the data), by process and library:" % PERF_SECONDS)
        for percent, comm, dso in dso_shares(watcher.perf_file)[:12]:
            print("      %6.2f %%  %-16s %s" % (percent, comm, dso))


def profile_send(net, folder, big, size, exe):
    sender_host, receiver_host = net.hosts
    watcher = Watcher(sender_host, exe, os.path.join(folder, "send-%d.perf" % time.monotonic_ns()))
    watcher.data_started.set()  # the Send press follows the listing at once
    watcher.start()
    try:
        seconds, _ = rb.program_send(sender_host, receiver_host, folder, [big], exe)
    finally:
        watcher.done.set()
        watcher.join()
    report("send " + os.path.basename(exe), seconds, size, watcher)


def profile_receive(net, folder, size, exe):
    sender_host, receiver_host = net.hosts
    watcher = Watcher(receiver_host, exe, os.path.join(folder, "receive-%d.perf" % time.monotonic_ns()))
    watcher.data_started.set()
    watcher.start()
    try:
        seconds, _, _ = rb.program_receive(sender_host, receiver_host, folder, exe, size=size)
    finally:
        watcher.done.set()
        watcher.join()
    report("receive " + os.path.basename(exe), seconds, size, watcher)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", action="append", help="the program to profile (repeatable; default: this build's)")
    parser.add_argument("--size", type=int, default=rb.GIB // rb.MIB, help="MiB moved each way")
    parser.add_argument("--sides", default="send,receive", help="the ends to profile, comma-separated")
    args = parser.parse_args()
    sides = args.sides.split(",")
    exes = [os.path.abspath(e) for e in args.exe] if args.exe else [rb.h.APP_EXE]
    size = args.size * rb.MIB
    folder = tempfile.mkdtemp(prefix="ft-profile-")
    try:
        with rb.TestNet(2, tag="profile") as net:
            big = os.path.join(folder, "big.bin")
            rb.write_big_file(big, size)
            for exe in exes:
                if "send" in sides:
                    profile_send(net, folder, big, size, exe)
                if "receive" in sides:
                    profile_receive(net, folder, size, exe)
    finally:
        rb.shutil.rmtree(folder, ignore_errors=True)
        if rb.STARTED_ENV:
            subprocess.run([rb.WINE_ENV, "stop", rb.STARTED_ENV], stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            rb.shutil.rmtree(rb.STARTED_ENV, ignore_errors=True)


if __name__ == "__main__":
    main()
