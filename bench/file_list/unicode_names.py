#!/usr/bin/env python3
"""1,000 files with long names that code page 936 cannot spell (Korean,
Greek, accented Latin, an emoji; about 100 characters each, as many as a
Linux file name of 255 bytes holds), listed through
one Open dialog and through one drop of their folder: the time from the
dialog closing (or the drop being taken) to the list holding all of them.
Figures only, nothing asserted.

  FT_BUILD_DIR=build/win python3 bench/file_list/unicode_names.py [--repeat N]

Runs in network namespaces of its own (loopback only), on a display of its
own, with a copy of the test run's prefix without the virtual desktop (a
drop from X reaches the program only so). Uses the Wine environment of
FT_TESTENV_DIR when one is running there, and otherwise starts one.
"""
import argparse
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

FILE_COUNT = 1000


def make_files(folder):
    """FILE_COUNT files named in scripts code page 936 cannot spell, and a
    UTF-8 names file (with its mark) for the driver."""
    names = ["%04d_%s_%s_%s.txt" % (i, "보고서" * 8, "Ελληνικά" * 4, "naïve😀" * 6) for i in range(FILE_COUNT)]
    os.makedirs(folder)
    for name in names:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(b"x")
    names_file = folder + ".names"
    with open(names_file, "wb") as f:
        f.write(b"\xef\xbb\xbf" + b"".join(n.encode("utf-8") + b"\n" for n in names))
    return names_file


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--repeat", type=int, default=3, help="runs of each (default 3)")
    args = parser.parse_args()

    import ftharness
    import xdnd_drop
    work = tempfile.mkdtemp(prefix="ftubench", dir="/tmp")
    host = ftharness.OwnDisplayHost("ubench", virtual_desktop=False)
    try:
        folder = os.path.join(work, "名前 names")
        names_file = make_files(folder)
        print("%d files, names of about 100 characters outside code page 936" % FILE_COUNT)
        dialog, drop = [], []
        for _ in range(args.repeat):
            app = ftharness.App(host, cwd=tempfile.mkdtemp(prefix="app-", dir=work))
            app.command(ftharness.ID_ADD)
            result = app.driver_json("open-dialog-list", ftharness.hexutf8(host.winpath(folder)),
                                     host.winpath(names_file), FILE_COUNT, timeout=300)
            dialog.append(result["ms_to_filled"])
            app.close()

            app = ftharness.App(host, cwd=tempfile.mkdtemp(prefix="app-", dir=work))
            window = int(host.xdotool("search", "--name", "文件传输 - 发送器").split()[0])
            point = app.driver_json("item-point", app.hwnd, ftharness.ID_LIST, 0)
            started = time.monotonic()
            if not xdnd_drop.drop_files(host.env["DISPLAY"], window, point["x"], point["y"], [folder]):
                raise RuntimeError("the window refused the drop")
            taken = time.monotonic() - started
            waited = app.driver_json("wait-list-count", app.hwnd, ftharness.ID_LIST, FILE_COUNT, 120000, timeout=300)
            drop.append(1000 * taken + waited["ms"])
            print("  dialog closed to list filled: %.1f ms; drop started to list filled: %.1f ms" % (dialog[-1], drop[-1]))
            app.close()
        print("  median: dialog %.1f ms, drop %.1f ms" % (statistics.median(dialog), statistics.median(drop)))
    finally:
        host.shut_down()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    if os.environ.get("FT_TEST_OWN_NETWORK") == "1":
        main()
    else:
        # The environment is started here, outside; the measuring runs again
        # inside network namespaces of its own.
        started = own_wine_env(BUILD_DIR)
        try:
            import ftharness  # noqa: E402  (needs the environment above)
            code = subprocess.run(["unshare", "--net", "--mount", "sh", "-c", 'ip link set lo up && exec "$0" "$@"',
                                   sys.executable, os.path.abspath(__file__)] + sys.argv[1:],
                                  env=dict(os.environ, FT_TEST_OWN_NETWORK="1")).returncode
        finally:
            if started:
                subprocess.run([WINE_ENV, "stop", started], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        sys.exit(code)
