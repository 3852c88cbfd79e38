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
     which holds their message queues, with a 1 GiB and a 100 MiB file.

  FT_BUILD_DIR=build/win python3 bench/transfer/run_bench.py [--repeat N] [--skip-many]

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


def best(values):
    return min(values) if values else float("nan")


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

def program_pid(host):
    """The Linux pid of FileTransfer.exe on a host: of the processes whose
    command line names it (the launchers that enter the host's namespaces
    too), the one that holds the most memory."""
    out = subprocess.run(["ip", "netns", "pids", host.netns], capture_output=True, text=True).stdout
    found = []
    for pid in out.split():
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                if b"FileTransfer.exe" in f.read():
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
    """Notes when a growing file first has data and when it reaches its size."""

    def __init__(self, path, size):
        super().__init__(daemon=True)
        self.path, self.size = path, size
        self.first = self.full = None
        self.stop = False

    def run(self):
        while not self.stop and self.full is None:
            try:
                n = os.path.getsize(self.path)
            except OSError:
                n = 0
            now = time.monotonic()
            if n > 0 and self.first is None:
                self.first = now
            if n >= self.size:
                self.full = now
            time.sleep(0.005)


def program_batch(net, folder, paths, watch=None):
    """Runs one batch from a new sender copy to a new receiver copy. Returns
    the timings (seconds) and the peak memory of both copies and servers."""
    sender_host, receiver_host = net.hosts
    sender = sender_host.start_app()
    receiver = receiver_host.start_app()
    try:
        list_file = os.path.join(folder, "list-%d.txt" % time.monotonic_ns())
        with open(list_file, "wb") as f:
            f.write(b"".join(sender_host.winpath(p).encode("gbk") + b"\r\n" for p in paths))
        code, out = sender.driver("list-add-from", sender.hwnd, h.ID_LIST, sender_host.winpath(list_file), timeout=300)
        assert code == 0 and int(out) == len(paths), out
        assert sender.driver("list-select-all", sender.hwnd, h.ID_LIST)[0] == 0
        add_target(sender, receiver_host.address)

        title = h.hexgbk("来自 " + sender_host.address + " 的文件传输请求")
        sender.command(h.ID_SEND)
        t_press = time.monotonic()
        code, out = receiver.driver("wait-window", "Static", 120000, title, timeout=180)
        assert code == 0, "no request window"
        if watch is not None:
            watch.path = os.path.join(receiver.cwd, "Received", os.path.basename(paths[0]))
            watch.start()
        assert receiver.driver("command", int(out), 1)[0] == 0
        t_yes = time.monotonic()  # the Yes is posted (the driver has ended)
        done = {}

        def wait_box(name, app):
            box = app.msgbox(1800000)
            done[name] = time.monotonic()
            assert box_texts(box) == ("提示", "文件传输完成！"), box
            app.close_msgbox(box)

        waiters = [threading.Thread(target=wait_box, args=(n, a)) for n, a in (("sender", sender), ("receiver", receiver))]
        for w in waiters:
            w.start()
        for w in waiters:
            w.join(1900)
        memory = {
            "sender": peak_memory_mib(program_pid(sender_host)),
            "receiver": peak_memory_mib(program_pid(receiver_host)),
            "sender wineserver": peak_memory_mib(wineserver_pid(sender_host)),
            "receiver wineserver": peak_memory_mib(wineserver_pid(receiver_host)),
        }
        result = {
            "press_to_request": t_yes - t_press,
            "yes_to_receiver_done": done["receiver"] - t_yes,
            "yes_to_sender_done": done["sender"] - t_yes,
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


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--repeat", type=int, default=2, help="runs of each 1 GiB measurement (best is reported)")
    parser.add_argument("--skip-many", action="store_true", help="leave out the 10,000-file batch")
    args = parser.parse_args()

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

            raw_mem, raw_files, app_runs = [], [], []
            for _ in range(args.repeat):
                raw_mem.append(raw_loop(sender_host, receiver_host, GIB, folder, with_files=False))
                raw_files.append(raw_loop(sender_host, receiver_host, GIB, folder, with_files=True))
                app_runs.append(program_batch(net, folder, [big], watch=SizeWatch(None, GIB)))
            mid_run = program_batch(net, folder, [mid], watch=SizeWatch(None, 100 * MIB))

            raw_s = best(raw_mem)
            raw_file_s = best(raw_files)
            app_data_s = best([r.get("data_phase", float("nan")) for r in app_runs])
            app_total_s = best([r["yes_to_receiver_done"] for r in app_runs])
            print()
            print("1 GiB, bare Winsock loop, memory to memory:   %7.2f s  %7.1f MB/s   (runs: %s)" % (
                raw_s, mb_per_s(GIB, raw_s), ", ".join("%.2f" % s for s in raw_mem)))
            print("1 GiB, bare Winsock loop, file to file:       %7.2f s  %7.1f MB/s   (runs: %s)" % (
                raw_file_s, mb_per_s(GIB, raw_file_s), ", ".join("%.2f" % s for s in raw_files)))
            print("1 GiB, program, first to last byte written:   %7.2f s  %7.1f MB/s   (runs: %s)" % (
                app_data_s, mb_per_s(GIB, app_data_s),
                ", ".join("%.2f" % r.get("data_phase", float("nan")) for r in app_runs)))
            print("1 GiB, program, Yes to receiver's completion: %7.2f s  %7.1f MB/s" % (
                app_total_s, mb_per_s(GIB, app_total_s)))
            print("ratio program / bare loop (memory to memory): %.2f  (Yes to completion: %.2f)" % (
                raw_s / app_data_s, raw_s / app_total_s))
            print("ratio program / bare loop (file to file):     %.2f  (Yes to completion: %.2f)" % (
                raw_file_s / app_data_s, raw_file_s / app_total_s))

            if not args.skip_many:
                many = os.path.join(folder, "many")
                os.makedirs(many)
                block = os.urandom(MANY_SIZE)
                paths = []
                for i in range(MANY_FILES):
                    path = os.path.join(many, "f%05d.bin" % i)
                    with open(path, "wb") as f:
                        f.write(block)
                    paths.append(path)
                many_run = program_batch(net, folder, paths)
                total = MANY_FILES * MANY_SIZE
                many_s = many_run["yes_to_receiver_done"]
                print("%d files of %d bytes: Send to request %.2f s, Yes to receiver's completion %.2f s, %.2f MB/s,"
                      " %.0f files/s; bytes/s ratio to the 1 GiB file: %.3f" % (
                          MANY_FILES, MANY_SIZE, many_run["press_to_request"], many_s, mb_per_s(total, many_s),
                          MANY_FILES / many_s, mb_per_s(total, many_s) / mb_per_s(GIB, app_total_s)))

            print()
            print("peak memory (VmHWM, MiB)      1 GiB file   100 MiB file")
            for role in ("sender", "receiver", "sender wineserver", "receiver wineserver"):
                print("  %-26s %8.1f     %8.1f" % (role, best([r["memory"][role] for r in app_runs]),
                                                     mid_run["memory"][role]))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
        if STARTED_ENV:
            subprocess.run([WINE_ENV, "stop", STARTED_ENV], stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            shutil.rmtree(STARTED_ENV, ignore_errors=True)


if __name__ == "__main__":
    main()
