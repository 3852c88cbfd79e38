#!/usr/bin/env python3
"""Transfer benchmarks: figures only, nothing asserted.

Between two hosts of a test network, under the same Wine, in one run, each
end of the program against a bare Winsock loop doing the same work in the
same pieces (rawsock.exe; the program's TRANSFER_PIECE_SIZE from
app/constants.h, or --piece BYTES), medians of --repeat runs:

  pieces   the bare loops alone, sending --size MiB from memory and from a
           file, at each of --pieces sizes: what the piece size is worth on
           this machine and this Wine.

  send     1 GiB from a file to a bare sink that reads into memory: the bare
           loop from memory and from the file (read a chunk, send it), and
           the program's sending side; times are the sink's, first to last
           byte; the program's as a ratio to the bare loop from the file.
  receive  1 GiB from a bare source that sends from memory: into a bare loop
           to memory and to a file (receive up to a chunk, write it), and
           into the program's receiving side (the source speaks the transfer
           header, the request is accepted, then the data starts); times are
           the source's, first data byte to the receiver's close; the
           program's as a ratio to the bare loop to the file.
  many     10,000 files of 4 KiB from a bare source: the program's
           receiving side against a bare create-and-write loop of as many
           files in one folder (the floor of storing them), and the time
           from the batch's header to the request window listing them; then
           the same files sent by the program (their folder dropped on its
           window) into a bare sink, against a bare loop that opens, reads,
           sends and closes each file in turn.
  e2e      one copy sending 1 GiB to another: first to last byte landing in
           the receiver's folder, the Yes to each side's completion, and how
           much later the sender completes than the receiver; a 1 GiB batch
           refused, from the No to the sender's box; peak memory (VmHWM) of
           both copies and both wineservers.

  FT_BUILD_DIR=build/win python3 bench/transfer/run_bench.py [--repeat N] [--size MIB]
      [--only pieces,send,receive,many,e2e] [--exe PATH]... [--piece BYTES] [--pieces B,B,...]

--size replaces the 1 GiB of the send, receive and e2e sections (quicker
runs, more of them, on a busy machine).

With --exe given more than once, the program figures are taken for each
build in turn, in the same run (to compare a change with the build before
it). Uses the Wine environment of FT_TESTENV_DIR when one is running there,
and otherwise starts one of its own (and stops it at the end).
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
TRANSFER_PORT = 8888
GIB = 1 << 30
MIB = 1 << 20
MANY_FILES = 10000
MANY_SIZE = 4096
RUN_TIMEOUT = 1800

STARTED_ENV = own_wine_env(BUILD_DIR)


def program_piece_size():
    """TRANSFER_PIECE_SIZE as app/constants.h spells it (e.g. 256 * 1024)."""
    import re
    with open(os.path.join(SOURCE_DIR, "app", "constants.h")) as f:
        match = re.search(r"TRANSFER_PIECE_SIZE\s*=\s*([0-9 *]+);", f.read())
    value = 1
    for factor in match.group(1).split("*"):
        value *= int(factor)
    return value


# The piece the bare loops move (set from the arguments).
PIECE = program_piece_size()


def piece_args(piece=None):
    return ["--piece", str(piece or PIECE)]

import ftharness as h  # noqa: E402  (reads FT_TESTENV_DIR when imported)
from testnet import TestNet  # noqa: E402
from send_support import add_target, box_texts, request_window, wait_for, write_big_file  # noqa: E402
import xdnd_drop  # noqa: E402


def mb_per_s(nbytes, seconds):
    return nbytes / seconds / MIB if seconds > 0 else float("nan")


def median(values):
    values = sorted(v for v in values if v == v)
    if not values:
        return float("nan")
    middle = len(values) // 2
    return values[middle] if len(values) % 2 else (values[middle - 1] + values[middle]) / 2


def runs_text(values):
    return ", ".join("%.2f" % v for v in values)


def line(label, seconds, nbytes=None, runs=None):
    rate = "  %7.1f MB/s" % mb_per_s(nbytes, seconds) if nbytes else ""
    print("  %-52s %8.2f s%s%s" % (label, seconds, rate, "   (runs: %s)" % runs_text(runs) if runs else ""))


def program_line(exe, runs, nbytes, baseline_runs, ratio_label):
    """A program's figure and its ratio to a baseline, by medians."""
    line("program %s" % os.path.basename(exe), median(runs), nbytes, runs)
    print("  %-52s %8.3f" % ("  " + ratio_label, median(baseline_runs) / median(runs)))


