"""A network of several test hosts on one machine, for the end-to-end tests in
which copies of the program find each other, move files and fetch pages.

Every host is a network namespace joined by a veth link to a bridge that sits
in a "switch" namespace of its own. Nothing is added to the root namespace
(no interface, route or address), and nothing sent on a test network can
leave it: the bridge has no other port. Each host has

  - its own address 10.201.<network>.<index> in a /24 chosen per TestNet, its
    loopback up and a default route on its link (a send to the limited
    broadcast address 255.255.255.255 fails without a route);
  - its own host name and hosts file: every command on the host runs under
    `unshare --mount --uts` (tests/net/enter_host.sh), which sets the name
    and binds the host's hosts file over /etc/hosts in a private mount table;
  - its own Wine prefix, copied from a template made once per test run, and
    its own persistent wineserver started inside the host. The wineserver
    creates the sockets of Wine programs, so a prefix never serves two hosts.

All hosts draw on the test run's Xvfb display (from the wine_env fixture),
unless a host is given a display of its own (a picture of its screen shows
its windows alone).

    with TestNet(2, tag="transfer") as net:
        a, b = net.hosts
        app = a.start_app()                      # ftharness.App on host a
        peer = b.raw(["python3", "peer.py"])     # a plain Linux process on b

Tear-down ends every process on the hosts and removes the namespaces and
files. It runs on close() (idempotent), at interpreter exit, on SIGTERM, and
when the test process is killed outright (ctest's time-out sends SIGKILL)
from a guard process that waits for the test process to go away.

Run `python3 testnet.py up N` to get N hosts by hand (see tests/net/README.md).
"""
import atexit
import concurrent.futures
import contextlib
import fcntl
import glob
import itertools
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import zlib

import ftharness

SUPPORT_DIR = os.path.dirname(os.path.abspath(__file__))
ENTER_HOST = os.path.normpath(os.path.join(SUPPORT_DIR, "..", "net", "enter_host.sh"))

# Namespace names carry the owning process, so that networks whose owner has
# died can be found and removed: ftn-<owner pid>-<tag>-sw / -h<index>.
NS_PREFIX = "ftn-"
NS_OWNER = re.compile(r"^ftn-(\d+)-")
ADDRESS_FORMAT = "10.201.%d.%d"
PREFIX_LENGTH = 24
SWITCH_BRIDGE = "br0"
HOST_LINK = "eth0"

IP_TIMEOUT = 15          # one `ip` command
COPY_TIMEOUT = 180       # copying the template prefix
WINE_TIMEOUT = 60        # one Wine command while bringing a host up or down
SERVER_START_TIMEOUT = 10
TEMPLATE_TIMEOUT = 300   # making the template prefix, waiting for its lock
KILL_TIMEOUT = 10        # ending the processes of one namespace
GUARD_TIMEOUT = 10


def _run(args, timeout=IP_TIMEOUT, check=True):
    """A short plain command (never Wine, whose helpers inherit pipes)."""
    result = subprocess.run(args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=timeout)
    if check and result.returncode != 0:
        raise RuntimeError("%s failed with %d: %s" % (
            " ".join(args), result.returncode, result.stderr.decode("utf-8", "replace").strip()))
    return result


def _run_quietly(args, timeout):
    """Runs a command with no output, ignoring failure and time-out."""
    try:
        subprocess.run(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=timeout, start_new_session=True)
    except (subprocess.TimeoutExpired, OSError):
        pass


def namespaces():
    """Names of all network namespaces that `ip netns` knows."""
    out = _run(["ip", "netns", "list"]).stdout.decode()
    return [line.split()[0] for line in out.splitlines() if line.strip()]


def namespace_pids(ns):
    result = _run(["ip", "netns", "pids", ns], check=False)
    if result.returncode != 0:
        return []
    return [int(p) for p in result.stdout.split()]


def _kill_namespace_processes(ns):
    deadline = time.time() + KILL_TIMEOUT
    while True:
        pids = namespace_pids(ns)
        if not pids or time.time() > deadline:
            return not pids
        for pid in pids:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        time.sleep(0.05)


