"""Drives the real FileTransfer.exe under Wine for the end-to-end tests.

A WineHost is one Wine prefix with its wineserver (the test run's own, from
the wine_env fixture, or one per host of a test network). App starts the
program on a host and talks to it through the test driver (ftdriver.exe),
which finds windows, reads controls and presses buttons from outside.
Texts cross the driver as hex of their code page 936 bytes, or, where a
name may hold any character, as "u:" and the hex of their UTF-8 (arguments)
and as an extra UTF-8 field (what the driver reads).
"""
import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

BUILD_DIR = os.environ.get("FT_BUILD_DIR", "")
SOURCE_DIR = os.environ.get("FT_SOURCE_DIR", "")
TESTENV_DIR = os.environ.get("FT_TESTENV_DIR", os.path.join(BUILD_DIR, "testenv"))
APP_EXE = os.path.join(BUILD_DIR, "FileTransfer.exe")
DRIVER_EXE = os.path.join(BUILD_DIR, "ftdriver.exe")
WINE_ENV_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wine_env.sh")

MAIN_CLASS = "FileTransferClass"

# Private messages and control IDs of the program.
WM_UPDATE_DEVICES = 0x400 + 102
WM_CLOSE = 0x0010
ID_SEND, ID_ADD, ID_LIST, ID_COMBO, ID_PROGRESS, ID_SMB = 1, 2, 3, 4, 5, 6
ID_HTTP_ADDRESS = 7
QR_CLASS = "FileTransferQrClass"

# Bounds on one driver process: its own command, and beyond a wait that the
# command itself makes, the time Wine takes to start and end it on a busy machine.
DRIVER_TIMEOUT = 120
DRIVER_START_ALLOWANCE = 30
# Displays of tests' own lie apart from those of test runs (from 100 on).
OWN_DISPLAYS_FROM = 300
DISPLAY_SCRIPT_TIMEOUT = 120
OWN_SERVER_START_TIMEOUT = 30
# Wine's error class on, everything else off ("-all" first, or Debian's
# launcher prints a hint about 32-bit Wine).
ERRORS_WINEDEBUG = "-all,err+all"
# Every Wine process starts without address-space randomization. Debian's
# Wine has no preloader to keep its fixed addresses free, and the kernel puts
# a process's heap anywhere in the gigabyte above Wine's loader: about one
# start in several thousand found it over the shared user data at 0x7ffe0000
# and ended at once ("failed to map the shared user data: c0000018"). Without
# randomization the heap starts right after the loader, far below.
WINE_LAYOUT_FIXED = ["setarch", "-R"]


def gbk(text):
    """The code page 936 bytes of a text, as the program stores it."""
    return text.encode("gbk")


def hexgbk(text):
    return gbk(text).hex()