# --- processes on the hosts ---------------------------------------------------------

def json_result(path):
    with open(path) as f:
        return json.loads(f.read().strip().splitlines()[-1])


def start_rawsock(host, folder, args):
    """rawsock on a host; returns (process, path of its output)."""
    out = os.path.join(folder, "rawsock-%d.json" % time.monotonic_ns())
    with open(out, "wb") as log:
        proc = host.popen(["wine", RAWSOCK] + [str(a) for a in args], stdout=log, stderr=subprocess.DEVNULL,
                          stdin=subprocess.DEVNULL)
    return proc, out


def start_sink(host, folder, out_file=None, piece=None):
    proc, out = start_rawsock(host, folder, ["recv", TRANSFER_PORT] + ([host.winpath(out_file)] if out_file else []) +
                              piece_args(piece))
    wait_for(lambda: os.path.exists(out) and b"listening" in open(out, "rb").read(), 60, "rawsock to listen")
    return proc, out


def process_pid(host, name):
    """The Linux pid of a Windows program on a host: of the processes whose
    command line names it (the launchers too), the one holding most memory."""
    out = subprocess.run(["ip", "netns", "pids", host.netns], capture_output=True, text=True).stdout
    found = []
    for pid in out.split():
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                if name.encode() in f.read():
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
            for entry in f:
                if entry.startswith("VmHWM:"):
                    return int(entry.split()[1]) / 1024
    except OSError:
        pass
    return float("nan")


def start_copy(host, exe):
    return h.App(host, cwd=tempfile.mkdtemp(prefix="app-", dir=host.dir), exe=exe)


def stop_copy(app):
    try:
        app.close(timeout=60)
    except Exception:
        app.kill()
    shutil.rmtree(app.cwd, ignore_errors=True)


def list_and_send(sender, folder, paths, target):
    """Lists `paths` (all in one folder) on a sending copy through its Open
    dialog, as a user picks them, selects them all and presses Send."""
    source = os.path.dirname(paths[0])
    assert all(os.path.dirname(p) == source for p in paths)
    names_file = os.path.join(folder, "names-%d.txt" % time.monotonic_ns())
    with open(names_file, "wb") as f:
        f.write(b"".join(os.path.basename(p).encode("gbk") + b"\r\n" for p in paths))
    sender.command(h.ID_ADD)
    code, out = sender.driver("open-dialog-list", sender.host.winpath(source).encode("gbk").hex(),
                              sender.host.winpath(names_file), len(paths), timeout=RUN_TIMEOUT)
    assert code == 0, out
    assert sender.driver("list-select-all", sender.hwnd, h.ID_LIST)[0] == 0
    add_target(sender, target)
    sender.command(h.ID_SEND)


def wait_box(app, expected=("提示", "文件传输完成！")):
    box = app.msgbox(RUN_TIMEOUT * 1000)
    assert box is not None and (expected is None or box_texts(box) == expected), box and box_texts(box)
    app.close_msgbox(box)
    return box_texts(box)


# --- sending side -------------------------------------------------------------------

def raw_send(sender_host, receiver_host, folder, size, from_file=None, list_file=None, piece=None):
    sink, sink_out = start_sink(receiver_host, folder, piece=piece)
    args = ["send", receiver_host.address, TRANSFER_PORT]
    if list_file:
        args += ["--list", sender_host.winpath(list_file)]
    else:
        args += [size] + ([sender_host.winpath(from_file)] if from_file else [])
    args += piece_args(piece)
    sender_host.run(["wine", RAWSOCK] + [str(a) for a in args], timeout=RUN_TIMEOUT)
    sink.wait(timeout=RUN_TIMEOUT)
    return json_result(sink_out)["seconds"]


def program_send(sender_host, receiver_host, folder, paths, exe):
    """The program's sending side into a bare sink; the sink's seconds and the
    sender's peak memory."""
    sink, sink_out = start_sink(receiver_host, folder)
    sender = start_copy(sender_host, exe)
    try:
        list_and_send(sender, folder, paths, receiver_host.address)
        sink.wait(timeout=RUN_TIMEOUT)
        wait_box(sender)
        return json_result(sink_out)["seconds"], peak_memory_mib(process_pid(sender_host, os.path.basename(exe)))
    finally:
        stop_copy(sender)