def running(pid):
    """Whether a process exists and has not ended (a zombie has ended)."""
    if not pid:
        return False
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def _stop_processes(procs):
    for proc in procs:
        if proc.poll() is None:
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except OSError:
                try:
                    proc.kill()
                except OSError:
                    pass
    for proc in procs:
        try:
            proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            pass


def _teardown(state):
    """Removes everything a network's state lists; safe to repeat, and needs
    nothing but the state (the guard process runs it after the owner died)."""
    existing = set(namespaces())
    hosts = [h for h in state.get("hosts", []) if h["netns"] in existing]
    # Wine first, so that each server ends its own programs.
    if hosts:
        with concurrent.futures.ThreadPoolExecutor(len(hosts)) as pool:
            list(pool.map(lambda h: _run_quietly(h["wine_cmd"] + ["wineserver", "-k"], 20), hosts))
    for ns in reversed(state.get("namespaces", [])):
        if ns in existing:
            _kill_namespace_processes(ns)
            _run(["ip", "netns", "delete", ns], check=False)
    for folder in state.get("displays", []):
        ftharness.stop_display(folder)
    for path in state.get("server_dirs", []) + state.get("dirs", []):
        shutil.rmtree(path, ignore_errors=True)


# --- the template prefix, made once per test run -----------------------------

@contextlib.contextmanager
def _file_lock(path, shared=False, timeout=TEMPLATE_TIMEOUT):
    with open(path, "a") as f:
        deadline = time.time() + timeout
        mode = fcntl.LOCK_SH if shared else fcntl.LOCK_EX
        while True:
            try:
                fcntl.flock(f, mode | fcntl.LOCK_NB)
                break
            except BlockingIOError:
                if time.time() > deadline:
                    raise TimeoutError("lock %s still held after %d s" % (path, timeout))
                time.sleep(0.2)
        try:
            yield
        finally:
            fcntl.flock(f, fcntl.LOCK_UN)


def _template_path():
    return os.path.join(ftharness.TESTENV_DIR, "net-template")


def _run_id():
    """Tells one test run's Wine environment from the next: the fixture
    writes env.sh anew each time it starts."""
    st = os.stat(os.path.join(ftharness.TESTENV_DIR, "env.sh"))
    return "%d:%d" % (st.st_ino, st.st_mtime_ns)


def _ensure_template():
    template = _template_path()
    ready = template + ".ready"
    with _file_lock(template + ".lock"):
        run_id = _run_id()
        try:
            with open(ready) as f:
                if f.read() == run_id:
                    return template
        except OSError:
            pass
        with contextlib.suppress(OSError):
            os.remove(ready)
        subprocess.run([ftharness.WINE_ENV_SCRIPT, "prefix", template], stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=TEMPLATE_TIMEOUT)
        if not os.path.exists(os.path.join(template, "system.reg")):
            raise RuntimeError("could not make the Wine prefix template %s" % template)
        with open(ready, "w") as f:
            f.write(run_id)
    return template


def _copy_template(target):
    template = _template_path()
    with _file_lock(template + ".lock", shared=True):
        _run(["cp", "-a", template, target], timeout=COPY_TIMEOUT)


# --- exit handling ------------------------------------------------------------

_live_nets = []
_handlers_installed = False


def _close_all():
    for net in list(_live_nets):
        try:
            net.close()
        except Exception as e:  # keep closing the others
            print("testnet: tear-down of %s failed: %s" % (net.id, e), file=sys.stderr)


def _on_sigterm(signum, frame):
    _close_all()
    signal.signal(signal.SIGTERM, signal.SIG_DFL)
    os.kill(os.getpid(), signal.SIGTERM)


def _install_exit_handlers():
    global _handlers_installed
    if _handlers_installed:
        return
    _handlers_installed = True
    atexit.register(_close_all)
    if threading.current_thread() is threading.main_thread() and \
            signal.getsignal(signal.SIGTERM) == signal.SIG_DFL:
        signal.signal(signal.SIGTERM, _on_sigterm)


