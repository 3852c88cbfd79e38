#!/usr/bin/env python3
"""Takes the pictures of the program that the documents show, as a user sees
it: the real FileTransfer.exe under Wine on a host of a test network, with a
second copy on another host that it lists as a target, on X displays of
their own (Xvfb, no window manager: Wine's virtual desktop draws the frame).

    scripts/take_screenshots.py                  # every picture, into docs/
    scripts/take_screenshots.py screenshot       # only docs/screenshot.png
    scripts/take_screenshots.py --out /tmp/pics --build build/win

Needs root (network namespaces) and a Windows build (./test.sh or
`cmake --build build/win`). The test run's Wine set-up is made in
BUILD/screenshots-env (about 1.5 GB while it runs) and removed at the end,
unless FT_TESTENV_DIR names one that is running (as inside a CTest run).
Nothing leaves the test network.

A scene is a list of (folder on the pictured host, file names) added through
the Open dialog, the entries then selected, the second copy chosen as the
target and, where the scene says so, a batch started: "waiting" pictures it
while the other user has not answered, "sending" while its data goes (over
a link held to LINK_RATE, so that the picture catches it mid-way). Pictures
of the second copy's windows (the request window, the incoming batch's
window) are taken in the same scene.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SUPPORT_DIR = os.path.join(SOURCE_DIR, "tests", "support")

# The README's picture and the user guide's. Folders are under the host's C:
# drive, as a user's files are.
SCENES = {
    "screenshot": {
        "files": [("users\\Public\\Documents", ["假期照片.zip", "报告.docx", "movie.mp4"])],
        "selected": [0, 2],
        "batch": "sending",
        "peer_pictures": {"incoming": "guide-incoming-window"},
    },
    "guide-main-window": {
        "files": [("users\\Public\\Documents", ["年终报告.docx"]),
                  ("users\\Public\\Pictures\\旅行照片", ["海边日落.jpg", "生日聚会.mp4", "IMG_0412.jpg"])],
        "selected": [1, 2],
        "batch": "waiting",
        "peer_pictures": {"request": "guide-request-window"},
    },
}
FILE_SIZE = 64 * 1024
# Files with a ".mp4" name are videos: large, so that a batch takes a while
# (sparse: nothing is written, and they read as zeros).
VIDEO_SIZE = 1536 << 20
# The sending host's link while a batch is pictured, and how long the batch
# runs before the picture (a tenth or so of the way at this rate).
LINK_RATE = "100mbit"
SENDING_FOR = 8
ID_BTN_YES = 1
# What the speed label says while the other user has not answered; it shows
# once the batch has waited a second.
WAITING_TEXT = "等待对方确认…"
WAITING_TIMEOUT = 20
# A peer's beacon comes every 5 seconds; a busy machine may lose one.
PEER_LISTED_TIMEOUT = 30


def make_files(host, folder, names):
    """The files in `folder` (a path below C:\\) of the host's prefix."""
    path = os.path.join(host.prefix, "drive_c", *folder.split("\\"))
    os.makedirs(path, exist_ok=True)
    for name in names:
        with open(os.path.join(path, name), "wb") as f:
            if name.endswith(".mp4"):
                f.truncate(VIDEO_SIZE)
            else:
                f.write(os.urandom(FILE_SIZE))


def wait_until_listed(app, address):
    """The index of `address` in the target box once the peer's beacon has
    put it there."""
    import ftharness as h
    deadline = time.time() + PEER_LISTED_TIMEOUT
    while time.time() < deadline:
        texts = app.list_texts(h.ID_COMBO)
        for index, text in enumerate(texts):
            if address in text:
                return index
        time.sleep(0.5)
    raise RuntimeError("the peer %s was not listed within %d s" % (address, PEER_LISTED_TIMEOUT))


def wait_window(host, window_class, title, timeout_ms=20000):
    """The handle of the window of `title` that the host's copy shows."""
    import ftharness as h
    code, out = host.driver("wait-window", window_class, timeout_ms, h.hexgbk(title))
    if code != 0:
        raise RuntimeError("no window %r on %s: %s" % (title, host.name, out))
    return int(out)


def wait_for_speed_label(app, text, timeout=WAITING_TIMEOUT):
    """Waits until the main window's speed label reads `text`."""
    import ftharness as h
    deadline = time.time() + timeout
    while time.time() < deadline:
        for control in app.controls():
            if control["class"] == "Static" and h.text_of(control["text"]) == text:
                return
        time.sleep(0.2)
    raise RuntimeError("the speed label never read %r" % text)