# --- receiving side -----------------------------------------------------------------

def raw_receive(sender_host, receiver_host, folder, size, to_file):
    target = os.path.join(folder, "raw-out.bin") if to_file else None
    sink, _ = start_sink(receiver_host, folder, target)
    _, source_out = start_rawsock(sender_host, folder, ["send", receiver_host.address, TRANSFER_PORT, size] + piece_args())
    sink.wait(timeout=RUN_TIMEOUT)
    wait_for(lambda: os.path.exists(source_out) and b"seconds" in open(source_out, "rb").read(), 60, "the source")
    if target and os.path.exists(target):
        os.remove(target)
    return json_result(source_out)["seconds"]


def program_receive(sender_host, receiver_host, folder, exe, size=None, list_file=None, file_count=1):
    """A bare source sending a batch into the program's receiving side. Returns
    the source's seconds (first data byte to the receiver's close), the time
    from the source's start to the request window, and the receiver's peak
    memory."""
    receiver = start_copy(receiver_host, exe)
    go = os.path.join(folder, "go-%d" % time.monotonic_ns())
    args = ["send", receiver_host.address, TRANSFER_PORT]
    args += ["--list", sender_host.winpath(list_file), "--batch"] if list_file else [size, "--batch", "big.bin"]
    args += ["--go", sender_host.winpath(go)] + piece_args()
    try:
        started = time.monotonic()
        source, source_out = start_rawsock(sender_host, folder, args)
        dialog = request_window(receiver_host, sender_host.address, timeout_ms=RUN_TIMEOUT * 1000)
        to_request = time.monotonic() - started
        assert dialog is not None, "no request window"
        assert receiver.driver("command", dialog, 1)[0] == 0
        assert receiver.driver("wait-gone", dialog, 30000)[0] == 0
        open(go, "w").close()
        source.wait(timeout=RUN_TIMEOUT)
        wait_box(receiver)
        result = json_result(source_out)
        assert result["bytes"] > 0, result
        received = os.listdir(os.path.join(receiver.cwd, "Received"))
        assert len(received) == file_count, len(received)
        return result["seconds"], to_request, peak_memory_mib(process_pid(receiver_host, os.path.basename(exe)))
    finally:
        stop_copy(receiver)


# --- one copy to another ------------------------------------------------------------

class SizeWatch(threading.Thread):
    """Notes when the files growing in a folder first hold data and when they
    reach a size together (a file grows under a temporary name)."""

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


def end_to_end(net, folder, path, size, exe, answer=1):
    """One batch from a sending copy to a receiving copy whose user answers
    `answer` (1 Yes, 2 No). Timings in seconds from the answer, peak memory."""
    sender_host, receiver_host = net.hosts
    sender = start_copy(sender_host, exe)
    receiver = start_copy(receiver_host, exe)
    try:
        list_and_send(sender, folder, [path], receiver_host.address)
        dialog = request_window(receiver_host, sender_host.address, timeout_ms=120000)
        assert dialog is not None, "no request window"
        watch = SizeWatch(os.path.join(receiver.cwd, "Received"), size)
        watch.start()
        done, boxes = {}, {}

        def wait_for_box(name, app):
            box = app.msgbox(RUN_TIMEOUT * 1000)
            done[name] = time.monotonic()
            boxes[name] = box_texts(box)
            if box:
                app.close_msgbox(box)

        # The sender's waiter runs before the answer, so that its box is seen
        # as soon as it shows (a refused batch shows no box on the receiver).
        roles = (("sender", sender), ("receiver", receiver)) if answer == 1 else (("sender", sender),)
        waiters = [threading.Thread(target=wait_for_box, args=role) for role in roles]
        waiters[0].start()
        time.sleep(3)  # the driver has started and polls for the box
        assert receiver.driver("command", dialog, answer)[0] == 0
        answered = time.monotonic()
        for waiter in waiters[1:]:
            waiter.start()
        for waiter in waiters:
            waiter.join(RUN_TIMEOUT)
        watch.stop = True
        watch.join(5)
        if answer == 1:
            assert boxes["receiver"] == ("提示", "文件传输完成！"), boxes
        return {
            "data": (watch.full - watch.first) if watch.first and watch.full else float("nan"),
            "to_receiver": done.get("receiver", float("nan")) - answered,
            "to_sender": done["sender"] - answered,
            "sender_box": boxes["sender"],
            "memory": {
                "sender": peak_memory_mib(process_pid(sender_host, os.path.basename(exe))),
                "receiver": peak_memory_mib(process_pid(receiver_host, os.path.basename(exe))),
                "sender wineserver": peak_memory_mib(wineserver_pid(sender_host)),
                "receiver wineserver": peak_memory_mib(wineserver_pid(receiver_host)),
            },
        }
    finally:
        for app in (sender, receiver):
            stop_copy(app)