def purge_dead_networks():
    """Removes the networks of test processes that died without tearing
    down (and whose guard died too): their namespaces, prefixes and files."""
    for path in glob.glob(os.path.join(ftharness.TESTENV_DIR, "net-*.json")):
        try:
            with open(path) as f:
                state = json.load(f)
        except (OSError, ValueError):
            continue
        if not running(state.get("owner")) and not running(state.get("guard")):
            _teardown(state)
            with contextlib.suppress(OSError):
                os.remove(path)
    for ns in namespaces():
        match = NS_OWNER.match(ns)
        if match and not running(int(match.group(1))):
            _kill_namespace_processes(ns)
            _run(["ip", "netns", "delete", ns], check=False)


def _guard_main(state_path):
    """The guard process: waits until its owner is gone (its stdin pipe, whose
    other end only the owner holds, reaches end of file), then tears down
    whatever the owner's state file still lists."""
    try:
        sys.stdin.buffer.read()
    except Exception:
        pass
    try:
        with open(state_path) as f:
            state = json.load(f)
    except (OSError, ValueError):
        return
    _teardown(state)
    with contextlib.suppress(OSError):
        os.remove(state_path)


# --- the network ----------------------------------------------------------------

def _clean_tag(tag):
    return re.sub(r"[^a-z0-9]", "", (tag or "net").lower())[:12] or "net"


class Segment:
    """One network of a TestNet: a bridge in the switch namespace and the
    /24 10.201.<number>.0 on it. Every TestNet has one from the start
    (net.lan); net.add_network() makes more, which no host reaches unless
    it joins them."""

    def __init__(self, number, bridge):
        self.number = number
        self.bridge = bridge

    def address(self, index):
        return ADDRESS_FORMAT % (self.number, index)

    def broadcast(self):
        return ADDRESS_FORMAT % (self.number, 255)

    def __repr__(self):
        return "<Segment 10.201.%d.0/%d on %s>" % (self.number, PREFIX_LENGTH, self.bridge)