def hexutf8(text):
    """A text argument of the driver that may hold any character."""
    return "u:" + text.encode("utf-8").hex()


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
        return self.prefix_cmd + WINE_LAYOUT_FIXED + ["env"] + ["%s=%s" % kv for kv in self.wine_env().items()] + list(args)

    def wine_env(self):
        keys = ("DISPLAY", "WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES", "LANG", "LC_ALL")
        return {k: self.env[k] for k in keys if k in self.env}

    def run(self, args, timeout=60, cwd=None, stderr_file=None):
        """Runs a command to its end. Output goes through files, not pipes:
        Wine's helper processes (services, the desktop) inherit the handles
        and would keep a pipe open long after the command has ended. With
        `stderr_file`, stderr goes there (and what those helpers write later
        too) rather than into the result."""
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            proc = subprocess.Popen(self.command(args), cwd=cwd, stdout=out, stderr=stderr_file or err,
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

    def xdotool(self, *args):
        """xdotool on the host's display; returns its output."""
        env = dict(os.environ, DISPLAY=self.env["DISPLAY"])
        return subprocess.run(["xdotool"] + [str(a) for a in args], env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30).stdout.decode()

    def popen(self, args, cwd=None, **kwargs):
        proc = subprocess.Popen(self.command(args), cwd=cwd, start_new_session=True, **kwargs)
        self.started.append(proc)
        return proc

    def driver(self, *args, timeout=DRIVER_TIMEOUT):
        """Runs one driver command; returns (exit code, stdout text).
        last_driver_run() tells how long it took and what went to stderr."""
        started = time.monotonic()
        # Wine's own error messages (off for the program) go to the driver's
        # stderr, which a failed check shows.
        result = self.run(["env", "WINEDEBUG=" + ERRORS_WINEDEBUG, "wine", DRIVER_EXE] + [str(a) for a in args],
                          timeout=timeout)
        self._last_driver_run = (time.monotonic() - started, result.stderr)
        return result.returncode, result.stdout.decode("ascii", "replace").strip()

    def last_driver_run(self):
        """The last driver run in words, for the message of a failed check."""
        seconds, stderr = getattr(self, "_last_driver_run", (0.0, b""))
        return "ran %.2f s, stderr %r" % (seconds, stderr[-500:])

    def driver_json(self, *args, timeout=DRIVER_TIMEOUT):
        code, out = self.driver(*args, timeout=timeout)
        if code != 0:
            raise AssertionError("driver %s failed with %d: %s (%s)" % (args, code, out, self.last_driver_run()))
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


def wineserver_dirs(prefix):
    """Where a wineserver of this prefix keeps its socket: a folder named by
    the prefix's device and inode, under /tmp/.wine-<uid> or (Debian's Wine)
    under the /tmp folder that the prefix's `wineserver` file names."""
    st = os.stat(prefix)
    leaf = "server-%x-%x" % (st.st_dev, st.st_ino)
    dirs = [os.path.join("/tmp", ".wine-%d" % os.getuid(), leaf)]
    try:
        with open(os.path.join(prefix, "wineserver")) as f:
            name = f.read().strip()
        if name and "/" not in name and name not in (".", ".."):
            dirs.append(os.path.join("/tmp", name, leaf))
    except OSError:
        pass
    return dirs


def start_persistent_wineserver(host, start_timeout, wine_timeout):
    """Starts a wineserver for the host's prefix that stays until it is told
    to end (`wineserver -k`), and Wine's services and desktop with it; returns
    the launcher. Without one, the first Wine program starts a server that
    ends a few seconds after the last program: a test step that comes just
    then meets a server on its way out."""
    launcher = subprocess.Popen(host.command(["wineserver", "-p"]), stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    prefix = host.env["WINEPREFIX"]
    deadline = time.time() + start_timeout
    while time.time() < deadline:
        if any(os.path.exists(os.path.join(d, "socket")) for d in wineserver_dirs(prefix)):
            break
        if launcher.poll() not in (None, 0):
            raise RuntimeError("wineserver on %s ended with %d" % (host.name, launcher.returncode))
        time.sleep(0.02)
    # Wine's services and desktop start here and keep this command's stderr:
    # their error messages go to a file that a failed start of a program on
    # this host shows (the desktop is what opens the display for it).
    host.wine_start_log = prefix.rstrip("/") + ".start.log"
    with open(host.wine_start_log, "wb") as log:
        code = host.run(["env", "WINEDEBUG=" + ERRORS_WINEDEBUG, "wine", "cmd", "/c", "exit"],
                        timeout=wine_timeout, stderr_file=log).returncode
    if code != 0:
        raise RuntimeError("Wine does not start on %s: %s" % (host.name, wine_start_log_tail(host)))
    return launcher


def wine_start_log_tail(host):
    """The end of what Wine's services and desktop said on `host` (empty
    when they were started elsewhere)."""
    try:
        with open(getattr(host, "wine_start_log", ""), "rb") as log:
            return log.read()[-1000:]
    except OSError:
        return b""


def enter_own_network(script):
    """Runs `script` (the calling test's own file) again inside new network
    and mount namespaces with loopback up; returns at once when already there.
    The program's fixed ports are then nobody else's."""
    flag = "FT_TEST_OWN_NETWORK"
    if os.environ.get(flag) == "1":
        return
    os.environ[flag] = "1"
    os.execvp("unshare", ["unshare", "--net", "--mount", "sh", "-c", 'ip link set lo up && exec "$0" "$@"',
                          sys.executable, os.path.abspath(script)] + sys.argv[1:])


def namespace_processes():
    """(pid, command line) of every process in this script's network namespace."""
    own_net = os.readlink("/proc/self/ns/net")
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.readlink("/proc/%s/ns/net" % pid) != own_net:
                continue
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                yield pid, f.read()
        except OSError:
            continue


def start_display(folder, first=OWN_DISPLAYS_FROM):
    """An Xvfb of a test's own, on the first free display from `first` on,
    chosen by wine_env.sh so that tests starting at once never share one; its
    pid and log go to `folder`. Returns ":N"; stop_display(folder) ends it."""
    result = subprocess.run([WINE_ENV_SCRIPT, "display", folder, str(first)], stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=DISPLAY_SCRIPT_TIMEOUT)
    if result.returncode != 0:
        raise RuntimeError("no display: %s" % result.stderr.decode("utf-8", "replace").strip())
    return ":" + result.stdout.decode().strip()


def stop_display(folder):
    subprocess.run([WINE_ENV_SCRIPT, "stop", folder], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=DISPLAY_SCRIPT_TIMEOUT)


def _without_virtual_desktop(prefix):
    """Every window of the prefix becomes an X window of its own, as on a
    Linux desktop: drops from X (XDND) then reach the program's own process.
    (With the virtual desktop they reach Wine's explorer, which hands the
    program a drop handle of its own heap.)"""
    path = os.path.join(prefix, "user.reg")
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        lines = f.readlines()
    with open(path, "w", encoding="utf-8", errors="surrogateescape") as f:
        f.writelines(line for line in lines if line.strip() != '"Desktop"="Default"')


class OwnDisplayHost(WineHost):
    """The run's Wine prefix, copied, with a wineserver of its own in the
    calling script's network namespace, on an Xvfb display of its own: the
    keys a test presses go to whatever window has the focus, and other tests
    running at the same time must not be able to take it."""

    def __init__(self, name, virtual_desktop=True):
        run = local_host()
        self.dir = tempfile.mkdtemp(prefix="ft-%s-host-" % name)
        prefix = os.path.join(self.dir, "prefix")
        subprocess.run(["cp", "-a", "--reflink=auto", run.env["WINEPREFIX"], prefix], check=True)
        if not virtual_desktop:
            _without_virtual_desktop(prefix)
        env = run.wine_env()
        env["WINEPREFIX"] = prefix
        env["DISPLAY"] = start_display(self.dir)
        super().__init__(env, name=name)
        self.server = start_persistent_wineserver(self, OWN_SERVER_START_TIMEOUT, DRIVER_TIMEOUT)

    def shut_down(self):
        self.kill_all()
        self.run(["wineserver", "-k"], timeout=60)
        self.server.wait(timeout=60)
        stop_display(self.dir)
        shutil.rmtree(self.dir, ignore_errors=True)


# A picture counts as settled when two taken this far apart are the same.
SCREENSHOT_SETTLE_INTERVAL = 0.3
SCREENSHOT_TIMEOUT = 20


def wait_for(probe, timeout, what):
    """probe()'s first true value within `timeout` seconds (polled every
    50 ms); fails the test, naming `what`, when none comes."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = probe()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError("timed out waiting for %s" % what)


def settled_picture(take, host):
    """Pictures from `take` until two in a row are the same."""
    picture = take()
    deadline = time.time() + SCREENSHOT_TIMEOUT
    while time.time() < deadline:
        time.sleep(SCREENSHOT_SETTLE_INTERVAL)
        again = take()
        if again == picture:
            return picture
        picture = again
    raise AssertionError("the screen of %s kept changing for %d s" % (host.name, SCREENSHOT_TIMEOUT))


def screenshot(host, path, hwnd=None, settle=True):
    """A PNG picture of the host's X display at `path`; with `hwnd`, of that
    window alone (its outer rectangle: frame and caption included). Wine's
    screen coordinates are those of the virtual desktop, which sits at the
    top left corner of a display without a window manager (every test
    display). Pictures are taken until two in a row are the same, so that
    what the window was told to show is painted. On a display that several
    hosts share, another host's desktop may cover this one's: give the host
    a display of its own (testnet.TestNet(display=...), OwnDisplayHost).
    settle=False takes one picture at once: of a window that changes all
    the time (a batch's progress), after a moment for its painting."""
    crop = []
    if hwnd is not None:
        left, top, width, height = host.driver_json("info", hwnd)["rect"]
        crop = ["-crop", "%dx%d+%d+%d" % (width, height, left, top), "+repage"]
    env = dict(os.environ, DISPLAY=host.env["DISPLAY"])

    def take():
        # Pixels alone (a PNG of ImageMagick carries the time it was made).
        return subprocess.run(["import", "-window", "root"] + crop + ["ppm:-"], env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60, check=True).stdout

    if settle:
        picture = settled_picture(take, host)
    else:
        time.sleep(SCREENSHOT_SETTLE_INTERVAL)
        picture = take()
    # Without dates or other text, so that the same picture is the same file.
    subprocess.run(["convert", "ppm:-", "-strip", "-define", "png:exclude-chunks=date,time", "png:" + path],
                   input=picture, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60, check=True)
    return path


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
        # Wine's error messages about the program go to a file that a failed
        # start shows.
        self.stderr = tempfile.TemporaryFile(prefix="ft-app-stderr-")
        self.proc = host.popen(["env", "WINEDEBUG=" + ERRORS_WINEDEBUG, "wine", exe], cwd=self.cwd,
                               stdout=subprocess.DEVNULL, stderr=self.stderr)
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
                exit_code = self.proc.poll()
                self.stderr.seek(0)
                stderr = self.stderr.read()[-1500:]
                self.kill()
                raise AssertionError("the main window did not appear (program %s; its stderr: %r; "
                                     "Wine's services and desktop on the host said: %r)" % (
                                         "still running" if exit_code is None else "exited with %d" % exit_code,
                                         stderr, wine_start_log_tail(host)))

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
        return [unhex(i["utf8"]).decode("utf-8") for i in self.list_items(control_id)["items"]]

    def command(self, control_id):
        code, out = self.driver("command", self.hwnd, control_id)
        assert code == 0, out

    def msgbox(self, timeout_ms=30000):
        """The message box that shows next: dict with title and text decoded."""
        code, out = self.driver("msgbox", timeout_ms,
                                timeout=max(DRIVER_TIMEOUT, timeout_ms / 1000 + DRIVER_START_ALLOWANCE))
        if code != 0:
            return None
        box = json.loads(out)
        box["title_text"] = unhex(box["title_utf8"]).decode("utf-8")
        box["body_text"] = unhex(box["text_utf8"]).decode("utf-8")
        return box

    def close_msgbox(self, box, button=1):
        code, out = self.driver("msgbox-close", box["hwnd"], button)
        assert code == 0, out

    def add_files(self, folder, names):
        """Adds files through the real Open dialog (names in one folder)."""
        self.command(ID_ADD)
        args = ["open-dialog", hexutf8(WineHost.winpath(folder))] + [hexutf8(n) for n in names]
        return self.driver(*args)

    def close(self, timeout=20):
        """Closes the main window as the user does and returns the exit code."""
        self.driver("post", self.hwnd, WM_CLOSE, 0, 0)
        return self.wait_exit(timeout)

    def wait_exit(self, timeout=20):
        try:
            code = self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise
        self.stderr.close()
        return code

    def kill(self):
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, 9)
            except OSError:
                pass
            self.proc.wait(timeout=10)
        self.stderr.close()