def start_batch(scene, app, host, peer, out_dir):
    """Presses Send and brings the batch where the scene pictures it,
    taking the pictures of the peer's windows on the way."""
    import ftharness as h
    pictures = scene.get("peer_pictures", {})
    host.hold_rate(LINK_RATE)
    app.command(h.ID_SEND)
    request = wait_window(peer, "Static", "来自 " + host.address + " 的文件传输请求")
    if "request" in pictures:
        h.screenshot(peer, os.path.join(out_dir, pictures["request"] + ".png"), request)
    if scene["batch"] == "waiting":
        wait_for_speed_label(app, WAITING_TEXT)
        return
    code, out = peer.driver("command", request, ID_BTN_YES)
    if code != 0:
        raise RuntimeError("the request window did not take Yes: %s" % out)
    time.sleep(SENDING_FOR)
    if "incoming" in pictures:
        incoming = wait_window(peer, "FileTransferIncomingBatch", "正在接收来自 " + host.address + " 的文件")
        h.screenshot(peer, os.path.join(out_dir, pictures["incoming"] + ".png"), incoming, settle=False)


def take_scene(scene, path, work_dir):
    """Sets the scene up on a new test network and writes the picture of the
    main window to `path` (and those of the peer's windows beside it)."""
    import ftharness as h
    import testnet
    displays = [os.path.join(work_dir, "display-main"), os.path.join(work_dir, "display-peer")]
    try:
        main_display = h.start_display(displays[0])
        peer_display = h.start_display(displays[1])
        with testnet.TestNet(1, tag="shot", display=main_display) as net:
            host = net.hosts[0]
            peer = net.add_host(display=peer_display)
            app = host.start_app()
            peer.start_app()
            for folder, names in scene["files"]:
                make_files(host, folder, names)
                app.command(h.ID_ADD)
                code, out = app.driver("open-dialog", h.hexutf8("C:\\" + folder), *[h.hexutf8(n) for n in names])
                if code != 0:
                    raise RuntimeError("the Open dialog did not take %s: %s" % (names, out))
            code, out = app.driver("list-select", app.hwnd, h.ID_LIST, *scene["selected"])
            if code != 0:
                raise RuntimeError("could not select %s: %s" % (scene["selected"], out))
            code, out = app.driver("combo-select", app.hwnd, h.ID_COMBO, wait_until_listed(app, peer.address))
            if code != 0:
                raise RuntimeError("could not choose the target: %s" % out)
            if scene.get("batch"):
                start_batch(scene, app, host, peer, os.path.dirname(path))
            h.screenshot(host, path, app.hwnd, settle=not scene.get("batch") == "sending")
            return app.info()
    finally:
        for folder in displays:
            h.stop_display(folder)


def run_env(build_dir):
    """The test run's Wine set-up to use: FT_TESTENV_DIR when it runs, else
    one of our own (returned as the second value, to be stopped)."""
    given = os.environ.get("FT_TESTENV_DIR")
    if given and os.path.exists(os.path.join(given, "env.sh")):
        return given, None
    own = os.path.join(build_dir, "screenshots-env")
    subprocess.run([os.path.join(SUPPORT_DIR, "wine_env.sh"), "start", own], check=True, stdin=subprocess.DEVNULL)
    return own, own


def main(argv):
    parser = argparse.ArgumentParser(description="Pictures of the program for the documents.")
    parser.add_argument("names", nargs="*", help="scenes to take (default: all): %s" % ", ".join(SCENES))
    parser.add_argument("--build", default=os.path.join(SOURCE_DIR, "build", "win"), help="Windows build folder")
    parser.add_argument("--out", default=os.path.join(SOURCE_DIR, "docs"), help="folder for NAME.png")
    args = parser.parse_args(argv)
    unknown = [n for n in args.names if n not in SCENES]
    if unknown:
        parser.error("no scene %s (there are: %s)" % (", ".join(unknown), ", ".join(SCENES)))
    build_dir = os.path.abspath(args.build)
    if not os.path.exists(os.path.join(build_dir, "FileTransfer.exe")):
        parser.error("no FileTransfer.exe in %s: build it first" % build_dir)
    env_dir, own_env = run_env(build_dir)
    os.environ.update(FT_BUILD_DIR=build_dir, FT_SOURCE_DIR=SOURCE_DIR, FT_TESTENV_DIR=env_dir)
    sys.path.insert(0, SUPPORT_DIR)
    work_dir = tempfile.mkdtemp(prefix="ft-shots-")
    try:
        os.makedirs(args.out, exist_ok=True)
        for name in args.names or list(SCENES):
            path = os.path.join(os.path.abspath(args.out), name + ".png")
            take_scene(SCENES[name], path, work_dir)
            print(path)
    finally:
        shutil.rmtree(work_dir, ignore_errors=True)
        if own_env:
            subprocess.run([os.path.join(SUPPORT_DIR, "wine_env.sh"), "stop", own_env], stdin=subprocess.DEVNULL)
            shutil.rmtree(own_env, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