class TestNet:
    """n_hosts connected hosts (more with add_host). `tag` is a short name
    that appears in the namespace names; together with the owner's pid and a
    counter it keeps concurrent networks apart."""

    __test__ = False  # not a unittest/pytest case despite its name
    _counter = itertools.count(1)

    def __init__(self, n_hosts, tag=None, display=None):
        self.owner = os.getpid()
        self.tag = "%s%d" % (_clean_tag(tag), next(TestNet._counter))
        self.id = "%d-%s" % (self.owner, self.tag)
        # Networks never share a link, so equal subnets could not clash;
        # different ones only keep captures and logs of parallel tests apart.
        self.network = 1 + zlib.crc32(self.id.encode()) % 254
        self.lan = Segment(self.network, SWITCH_BRIDGE)
        self.segments = [self.lan]
        self.switch_ns = NS_PREFIX + self.id + "-sw"
        self.hosts = []
        self.workdir = None
        self._closed = False
        self._lock = threading.Lock()
        self._spawned = []  # launchers of the wineservers
        self._guard = None
        self._state_path = os.path.join(ftharness.TESTENV_DIR, "net-%s.json" % self.id)
        self._state = {"owner": self.owner, "guard": None, "namespaces": [], "hosts": [],
                       "server_dirs": [], "dirs": [], "displays": []}
        _live_nets.append(self)
        _install_exit_handlers()
        try:
            self._wine_env = ftharness.local_host().wine_env()
            purge_dead_networks()
            _ensure_template()
            self._start_guard()
            self.workdir = tempfile.mkdtemp(prefix="net-%s-" % self.id, dir=ftharness.TESTENV_DIR)
            self._record(dirs=[self.workdir])
            self._add_namespace(self.switch_ns)
            _run(["ip", "-n", self.switch_ns, "link", "add", SWITCH_BRIDGE, "type", "bridge"])
            _run(["ip", "-n", self.switch_ns, "link", "set", SWITCH_BRIDGE, "up"])
            self._add_hosts([{"display": display} for _ in range(n_hosts)])
        except BaseException:
            self.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def add_network(self):
        """One more network (a Segment): a bridge of its own in the switch,
        with the next /24. Hosts reach it by add_host(segment=...) or
        host.join(...)."""
        with self._lock:
            number = (self.network - 1 + len(self.segments)) % 254 + 1
            segment = Segment(number, "br%d" % len(self.segments))
            self.segments.append(segment)
        _run(["ip", "-n", self.switch_ns, "link", "add", segment.bridge, "type", "bridge"])
        _run(["ip", "-n", self.switch_ns, "link", "set", segment.bridge, "up"])
        return segment

    def add_host(self, resolvable=True, connected=True, segment=None, addressed=True, display=None,
                 own_display=False):
        """One more host. resolvable=False leaves the host's name out of its
        hosts file. connected=False gives a host with loopback alone (its
        address on lo, broadcasts coming back to itself). segment puts its
        link on another network than net.lan. addressed=False gives a host
        whose link is up but has no address and no route yet (a computer
        waiting for its DHCP lease): see host.add_address. display (":N")
        puts the host's desktop on another X display than the test run's;
        own_display=True gives it an Xvfb display of its own (from :300 on,
        ended with the network): keys that a test presses with host.xdotool
        reach its windows, and no other test's windows can take the focus.

        The program reads its addresses from the interface table (as Wine
        reports the namespace's interfaces, live): a host that is not
        connected, or not addressed, has none of its own but loopback."""
        return self._add_hosts([{"resolvable": resolvable, "connected": connected,
                                 "segment": segment or self.lan, "addressed": addressed,
                                 "display": display, "own_display": own_display}])[0]

    def add_router(self, first, second):
        """A host on the networks `first` and `second` that forwards between
        them, as an office router between two floors does (it runs no Wine).
        Its address on each is 10.201.<network>.<its index>. Every host
        already on one of the two gets a route to the other through it;
        router.route(host) gives one to a host added later. Broadcasts, and
        with them beacons, stay on their own network."""
        router = self._add_hosts([{"segment": first, "wine": False}])[0]
        router.join(second)
        _run(["ip", "netns", "exec", router.netns, "sysctl", "-q", "-w", "net.ipv4.ip_forward=1"])
        router.routed = (first, second)
        for host in self.hosts:
            if host is not router:
                router.route(host)
        return router

    def _add_hosts(self, options):
        new = []
        with self._lock:
            for opts in options:
                host = NetHost(self, len(self.hosts) + 1, **opts)
                self.hosts.append(host)
                new.append(host)
        if new:
            with concurrent.futures.ThreadPoolExecutor(len(new)) as pool:
                for future in [pool.submit(h._bring_up) for h in new]:
                    future.result()
        return new

    def _record(self, **lists):
        with self._lock:
            for key, values in lists.items():
                self._state[key].extend(values)
            tmp = self._state_path + ".tmp"
            with open(tmp, "w") as f:
                json.dump(self._state, f)
            os.replace(tmp, self._state_path)

    def _add_namespace(self, ns):
        self._record(namespaces=[ns])  # recorded first: a half-made one is removed too
        _run(["ip", "netns", "add", ns])

    def _start_guard(self):
        self._guard = subprocess.Popen(
            [sys.executable, os.path.abspath(__file__), "--guard", self._state_path],
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        self._state["guard"] = self._guard.pid

    def close(self):
        """Ends every process on the hosts and removes the namespaces, the
        prefixes and the files. Safe to call more than once."""
        with self._lock:
            if self._closed:
                return
            self._closed = True
        if self in _live_nets:
            _live_nets.remove(self)
        for host in self.hosts:
            _stop_processes(host.started)
        _stop_processes(self._spawned)
        _teardown(self._state)
        for host in self.hosts:
            _stop_processes(host.started)
            host.started = []
        with contextlib.suppress(OSError):
            os.remove(self._state_path)
        if self._guard is not None:
            with contextlib.suppress(OSError):
                self._guard.stdin.close()
            try:
                self._guard.wait(timeout=GUARD_TIMEOUT)
            except subprocess.TimeoutExpired:
                self._guard.kill()
                self._guard.wait(timeout=GUARD_TIMEOUT)

    def namespaces(self):
        """The namespaces of this network (the switch's and the hosts')."""
        return list(self._state["namespaces"])

    @property
    def guard_pid(self):
        """The guard process, which tears the network down after this process
        has died and ends when that is done."""
        return self._guard.pid if self._guard is not None else None


class NetHost(ftharness.WineHost):
    """One host of a TestNet. Every command of ftharness.WineHost (wine, the
    driver) runs inside the host's namespaces with its name and hosts file,
    and talks to the host's own wineserver."""

    def __init__(self, net, index, resolvable=True, connected=True, segment=None, addressed=True, display=None,
                 own_display=False, wine=True):
        self.net = net
        self.own_display = own_display
        self.wine = wine
        self.routed = ()
        self.index = index
        self.netns = "%s%s-h%d" % (NS_PREFIX, net.id, index)
        self.segment = segment or net.lan
        # The address of its first link (the one it will get, when it is
        # made without one).
        self.address = self.segment.address(index)
        self.resolvable = resolvable
        self.connected = connected
        self.addressed = addressed
        self.links = {}  # segment number -> interface name in the host
        self.dir = os.path.join(net.workdir, "host%d" % index)
        self.etc_dir = os.path.join(self.dir, "etc")
        self.prefix = os.path.join(self.dir, "prefix")
        env = dict(net._wine_env, WINEPREFIX=self.prefix)
        if display:
            env["DISPLAY"] = display
        enter = ["ip", "netns", "exec", self.netns, "unshare", "--mount", "--uts",
                 "sh", ENTER_HOST, self.etc_dir, "host%d" % index]
        super().__init__(env, prefix_cmd=enter, name="host%d" % index)

    def start_app(self, cwd=None, exe=ftharness.APP_EXE):
        """The real FileTransfer.exe (or another build of it, `exe`) on this
        host, in `cwd` (default: a new folder of this host, removed with the
        network)."""
        return ftharness.App(self, cwd=cwd or tempfile.mkdtemp(prefix="app-", dir=self.dir), exe=exe)

    # --- changing the host's networks while it runs ---

    def add_name(self, name, address):
        """A line `address name` in this host's hosts file: the name then
        resolves to that address on this host (at once, also for programs
        already running)."""
        with open(os.path.join(self.etc_dir, "hosts"), "a") as f:
            f.write("%s\t%s\n" % (address, name))

    def route(self, host):
        """On a router (net.add_router): gives `host`, on one of the router's
        two networks, a route to the other one through the router."""
        first, second = self.routed
        for near, far in ((first, second), (second, first)):
            if near.number in host.links and far.number not in host.links:
                host.ip("route", "replace", "10.201.%d.0/%d" % (far.number, PREFIX_LENGTH),
                        "via", self.address_on(near))

    def hold_rate(self, rate):
        """Limits what this host sends on each of its links to `rate` (tc's
        units, e.g. "100mbit"), so that a large batch takes a while."""
        for device in self.links.values():
            _run(["tc", "-n", self.netns, "qdisc", "replace", "dev", device, "root", "tbf", "rate", rate,
                  "burst", "256kb", "latency", "500ms"])

    def ip(self, *args):
        """`ip -n <host namespace> ARGS...`, e.g. host.ip("neigh", "add", ...)."""
        return _run(["ip", "-n", self.netns] + [str(a) for a in args])

    def address_on(self, segment):
        return segment.address(self.index)

    def join(self, segment, addressed=True):
        """A further link of this host, to `segment` (a second adapter):
        interface eth<k>, address 10.201.<segment>.<host index>/24 unless
        addressed=False, no default route. Returns the interface name."""
        device = "eth%d" % len(self.links)
        port = "h%de%d" % (self.index, len(self.links))
        self._link_to(segment, device, port)
        if addressed:
            self.add_address(segment)
        return device

    def add_address(self, segment=None, default_route=False):
        """Gives the link to `segment` (default: the first) its address, as a
        DHCP lease arriving; with default_route, also the default route."""
        segment = segment or self.segment
        device = self.links[segment.number]
        self.ip("addr", "add", "%s/%d" % (self.address_on(segment), PREFIX_LENGTH), "broadcast", "+", "dev", device)
        if default_route:
            self.ip("route", "replace", "default", "dev", device)

    def remove_address(self, segment=None):
        """Takes the address off the link to `segment` (default: the first);
        its routes go with it."""
        segment = segment or self.segment
        self.ip("addr", "del", "%s/%d" % (self.address_on(segment), PREFIX_LENGTH), "dev", self.links[segment.number])

    def raw(self, args, **popen_kwargs):
        """A plain Linux command on this host. Ended at tear-down at the latest."""
        popen_kwargs.setdefault("stdin", subprocess.DEVNULL)
        popen_kwargs.setdefault("start_new_session", True)
        proc = subprocess.Popen(self.prefix_cmd + [str(a) for a in args], **popen_kwargs)
        self.started.append(proc)
        return proc

    def __repr__(self):
        return "<NetHost %s %s in %s>" % (self.name, self.address, self.netns)

    # --- bringing the host up ---

    def _write_etc(self):
        os.makedirs(self.etc_dir)
        hosts = "127.0.0.1\tlocalhost\n"
        if self.resolvable:
            hosts += "%s\t%s\n" % (self.address, self.name)
        files = {
            "hosts": hosts,
            # Host names come from the hosts file alone, and a query that
            # still reaches for a name server stays on the host.
            "nsswitch.conf": "hosts: files\n",
            "resolv.conf": "nameserver 127.0.0.1\n",
        }
        for name, text in files.items():
            with open(os.path.join(self.etc_dir, name), "w") as f:
                f.write(text)

    def _link_to(self, segment, device, port):
        """A veth pair: `device` in the host, `port` on the segment's bridge.
        Made from inside the switch: the root namespace never sees it."""
        ns, sw = self.netns, self.net.switch_ns
        for command in (
                ["ip", "-n", sw, "link", "add", port, "type", "veth", "peer", "name", device, "netns", ns],
                ["ip", "-n", sw, "link", "set", port, "master", segment.bridge],
                ["ip", "-n", sw, "link", "set", port, "up"],
                ["ip", "-n", ns, "link", "set", device, "up"]):
            _run(command)
        self.links[segment.number] = device

    def _make_links(self):
        ns = self.netns
        _run(["ip", "-n", ns, "link", "set", "lo", "up"])
        if self.connected:
            self._link_to(self.segment, HOST_LINK, "h%d" % self.index)
            if self.addressed:
                self.add_address(self.segment, default_route=True)
        else:
            _run(["ip", "-n", ns, "addr", "add", "%s/32" % self.address, "dev", "lo"])
            _run(["ip", "-n", ns, "route", "add", "default", "dev", "lo"])

    def _start_wineserver(self):
        self.net._record(server_dirs=ftharness.wineserver_dirs(self.prefix))
        self.net._spawned.append(ftharness.start_persistent_wineserver(self, SERVER_START_TIMEOUT, WINE_TIMEOUT))

    def _start_display(self):
        folder = os.path.join(self.dir, "display")
        self.net._record(displays=[folder])
        self.env["DISPLAY"] = ftharness.start_display(folder)

    def _bring_up(self):
        self._write_etc()
        if not self.wine:
            self.net._add_namespace(self.netns)
            self._make_links()
            return
        if self.own_display:
            self._start_display()
        _copy_template(self.prefix)
        self.net._record(hosts=[{"netns": self.netns, "wine_cmd": self.command([])}])
        self.net._add_namespace(self.netns)
        self._make_links()
        self._start_wineserver()


# --- by hand ----------------------------------------------------------------------

def _main(argv):
    if len(argv) >= 2 and argv[0] == "--guard":
        _guard_main(argv[1])
        return 0
    if argv and argv[0] == "purge":
        purge_dead_networks()
        return 0
    if len(argv) >= 2 and argv[0] == "up":
        start = time.time()
        with TestNet(int(argv[1]), tag=argv[2] if len(argv) > 2 else "hand") as net:
            print("%d hosts up in %.1f s (Xvfb display %s)" % (
                len(net.hosts), time.time() - start, net.hosts[0].env.get("DISPLAY") if net.hosts else "-"))
            for host in net.hosts:
                print("\n%s  %s  namespace %s" % (host.name, host.address, host.netns))
                print("  " + " ".join(host.command(["wine", ftharness.APP_EXE])))
            print("\nPress Enter (or Ctrl-C) to tear the network down.")
            try:
                sys.stdin.readline()
            except KeyboardInterrupt:
                pass
        return 0
    print("usage: testnet.py up N [TAG] | purge", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(_main(sys.argv[1:]))