# --- the sections -------------------------------------------------------------------

def bench_one_end(title, size, repeat, exes, bare_loops, program_run):
    """Runs the bare loops (label -> run) and the program (exe -> (seconds,
    peak memory)) in turn, `repeat` times, and prints their medians; the
    program's as a ratio to the last bare loop, the one doing its work."""
    bare = {label: [] for label in bare_loops}
    program = {exe: [] for exe in exes}
    memory = {exe: [] for exe in exes}
    for _ in range(repeat):
        for label, run in bare_loops.items():
            bare[label].append(run())
        for exe in exes:
            seconds, peak = program_run(exe)
            program[exe].append(seconds)
            memory[exe].append(peak)
    print("\n" + title)
    for label, runs in bare.items():
        line(label, median(runs), size, runs)
    labels = list(bare_loops)
    for exe in exes:
        line("program %s" % os.path.basename(exe), median(program[exe]), size, program[exe])
        print("  %-52s %8.3f   (to the %s: %.3f); peak memory %.1f MiB" % (
            "  ratio to the " + labels[-1], median(bare[labels[-1]]) / median(program[exe]), labels[0],
            median(bare[labels[0]]) / median(program[exe]), median(memory[exe])))
        # Each round's program run against the bare loop run just before it:
        # steadier than the ratio of medians when the machine's load changes.
        paired = [b / p for b, p in zip(bare[labels[-1]], program[exe]) if p > 0]
        print("  %-52s %8.3f   (rounds: %s)" % ("  median of each round's ratio", median(paired), runs_text(paired)))


