#!/usr/bin/env python3
"""File list benchmarks: figures only, nothing asserted.

The program runs on one host of a test network, under Wine:
  1. 1,000 files with long names (about 200 bytes each) picked in one Open
     dialog: time from the dialog closing to the list holding all of them;
  2. the download page with those 1,000 entries, fetched with curl from a
     second host: its size, time to first byte and time to the end;
  3. with --ref PATH (a build that reads the list entry by entry from the
     window thread, e.g. the 58bbd74 stand-in): the same page from that
     build, its list filled straight into the list box (its Open dialog
     takes a few names only).

  FT_BUILD_DIR=build/win python3 bench/file_list/run_bench.py [--repeat N] [--ref PATH]

Uses the Wine environment of FT_TESTENV_DIR when one is running there, and
otherwise starts one of its own (and stops it at the end).
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

SOURCE_DIR = os.environ.get("FT_SOURCE_DIR") or os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD_DIR = os.path.abspath(os.environ.get("FT_BUILD_DIR") or os.path.join(SOURCE_DIR, "build", "win"))
os.environ["FT_BUILD_DIR"] = BUILD_DIR
os.environ["FT_SOURCE_DIR"] = SOURCE_DIR
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "support"))

from bench_env import WINE_ENV, own_wine_env  # noqa: E402

HTTP_PORT = 8080
FILE_COUNT = 1000
PAGE_FETCHES = 20

STARTED_ENV = own_wine_env(BUILD_DIR)

import ftharness  # noqa: E402  (needs the environment above)
import testnet  # noqa: E402


def make_files(folder):
    """FILE_COUNT files with names of about 200 bytes in code page 936, and a
    file naming them one per line (for the driver)."""
    names = ["%04d_%s_%s.txt" % (i, "照片名称" * 6, "n" * 140) for i in range(FILE_COUNT)]
    for name in names:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(b"x")
    names_file = folder + ".names"
    with open(names_file, "wb") as f:
        f.write(b"".join(ftharness.gbk(n) + b"\n" for n in names))
    return names_file


def fetch_page(client, address):
    """(bytes, seconds to first byte, seconds to the end) of one page fetch."""
    proc = client.raw(["curl", "-s", "-o", "/dev/null", "-w", "%{size_download} %{time_starttransfer} %{time_total}",
                       "http://%s:%d/" % (address, HTTP_PORT)], stdout=subprocess.PIPE)
    out, _ = proc.communicate(timeout=120)
    size, first, total = out.decode().split()
    return int(size), float(first), float(total)


def page_figures(client, address, label):
    fetches = [fetch_page(client, address) for _ in range(PAGE_FETCHES)]
    print("  %s: %d bytes, first byte median %.1f ms (max %.1f), whole page median %.1f ms" % (
        label, fetches[0][0], 1000 * statistics.median(f[1] for f in fetches), 1000 * max(f[1] for f in fetches),
        1000 * statistics.median(f[2] for f in fetches)))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--repeat", type=int, default=3, help="dialog runs (default 3)")
    parser.add_argument("--exe", default=ftharness.APP_EXE, help="the program to measure")
    parser.add_argument("--ref", help="an older build to compare the page with")
    args = parser.parse_args()

    folder = tempfile.mkdtemp(prefix="ftlbench", dir="/tmp")
    try:
        names_file = make_files(folder)
        with testnet.TestNet(2, tag="listbench") as net:
            server, client = net.hosts
            folder_hex = server.winpath(folder).encode("gbk").hex()

            print("%d files with long names picked in one Open dialog (program on %s)" % (FILE_COUNT, server.name))
            times = []
            for _ in range(args.repeat):
                app = ftharness.App(server, cwd=tempfile.mkdtemp(prefix="app-", dir=server.dir), exe=args.exe)
                app.command(ftharness.ID_ADD)
                result = app.driver_json("open-dialog-list", folder_hex, server.winpath(names_file), FILE_COUNT,
                                         timeout=300)
                times.append(result["ms_to_filled"])
                print("  dialog closed to list filled: %.1f ms" % times[-1])
                last = app
                if len(times) < args.repeat:
                    app.close()
            print("  median %.1f ms" % statistics.median(times))

            print("\nthe page with %d entries, %d fetches from %s" % (FILE_COUNT, PAGE_FETCHES, client.name))
            page_figures(client, server.address, "this build")
            last.close()

            if args.ref:
                ref = ftharness.App(server, cwd=tempfile.mkdtemp(prefix="ref-", dir=server.dir), exe=args.ref)
                code, out = ref.driver("list-add", ref.hwnd, ftharness.ID_LIST, folder_hex,
                                       server.winpath(names_file), timeout=300)
                if code != 0:
                    raise RuntimeError("list-add failed: %s" % out)
                page_figures(client, server.address, "reference build")
                ref.close()
    finally:
        shutil.rmtree(folder, ignore_errors=True)
        if os.path.exists(folder + ".names"):
            os.remove(folder + ".names")
        if STARTED_ENV:
            subprocess.run([WINE_ENV, "stop", STARTED_ENV], stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    main()
