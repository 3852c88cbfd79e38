#!/usr/bin/env python3
"""Download server benchmarks: figures only, nothing asserted.

The program runs on one host of a test network and the clients on another,
under the same Wine, in one run:
  1. a 1 GiB file downloaded from the program, beside a bare Winsock loop
     (raw_file_server.exe) sending the same file in pieces of each size of
     --raw-piece (default 8 KiB, as the program's first builds sent, and
     1 MiB, the program's largest piece now);
  2. CLIENTS concurrent clients (default 50), each fetching the page and a
     small file over and over for SECONDS (default 30): answers served,
     failures, and latency median and 99th percentile;
  3. HELD silent connections and HELD downloads read at 1 KiB/s (default
     100 each) held open, while the page is fetched and a new download
     started 20 times each: their latencies, and the program's threads and
     resident memory before and meanwhile.

  FT_BUILD_DIR=build/win python3 bench/http/run_bench.py [--repeat N] [--clients N] [--seconds S]
      [--held N] [--exe PATH]... [--raw-piece BYTES]...

--repeat 0, --clients 0 or --held 0 leave that part out. With several --exe
(another build of the program, e.g. an older commit built beside this one),
each is measured in turn in the same run, on the same hosts.

Uses the Wine environment of FT_TESTENV_DIR when one is running there, and
otherwise starts one of its own (and stops it at the end).
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SOURCE_DIR = os.environ.get("FT_SOURCE_DIR") or os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD_DIR = os.path.abspath(os.environ.get("FT_BUILD_DIR") or os.path.join(SOURCE_DIR, "build", "win"))
os.environ["FT_BUILD_DIR"] = BUILD_DIR
os.environ["FT_SOURCE_DIR"] = SOURCE_DIR
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "support"))

from bench_env import WINE_ENV, own_wine_env  # noqa: E402
RAW_SERVER = os.path.join(BUILD_DIR, "raw_file_server.exe")
CLIENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "http_client_load.py")
PROBE = os.path.join(SOURCE_DIR, "tests", "http", "http_probe.py")
HELD_SAMPLES = 20
HTTP_PORT = 8080
RAW_PORT = 9080
GIB = 1 << 30
MIB = 1 << 20
SMALL_SIZE = 16 * 1024


STARTED_ENV = own_wine_env(BUILD_DIR)

import ftharness  # noqa: E402  (needs the environment above)
import testnet  # noqa: E402


def client_run(client, *args, timeout=600):
    proc = client.raw([sys.executable, CLIENT] + [str(a) for a in args], stdout=subprocess.PIPE)
    out, _ = proc.communicate(timeout=timeout)
    if proc.returncode != 0:
        raise RuntimeError("client %s failed" % (args,))
    return json.loads(out)


def raw_download(server, client, path, workdir, piece):
    """One run of the bare loop: start it on the server host, fetch from it."""
    log = os.path.join(workdir, "raw_server.out")
    with open(log, "wb") as out:
        proc = server.popen(["wine", RAW_SERVER, str(RAW_PORT), server.winpath(path), str(piece)], stdout=out,
                            stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    deadline = time.time() + 60
    while time.time() < deadline:
        with open(log, "rb") as f:
            if b"listening" in f.read():
                break
        time.sleep(0.1)
    result = client_run(client, "download", server.address, RAW_PORT, "/")
    proc.wait(timeout=60)
    return result


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))] if ordered else float("nan")


def make_big_file(path, size):
    block = os.urandom(MIB + 7)
    with open(path, "wb") as f:
        left = size
        while left:
            part = block[:min(left, len(block))]
            f.write(part)
            left -= len(part)


def piece_label(piece):
    if piece == 0:
        return "TransmitFile"
    return "%d KiB" % (piece // 1024) if piece < MIB else "%d MiB" % (piece // MIB)


def measure_download(server, client, big, folder, repeat, raw_pieces):
    print("1 GiB download, %d runs each (program on %s, client on %s)" % (repeat, server.name, client.name))
    raw_rates = {piece: [] for piece in raw_pieces}
    http_rates = []
    for _ in range(repeat):
        line = []
        for piece in raw_pieces:
            raw = raw_download(server, client, big, folder, piece)
            raw_rates[piece].append(raw["bytes"] / raw["seconds"] / MIB)
            line.append("bare loop (%s) %7.1f MiB/s" % (piece_label(piece), raw_rates[piece][-1]))
        http = client_run(client, "download", server.address, HTTP_PORT, "/big.bin")
        http_rates.append(http["bytes"] / http["seconds"] / MIB)
        print("  " + "   ".join(line) + "   download server %7.1f MiB/s" % http_rates[-1])
    http_median = statistics.median(http_rates)
    print("  median: download server %.1f MiB/s" % http_median)
    for piece in raw_pieces:
        # Each pair ran back to back, under much the same load of the machine.
        print("  bare loop (%s): median %.1f MiB/s, ratio %.2f, median of the ratios of each pair %.2f" % (
            piece_label(piece), statistics.median(raw_rates[piece]), http_median / statistics.median(raw_rates[piece]),
            statistics.median(h / r for h, r in zip(http_rates, raw_rates[piece]))))
    return http_median


def measure_load(server, client, clients, seconds):
    print("\n%d clients for %.0f s, each: page, then a %d KiB file, again and again" % (
        clients, seconds, SMALL_SIZE // 1024))
    load = client_run(client, "load", server.address, HTTP_PORT, clients, seconds, "/small.bin",
                      timeout=seconds + 300)
    served = len(load["page"]) + len(load["small"])
    print("  answers served: %d (%.0f/s), failed: %d" % (served, served / load["seconds"], load["failed"]))
    for kind in ("page", "small"):
        values = load[kind]
        print("  %-5s latency: median %.1f ms, p99 %.1f ms (%d answers)" % (
            kind, 1000 * statistics.median(values) if values else float("nan"),
            1000 * percentile(values, 0.99), len(values)))
    if load["errors"]:
        print("  first errors:", "; ".join(load["errors"]))


def measure_held(server, client, app, held):
    print("\n%d silent connections and %d downloads read at 1 KiB/s held open; meanwhile %d times each "
          "the page and a new download" % (held, held, HELD_SAMPLES))
    proc = client.raw([sys.executable, PROBE, "hold", server.address, b"big.bin".hex(), held, held, HELD_SAMPLES,
                       app.proc.pid], stdout=subprocess.PIPE)
    out, _ = proc.communicate(timeout=600)
    if proc.returncode != 0:
        raise RuntimeError("the hold probe failed")
    result = json.loads(out)
    for kind, label in (("page_seconds", "page (whole answer)"), ("download_seconds", "new download (first data)")):
        values = result[kind]
        print("  %-26s median %.1f ms, p95 %.1f ms, max %.1f ms" % (
            label, 1000 * statistics.median(values), 1000 * percentile(values, 0.95), 1000 * max(values)))
    print("  still connected afterwards: %d silent, %d slow; slow downloads started: %d" % (
        result["silent_open"], result["slow_open"], result["slow_started"]))
    print("  program: threads %d -> %d, resident memory %.1f -> %.1f MiB, file descriptors %d -> %d" % (
        result["before"]["threads"], result["during"]["threads"], result["before"]["rss_kib"] / 1024,
        result["during"]["rss_kib"] / 1024, result["before"]["fds"], result["during"]["fds"]))


def measure_many(server, client, app, count):
    print("\n%d downloads at once, each read to the end of its head only" % count)
    proc = client.raw([sys.executable, PROBE, "many", server.address, b"big.bin".hex(), count, 10, app.proc.pid],
                      stdout=subprocess.PIPE)
    out, _ = proc.communicate(timeout=600)
    if proc.returncode != 0:
        raise RuntimeError("the many probe failed")
    result = json.loads(out)
    print("  answers: %s after %.1f s" % (result["statuses"], result["held_after_seconds"]))
    print("  program: threads %d -> %d, resident memory %.1f -> %.1f MiB, file descriptors %d -> %d" % (
        result["before"]["threads"], result["during"]["threads"], result["before"]["rss_kib"] / 1024,
        result["during"]["rss_kib"] / 1024, result["before"]["fds"], result["during"]["fds"]))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--repeat", type=int, default=3, help="downloads of each kind (default 3; 0 skips them)")
    parser.add_argument("--clients", type=int, default=50)
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("--held", type=int, default=100, help="silent and slow connections held (default 100 each)")
    parser.add_argument("--many", type=int, default=600, help="downloads opened at once (default 600; 0 skips them)")
    parser.add_argument("--exe", action="append", help="the program to measure (repeatable; default: this build's)")
    parser.add_argument("--raw-piece", type=int, action="append",
                        help="bytes of each send of the bare loop, 0 for one TransmitFile (repeatable; default 8192 and 1048576)")
    args = parser.parse_args()
    exes = args.exe or [ftharness.APP_EXE]
    raw_pieces = args.raw_piece or [8192, MIB]

    folder = tempfile.mkdtemp(prefix="fthbench", dir="/tmp")
    try:
        big = os.path.join(folder, "big.bin")
        make_big_file(big, GIB)
        with open(os.path.join(folder, "small.bin"), "wb") as f:
            f.write(os.urandom(SMALL_SIZE))
        with testnet.TestNet(2, tag="httpbench") as net:
            server, client = net.hosts
            for exe in exes:
                print("\n=== %s" % exe)
                app = ftharness.App(server, cwd=tempfile.mkdtemp(prefix="app-", dir=server.dir), exe=exe)
                app.add_files(folder, ["big.bin", "small.bin"])
                if args.repeat > 0:
                    measure_download(server, client, big, folder, args.repeat, raw_pieces)
                if args.clients > 0:
                    measure_load(server, client, args.clients, args.seconds)
                if args.held > 0:
                    measure_held(server, client, app, args.held)
                if args.many > 0:
                    measure_many(server, client, app, args.many)
                app.close()
    finally:
        shutil.rmtree(folder, ignore_errors=True)
        if STARTED_ENV:
            subprocess.run([WINE_ENV, "stop", STARTED_ENV], stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    main()
