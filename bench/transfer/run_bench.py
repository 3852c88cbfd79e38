#!/usr/bin/env python3
"""Transfer benchmarks: figures only, nothing asserted.

Between two hosts of a test network, under the same Wine, in one run:
  1. 1 GiB through a bare Winsock loop in 8192-byte chunks (rawsock.exe),
     memory to memory, and file to file;
  2. one 1 GiB file sent by the program to a second copy of it, as a ratio
     to the bare loop. The program's time is that from the first to the last
     byte landing in the receiver's file (the bare loop's is its own first to
     last byte); the time from the receiving user's Yes to the completion
     message is shown beside it;
  3. 10,000 files of 4 KiB in one batch: total time, and bytes/s as a ratio
     to the 1 GiB case;
  4. peak memory (VmHWM) of both programs, and of each host's wineserver,
     which holds their message queues, with a 1 GiB and a 100 MiB file;
  5. a 1 GiB batch that the receiving user refuses: the time from the No to
     the sending side's box.

With --exe given more than once, the program figures are taken for each
build in turn, in the same run (to compare a change with the build before it).

  FT_BUILD_DIR=build/win python3 bench/transfer/run_bench.py [--repeat N] [--skip-many] [--exe PATH]...

Uses the Wine environment of FT_TESTENV_DIR when one is running there, and
otherwise starts one of its own (and stops it at the end).
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True  # leave no caches in the source tree
SOURCE_DIR = os.environ.get("FT_SOURCE_DIR") or os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD_DIR = os.path.abspath(os.environ.get("FT_BUILD_DIR") or os.path.join(SOURCE_DIR, "build", "win"))
os.environ["FT_BUILD_DIR"] = BUILD_DIR
os.environ["FT_SOURCE_DIR"] = SOURCE_DIR
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "support"))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "transfer", "send"))

from bench_env import WINE_ENV, own_wine_env  # noqa: E402
RAWSOCK = os.path.join(BUILD_DIR, "rawsock.exe")
RAW_PORT = 9000
GIB = 1 << 30
MIB = 1 << 20
MANY_FILES = 10000
MANY_SIZE = 4096
REQUEST_LIST_ID = 1001


STARTED_ENV = own_wine_env(BUILD_DIR)

import ftharness as h  # noqa: E402  (reads FT_TESTENV_DIR when imported)
from testnet import TestNet  # noqa: E402
from send_support import add_target, box_texts, wait_for, write_big_file  # noqa: E402


def mb_per_s(nbytes, seconds):
    return nbytes / seconds / MIB if seconds > 0 else float("nan")


# --- the bare Winsock loop ----------------------------------------------------------

def raw_loop(sender, receiver, size, folder, with_files):
    out_log = os.path.join(folder, "raw-recv-%d.json" % time.monotonic_ns())
    recv_args = ["wine", RAWSOCK, "recv", RAW_PORT]
    send_args = ["wine", RAWSOCK, "send", receiver.address, RAW_PORT, size]
    target = os.path.join(folder, "raw-out.bin")
    if with_files:
        recv_args.append(receiver.winpath(target))
        send_args.append(sender.winpath(os.path.join(folder, "big-%d.bin" % size)))
    with open(out_log, "wb") as log:
        proc = receiver.popen([str(a) for a in recv_args], stdout=log, stderr=subprocess.DEVNULL,
                              stdin=subprocess.DEVNULL)
    wait_for(lambda: os.path.exists(out_log) and b"listening" in open(out_log, "rb").read(), 30, "rawsock to listen")
    sent = sender.run([str(a) for a in send_args], timeout=600)
    proc.wait(timeout=600)
    with open(out_log) as f:
        got = json.loads(f.read().strip().splitlines()[-1])
    if os.path.exists(target):
        os.remove(target)
    send_result = json.loads(sent.stdout.decode().strip().splitlines()[-1])
    assert got["bytes"] == size, got
    return max(got["seconds"], send_result["seconds"])


# --- the program ---------------------------------------------------------------------

def program_pid(host, exe=h.APP_EXE):
    """The Linux pid of the program on a host: of the processes whose
    command line names it (the launchers that enter the host's namespaces
    too), the one that holds the most memory."""
    out = subprocess.run(["ip", "netns", "pids", host.netns], capture_output=True, text=True).stdout
    found = []
    for pid in out.split():
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                if os.path.basename(exe).encode() in f.read():
                    found.append(int(pid))
        except OSError:
            continue
    return max(found, key=peak_memory_mib) if found else None


def wineserver_pid(host):
    out = subprocess.run(["ip", "netns", "pids", host.netns], capture_output=True, text=True).stdout
    for pid in out.split():
        try:
            with open("/proc/%s/comm" % pid) as f:
                if f.read().strip().startswith("wineserver"):
                    return int(pid)
        except OSError:
            continue
    return None


def peak_memory_mib(pid):
    if pid is None:
        return float("nan")
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return float("nan")


class SizeWatch(threading.Thread):
    """Notes when the files growing in a folder first hold data and when they
    reach a size together (a file may grow under a temporary name)."""

    def __init__(self, folder, size):
        super().__init__(daemon=True)
        self.folder, self.size = folder, size
        self.first = self.full = None
        self.stop = False

    def bytes_in_folder(self):
        total = 0
        try:
            with os.scandir(self.folder) as entries:
                for entry in entries:
                    try:
                        total += entry.stat().st_size
                    except OSError:
                        pass
        except OSError:
            pass
        return total

    def run(self):
        while not self.stop and self.full is None:
            n = self.bytes_in_folder()
            now = time.monotonic()
            if n > 0 and self.first is None:
                self.first = now
            if n >= self.size:
                self.full = now
            time.sleep(0.005)


def program_batch(net, folder, paths, watch=None, exe=h.APP_EXE, answer=1):
    """Runs one batch from a new sender copy to a new receiver copy, whose
    user answers `answer` (1 Yes, 2 No). Returns the timings (seconds) and
    the peak memory of both copies and servers."""
    sender_host, receiver_host = net.hosts
    sender = h.App(sender_host, cwd=tempfile.mkdtemp(prefix="app-", dir=sender_host.dir), exe=exe)
    receiver = h.App(receiver_host, cwd=tempfile.mkdtemp(prefix="app-", dir=receiver_host.dir), exe=exe)
    try:
        list_file = os.path.join(folder, "list-%d.txt" % time.monotonic_ns())
        with open(list_file, "wb") as f:
            f.write(b"".join(sender_host.winpath(p).encode("gbk") + b"\r\n" for p in paths))
        code, out = sender.driver("list-add-from", sender.hwnd, h.ID_LIST, sender_host.winpath(list_file), timeout=1800)
        assert code == 0 and int(out) == len(paths), out
        assert sender.driver("list-select-all", sender.hwnd, h.ID_LIST)[0] == 0
        add_target(sender, receiver_host.address)

        title = h.hexgbk("来自 " + sender_host.address + " 的文件传输请求")
        sender.command(h.ID_SEND)
        t_press = time.monotonic()
        code, out = receiver.driver("wait-window", "Static", 120000, title, timeout=180)
        assert code == 0, "no request window"
        if watch is not None:
            watch.folder = os.path.join(receiver.cwd, "Received")
            watch.start()
        done = {}
        boxes = {}

        def wait_box(name, app):
            box = app.msgbox(1800000)
            done[name] = time.monotonic()
            boxes[name] = box_texts(box)
            if box:
                app.close_msgbox(box)

        # The sender's waiter runs before the answer, so that its box is seen
        # as soon as it shows (a refused batch shows no box on the receiver).
        roles = (("sender", sender), ("receiver", receiver)) if answer == 1 else (("sender", sender),)
        waiters = [threading.Thread(target=wait_box, args=(n, a)) for n, a in roles]
        waiters[0].start()
        time.sleep(3)  # the driver has started and polls for the box
        assert receiver.driver("command", int(out), answer)[0] == 0
        t_yes = time.monotonic()  # the answer is posted (the driver has ended)
        for w in waiters[1:]:
            w.start()
        for w in waiters:
            w.join(1900)
        if answer == 1:
            assert boxes["receiver"] == ("提示", "文件传输完成！"), boxes
        memory = {
            "sender": peak_memory_mib(program_pid(sender_host, exe)),
            "receiver": peak_memory_mib(program_pid(receiver_host, exe)),
            "sender wineserver": peak_memory_mib(wineserver_pid(sender_host)),
            "receiver wineserver": peak_memory_mib(wineserver_pid(receiver_host)),
        }
        result = {
            "press_to_request": t_yes - t_press,
            "yes_to_receiver_done": done.get("receiver", float("nan")) - t_yes,
            "yes_to_sender_done": done["sender"] - t_yes,
            "sender_box": boxes["sender"],
            "memory": memory,
        }
        if watch is not None:
            watch.stop = True
            watch.join(5)
            if watch.first and watch.full:
                result["data_phase"] = watch.full - watch.first
        return result
    finally:
        for app in (sender, receiver):
            try:
                app.close(timeout=60)
            except Exception:
                app.kill()
        shutil.rmtree(os.path.join(receiver.cwd, "Received"), ignore_errors=True)


def median(values):
    values = sorted(v for v in values if v == v)
    if not values:
        return float("nan")
    middle = len(values) // 2
    return values[middle] if len(values) % 2 else (values[middle - 1] + values[middle]) / 2


def runs_text(values):
    return ", ".join("%.2f" % v for v in values)


def many_small_files(folder):
    many = os.path.join(folder, "many")
    os.makedirs(many)
    block = os.urandom(MANY_SIZE)
    paths = []
    for i in range(MANY_FILES):
        path = os.path.join(many, "f%05d.bin" % i)
        with open(path, "wb") as f:
            f.write(block)
        paths.append(path)
    return paths


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--repeat", type=int, default=3, help="runs of each 1 GiB measurement (the median is reported)")
    parser.add_argument("--skip-many", action="store_true", help="leave out the 10,000-file batch")
    parser.add_argument("--exe", action="append", help="the program to measure (repeatable; default: this build's)")
    args = parser.parse_args()
    exes = [os.path.abspath(e) for e in args.exe] if args.exe else [h.APP_EXE]

    folder = tempfile.mkdtemp(prefix="ft-bench-")
    try:
        with TestNet(2, tag="bench") as net:
            sender_host, receiver_host = net.hosts
            print("hosts %s -> %s, Wine %s" % (sender_host.address, receiver_host.address,
                                                 subprocess.run(["wine", "--version"], capture_output=True,
                                                                text=True).stdout.strip()))
            big = os.path.join(folder, "big-%d.bin" % GIB)
            mid = os.path.join(folder, "big-%d.bin" % (100 * MIB))
            write_big_file(big, GIB)
            write_big_file(mid, 100 * MIB)

            raw_mem, raw_files = [], []
            app_runs = {exe: [] for exe in exes}
            for _ in range(args.repeat):
                raw_mem.append(raw_loop(sender_host, receiver_host, GIB, folder, with_files=False))
                raw_files.append(raw_loop(sender_host, receiver_host, GIB, folder, with_files=True))
                for exe in exes:
                    app_runs[exe].append(program_batch(net, folder, [big], watch=SizeWatch(None, GIB), exe=exe))

            raw_s, raw_file_s = median(raw_mem), median(raw_files)
            print()
            print("1 GiB, bare Winsock loop, memory to memory:   %7.2f s  %7.1f MB/s   (runs: %s)" % (
                raw_s, mb_per_s(GIB, raw_s), runs_text(raw_mem)))
            print("1 GiB, bare Winsock loop, file to file:       %7.2f s  %7.1f MB/s   (runs: %s)" % (
                raw_file_s, mb_per_s(GIB, raw_file_s), runs_text(raw_files)))
            for exe in exes:
                runs = app_runs[exe]
                data = [r.get("data_phase", float("nan")) for r in runs]
                to_receiver = [r["yes_to_receiver_done"] for r in runs]
                to_sender = [r["yes_to_sender_done"] for r in runs]
                lag = [s - r for s, r in zip(to_sender, to_receiver)]
                print()
                print("program %s" % exe)
                print("  1 GiB, first to last byte written:        %7.2f s  %7.1f MB/s   (runs: %s)" % (
                    median(data), mb_per_s(GIB, median(data)), runs_text(data)))
                print("  1 GiB, Yes to the receiver's completion:  %7.2f s  (runs: %s)" % (
                    median(to_receiver), runs_text(to_receiver)))
                print("  1 GiB, Yes to the sender's completion:    %7.2f s  (runs: %s); the sender's box after the"
                      " receiver's: %+.2f s (runs: %s)" % (median(to_sender), runs_text(to_sender), median(lag),
                                                          runs_text(lag)))
                print("  ratio to the bare loop, memory to memory: %.3f  (Yes to completion: %.3f)" % (
                    raw_s / median(data), raw_s / median(to_receiver)))
                print("  ratio to the bare loop, file to file:     %.3f  (Yes to completion: %.3f)" % (
                    raw_file_s / median(data), raw_file_s / median(to_receiver)))

                refusals = [program_batch(net, folder, [big], exe=exe, answer=2) for _ in range(args.repeat)]
                print("  1 GiB refused: No to the sender's box:    %7.2f s  (runs: %s), box %s" % (
                    median([r["yes_to_sender_done"] for r in refusals]),
                    runs_text([r["yes_to_sender_done"] for r in refusals]), refusals[0]["sender_box"]))

                if not args.skip_many:
                    paths = many_small_files(folder) if not os.path.isdir(os.path.join(folder, "many")) else [
                        os.path.join(folder, "many", "f%05d.bin" % i) for i in range(MANY_FILES)]
                    many_run = program_batch(net, folder, paths, exe=exe)
                    total = MANY_FILES * MANY_SIZE
                    many_s = many_run["yes_to_receiver_done"]
                    print("  %d files of %d bytes: Send to request %.2f s, Yes to receiver's completion %.2f s,"
                          " %.2f MB/s, %.0f files/s" % (MANY_FILES, MANY_SIZE, many_run["press_to_request"], many_s,
                                                        mb_per_s(total, many_s), MANY_FILES / many_s))

                mid_run = program_batch(net, folder, [mid], watch=SizeWatch(None, 100 * MIB), exe=exe)
                print("  peak memory (VmHWM, MiB)      1 GiB file   100 MiB file")
                for role in ("sender", "receiver", "sender wineserver", "receiver wineserver"):
                    print("    %-26s %8.1f     %8.1f" % (role, median([r["memory"][role] for r in runs]),
                                                         mid_run["memory"][role]))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
        if STARTED_ENV:
            subprocess.run([WINE_ENV, "stop", STARTED_ENV], stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            shutil.rmtree(STARTED_ENV, ignore_errors=True)


if __name__ == "__main__":
    main()