def bench_pieces(net, folder, big, size, repeat, pieces):
    """The bare sending loop at each piece size, from memory and from a file."""
    sender_host, receiver_host = net.hosts
    print("\nBare loops sending %d MiB into a bare sink, by piece size (sink's first to last byte)" % (size // MIB))
    for piece in pieces:
        memory = [raw_send(sender_host, receiver_host, folder, size, piece=piece) for _ in range(repeat)]
        from_file = [raw_send(sender_host, receiver_host, folder, size, from_file=big, piece=piece)
                     for _ in range(repeat)]
        line("%7d KiB pieces, from memory" % (piece // 1024), median(memory), size, memory)
        line("%7d KiB pieces, from the file" % (piece // 1024), median(from_file), size, from_file)


def bench_send(net, folder, big, size, exes, repeat):
    sender_host, receiver_host = net.hosts
    bench_one_end(
        "Sending %d MiB into a bare sink (sink's first to last byte)" % (size // MIB), size, repeat, exes,
        {"bare loop from memory": lambda: raw_send(sender_host, receiver_host, folder, size),
         "bare loop from the file": lambda: raw_send(sender_host, receiver_host, folder, size, from_file=big)},
        lambda exe: program_send(sender_host, receiver_host, folder, [big], exe))


def bench_receive(net, folder, size, exes, repeat):
    sender_host, receiver_host = net.hosts

    def program_run(exe):
        seconds, _, peak = program_receive(sender_host, receiver_host, folder, exe, size=size)
        return seconds, peak
    bench_one_end(
        "Receiving %d MiB from a bare source (source's first data byte to the receiver's close)" % (size // MIB),
        size, repeat, exes,
        {"bare loop to memory": lambda: raw_receive(sender_host, receiver_host, folder, size, to_file=False),
         "bare loop to a file": lambda: raw_receive(sender_host, receiver_host, folder, size, to_file=True)},
        program_run)


def bench_many(net, folder, exes, repeat):
    sender_host, receiver_host = net.hosts
    many = os.path.join(folder, "many")
    os.makedirs(many, exist_ok=True)
    block = os.urandom(MANY_SIZE)
    for i in range(MANY_FILES):
        path = os.path.join(many, "f%05d.bin" % i)
        with open(path, "wb") as f:
            f.write(block)
    list_file = os.path.join(folder, "many.txt")
    with open(list_file, "wb") as f:
        f.write(b"".join(sender_host.winpath(os.path.join(many, "f%05d.bin" % i)).encode("gbk") + b"\r\n"
                         for i in range(MANY_FILES)))

    # The receiving side only: the sending side would need the names picked
    # in Wine's Open dialog, which took over a minute for a thousand of them
    # in a folder of 10,000 files.
    floors = []
    program_receives = {exe: [] for exe in exes}
    to_request = {exe: [] for exe in exes}
    for _ in range(repeat):
        floor_dir = os.path.join(receiver_host.dir, "floor-%d" % time.monotonic_ns())
        result = receiver_host.run(["wine", RAWSOCK, "create", receiver_host.winpath(floor_dir), str(MANY_FILES),
                                    str(MANY_SIZE)] + piece_args(), timeout=RUN_TIMEOUT)
        floors.append(json.loads(result.stdout.decode().strip().splitlines()[-1])["seconds"])
        shutil.rmtree(floor_dir, ignore_errors=True)
        for exe in exes:
            seconds, request_s, _ = program_receive(sender_host, receiver_host, folder, exe, list_file=list_file,
                                                    file_count=MANY_FILES)
            program_receives[exe].append(seconds)
            to_request[exe].append(request_s)
    total = MANY_FILES * MANY_SIZE
    print("\n%d files of %d bytes, received" % (MANY_FILES, MANY_SIZE))
    line("floor: bare create-and-write loop", median(floors), total, floors)
    for exe in exes:
        program_line(exe, program_receives[exe], total, floors, "ratio to the floor")
        line("header to the request window listing them", median(to_request[exe]), None, to_request[exe])
    bench_many_sent(net, folder, many, list_file, exes, repeat)


def program_send_folder(sender_host, receiver_host, folder, many, file_count, exe):
    """The program's sending side of every file of folder `many`, dropped on
    its window as from a file manager, into a bare sink: the sink's seconds,
    or None when the copy takes no drop."""
    sink, sink_out = start_sink(receiver_host, folder)
    sender = start_copy(sender_host, exe)
    try:
        found = sender_host.xdotool("search", "--name", "文件传输 - 发送器").split()
        point = sender.driver_json("client-point", sender.hwnd, 200, 230)
        if len(found) != 1 or not xdnd_drop.drop_files(sender_host.env["DISPLAY"], int(found[0]), point["x"],
                                                       point["y"], [many]):
            return None
        wait_for(lambda: len(sender.list_items()["items"]) == file_count, 300, "the dropped files in the list")
        assert sender.driver("list-select-all", sender.hwnd, h.ID_LIST)[0] == 0
        add_target(sender, receiver_host.address)
        sender.command(h.ID_SEND)
        sink.wait(timeout=RUN_TIMEOUT)
        wait_box(sender)
        return json_result(sink_out)["seconds"]
    except AssertionError:
        return None  # a copy without drops (the driver's client-point works on any)
    finally:
        stop_copy(sender)
        if sink.poll() is None:
            sink.kill()


def bench_many_sent(net, folder, many, list_file, exes, repeat):
    sender_host, receiver_host = net.hosts
    raws, programs = [], {exe: [] for exe in exes}
    for _ in range(repeat):
        raws.append(raw_send(sender_host, receiver_host, folder, None, list_file=list_file))
        for exe in exes:
            seconds = program_send_folder(sender_host, receiver_host, folder, many, MANY_FILES, exe)
            if seconds is not None:
                programs[exe].append(seconds)
    total = MANY_FILES * MANY_SIZE
    print("\n%d files of %d bytes, sent (the folder dropped on the window) into a bare sink" % (MANY_FILES, MANY_SIZE))
    line("bare loop: per file open, read, send, close", median(raws), total, raws)
    for exe in exes:
        if programs[exe]:
            program_line(exe, programs[exe], total, raws, "ratio to the bare loop")
        else:
            print("  %-52s %s" % ("program %s" % os.path.basename(exe), "takes no dropped folder"))


def raw_file_to_file(net, folder, big, size):
    """The bare loop doing both ends' work: from a file, into a file."""
    sender_host, receiver_host = net.hosts
    target = os.path.join(folder, "raw-out.bin")
    sink, sink_out = start_sink(receiver_host, folder, target)
    sender_host.run(["wine", RAWSOCK, "send", receiver_host.address, str(TRANSFER_PORT), str(size),
                     sender_host.winpath(big)] + piece_args(), timeout=RUN_TIMEOUT)
    sink.wait(timeout=RUN_TIMEOUT)
    os.remove(target)
    return json_result(sink_out)["seconds"]


def bench_end_to_end(net, folder, big, size, mid, exes, repeat):
    raw, runs_of = [], {exe: [] for exe in exes}
    for _ in range(repeat):
        raw.append(raw_file_to_file(net, folder, big, size))
        for exe in exes:
            runs_of[exe].append(end_to_end(net, folder, big, size, exe))
    print("\nOne copy to another, %d MiB" % (size // MIB))
    line("bare loop, file to file", median(raw), size, raw)
    for exe in exes:
        runs = runs_of[exe]
        data = [r["data"] for r in runs]
        to_receiver = [r["to_receiver"] for r in runs]
        to_sender = [r["to_sender"] for r in runs]
        lag = [s - r for s, r in zip(to_sender, to_receiver)]
        print("program %s" % exe)
        line("first to last byte in the receiver's folder", median(data), size, data)
        print("  %-52s %8.3f" % ("  ratio to the bare loop", median(raw) / median(data)))
        line("Yes to the receiver's completion", median(to_receiver), None, to_receiver)
        line("Yes to the sender's completion", median(to_sender), None, to_sender)
        line("the sender's completion after the receiver's", median(lag), None, lag)
        refusals = [end_to_end(net, folder, big, size, exe, answer=2) for _ in range(repeat)]
        refused = [r["to_sender"] for r in refusals]
        line("refused: No to the sender's box", median(refused), None, refused)
        print("  %-52s %s" % ("  the box", refusals[0]["sender_box"]))
        mid_run = end_to_end(net, folder, mid, 100 * MIB, exe)
        print("  peak memory (VmHWM, MiB)      %4d MiB file  100 MiB file" % (size // MIB))
        for role in ("sender", "receiver", "sender wineserver", "receiver wineserver"):
            print("    %-26s %8.1f     %8.1f" % (role, median([r["memory"][role] for r in runs]),
                                                 mid_run["memory"][role]))


def main():
    global PIECE
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--repeat", type=int, default=3, help="runs of each measurement (the median is reported)")
    parser.add_argument("--only", default="pieces,send,receive,many,e2e", help="sections to run, comma-separated")
    parser.add_argument("--exe", action="append", help="the program to measure (repeatable; default: this build's)")
    parser.add_argument("--size", type=int, default=GIB // MIB, help="MiB moved in the send, receive and e2e runs")
    parser.add_argument("--piece", type=int, default=PIECE, help="bytes the bare loops move at a time "
                        "(default: the program's TRANSFER_PIECE_SIZE)")
    parser.add_argument("--pieces", default="8192,65536,262144,1048576,4194304",
                        help="piece sizes of the pieces section, comma-separated")
    args = parser.parse_args()
    PIECE = args.piece
    exes = [os.path.abspath(e) for e in args.exe] if args.exe else [h.APP_EXE]
    sections = args.only.split(",")

    folder = tempfile.mkdtemp(prefix="ft-bench-")
    try:
        with TestNet(2, tag="bench") as net:
            sender_host, receiver_host = net.hosts
            print("hosts %s -> %s, Wine %s, bare loops in pieces of %d bytes" % (
                sender_host.address, receiver_host.address,
                subprocess.run(["wine", "--version"], capture_output=True, text=True).stdout.strip(), PIECE))
            size = args.size * MIB
            big = os.path.join(folder, "big.bin")
            mid = os.path.join(folder, "mid.bin")
            write_big_file(big, size)
            write_big_file(mid, 100 * MIB)
            if "pieces" in sections:
                bench_pieces(net, folder, big, size, args.repeat, [int(p) for p in args.pieces.split(",")])
            if "send" in sections:
                bench_send(net, folder, big, size, exes, args.repeat)
            if "receive" in sections:
                bench_receive(net, folder, size, exes, args.repeat)
            if "many" in sections:
                bench_many(net, folder, exes, args.repeat)
            if "e2e" in sections:
                bench_end_to_end(net, folder, big, size, mid, exes, args.repeat)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
        if STARTED_ENV:
            subprocess.run([WINE_ENV, "stop", STARTED_ENV], stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            shutil.rmtree(STARTED_ENV, ignore_errors=True)


if __name__ == "__main__":
    main()
