"""Drives the real FileTransfer.exe under Wine for the end-to-end tests.

A WineHost is one Wine prefix with its wineserver (the test run's own, from
the wine_env fixture, or one per host of a test network). App starts the
program on a host and talks to it through the test driver (ftdriver.exe),
which finds windows, reads controls and presses buttons from outside.
Texts cross the driver as hex of their code page 936 bytes.
"""
import json
import os
import shlex
import subprocess
import tempfile
import time

BUILD_DIR = os.environ.get("FT_BUILD_DIR", "")
SOURCE_DIR = os.environ.get("FT_SOURCE_DIR", "")
TESTENV_DIR = os.environ.get("FT_TESTENV_DIR", os.path.join(BUILD_DIR, "testenv"))
APP_EXE = os.path.join(BUILD_DIR, "FileTransfer.exe")
DRIVER_EXE = os.path.join(BUILD_DIR, "ftdriver.exe")

MAIN_CLASS = "FileTransferClass"

# Private messages and control IDs of the program.
WM_ACCEPT_REQUEST = 0x400 + 101
WM_UPDATE_DEVICES = 0x400 + 102
WM_TRANSFER_PROGRESS = 0x400 + 103
WM_TRANSFER_DONE = 0x400 + 104
WM_CLOSE = 0x0010
ID_SEND, ID_ADD, ID_LIST, ID_COMBO, ID_PROGRESS, ID_SMB = 1, 2, 3, 4, 5, 6


def gbk(text):
    """The code page 936 bytes of a text, as the program stores it."""
    return text.encode("gbk")


def hexgbk(text):
    return gbk(text).hex()


def unhex(hex_text):
    return bytes.fromhex(hex_text)


def text_of(hex_text):
    return unhex(hex_text).decode("gbk")


def read_env_file(path):
    env = {}
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line.startswith("export "):
                for part in shlex.split(line[len("export "):]):
                    key, _, value = part.partition("=")
                    env[key] = value
    return env


class WineHost:
    """One Wine prefix and its wineserver. `prefix_cmd` wraps every command
    (for a host of a test network: enter its namespaces)."""

    def __init__(self, env, prefix_cmd=None, name="local"):
        self.env = dict(os.environ)
        self.env.update(env)
        self.prefix_cmd = list(prefix_cmd or [])
        self.name = name
        self.started = []

    def command(self, args):
        return self.prefix_cmd + ["env"] + ["%s=%s" % kv for kv in self.wine_env().items()] + list(args)

    def wine_env(self):
        keys = ("DISPLAY", "WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES", "LANG", "LC_ALL")
        return {k: self.env[k] for k in keys if k in self.env}

    def run(self, args, timeout=60, cwd=None):
        """Runs a command to its end. Output goes through files, not pipes:
        Wine's helper processes (services, the desktop) inherit the handles
        and would keep a pipe open long after the command has ended."""
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            proc = subprocess.Popen(self.command(args), cwd=cwd, stdout=out, stderr=err,
                                    stdin=subprocess.DEVNULL, start_new_session=True)
            try:
                code = proc.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                os.killpg(proc.pid, 9)
                proc.wait()
                raise
            out.seek(0)
            err.seek(0)
            return subprocess.CompletedProcess(args, code, out.read(), err.read())

    def popen(self, args, cwd=None, **kwargs):
        proc = subprocess.Popen(self.command(args), cwd=cwd, start_new_session=True, **kwargs)
        self.started.append(proc)
        return proc

    def driver(self, *args, timeout=60):
        """Runs one driver command; returns (exit code, stdout text)."""
        result = self.run(["wine", DRIVER_EXE] + [str(a) for a in args], timeout=timeout)
        return result.returncode, result.stdout.decode("ascii", "replace").strip()

    def driver_json(self, *args, timeout=60):
        code, out = self.driver(*args, timeout=timeout)
        if code != 0:
            raise AssertionError("driver %s failed with %d: %s" % (args, code, out))
        return json.loads(out)

    @staticmethod
    def winpath(path):
        """A Linux path as Wine's Z: drive shows it."""
        return "Z:" + os.path.abspath(path).replace("/", "\\")

    def kill_all(self):
        for proc in self.started:
            if proc.poll() is None:
                try:
                    os.killpg(proc.pid, 9)
                except OSError:
                    pass
        self.started = []


def local_host():
    env_file = os.path.join(TESTENV_DIR, "env.sh")
    if not os.path.exists(env_file):
        raise RuntimeError("no Wine environment at %s: run the tests through ctest" % TESTENV_DIR)
    env = read_env_file(env_file)
    # The run's wineserver lives in a loopback-only network namespace.
    return WineHost(env, prefix_cmd=["ip", "netns", "exec", env["FT_NETNS"]])


class App:
    """One running FileTransfer.exe on a host, started in its own working
    folder (where its Received folder appears)."""

    def __init__(self, host, cwd=None, exe=APP_EXE, wait_window=True):
        self.host = host
        self.cwd = cwd or tempfile.mkdtemp(prefix="ft-app-")
        before = {w["hwnd"] for w in host.driver_json("windows", MAIN_CLASS)}
        self.proc = host.popen(["wine", exe], cwd=self.cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.hwnd = None
        if wait_window:
            deadline = time.time() + 30
            while time.time() < deadline and self.hwnd is None:
                for w in host.driver_json("windows", MAIN_CLASS):
                    if w["hwnd"] not in before:
                        self.hwnd = w["hwnd"]
                if self.hwnd is None:
                    time.sleep(0.2)
            if self.hwnd is None:
                self.kill()
                raise AssertionError("the main window did not appear")

    def driver(self, *args, **kw):
        return self.host.driver(*args, **kw)

    def driver_json(self, *args, **kw):
        return self.host.driver_json(*args, **kw)

    def info(self):
        return self.driver_json("info", self.hwnd)

    def controls(self):
        return self.driver_json("controls", self.hwnd)

    def list_items(self, control_id=ID_LIST):
        return self.driver_json("list-items", self.hwnd, control_id)

    def list_texts(self, control_id=ID_LIST):
        return [text_of(i["text"]) for i in self.list_items(control_id)["items"]]

    def command(self, control_id):
        code, out = self.driver("command", self.hwnd, control_id)
        assert code == 0, out

    def msgbox(self, timeout_ms=10000):
        """The message box that shows next: dict with title and text decoded."""
        # The driver waits timeout_ms itself; its process gets that long and some.
        code, out = self.driver("msgbox", timeout_ms, timeout=max(60, timeout_ms / 1000 + 30))
        if code != 0:
            return None
        box = json.loads(out)
        box["title_text"] = text_of(box["title"])
        box["body_text"] = text_of(box["text"])
        return box

    def close_msgbox(self, box, button=1):
        code, out = self.driver("msgbox-close", box["hwnd"], button)
        assert code == 0, out

    def add_files(self, folder, names):
        """Adds files through the real Open dialog (names in one folder)."""
        self.command(ID_ADD)
        args = ["open-dialog", WineHost.winpath(folder).encode("gbk").hex()] + [hexgbk(n) for n in names]
        return self.driver(*args)

    def close(self, timeout=20):
        """Closes the main window as the user does and returns the exit code."""
        self.driver("post", self.hwnd, WM_CLOSE, 0, 0)
        return self.wait_exit(timeout)

    def wait_exit(self, timeout=20):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise

    def kill(self):
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, 9)
            except OSError:
                pass
            self.proc.wait(timeout=10)
