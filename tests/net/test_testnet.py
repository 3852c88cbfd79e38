"""The test network that the discovery, transfer and HTTP tests stand on:
each host's copy of the program sees its own address, a broadcast from one
host reaches the others, a router joins two networks for all but
broadcasts, and tear-down leaves no namespace, process, display or file
behind, also when the test process is killed outright."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest

import ftharness as h
import testnet

HTTP_LABEL = 7     # the HTTP address label among the main window's controls
TEST_PORT = 9989   # not the discovery port, where the program's own worker may listen
GUARD_TEARDOWN_TIMEOUT = 60
CLIENT_GONE_TIMEOUT = 30

LISTENER = textwrap.dedent("""
    import socket, sys
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("", int(sys.argv[1])))
    s.settimeout(30)
    data, source = s.recvfrom(512)
    print(source[0], data.decode())
""")

# Sends until it is ended: the listener on the other host may not be bound yet.
BROADCASTER = textwrap.dedent("""
    import socket, sys, time
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    for _ in range(300):
        s.sendto(sys.argv[2].encode(), ("255.255.255.255", int(sys.argv[1])))
        time.sleep(0.1)
""")

# A test process that is killed with its network up, as ctest kills one at
# its time-out: it reports what it made, then ends itself with SIGKILL.
KILLED_OWNER = textwrap.dedent("""
    import json, os, signal, testnet
    net = testnet.TestNet(1, tag="killed")
    app = net.hosts[0].start_app()
    own = net.add_host(own_display=True)
    with open(os.path.join(own.dir, "display", "xvfb.pid")) as f:
        xvfb = int(f.read())
    pids = [p for ns in net.namespaces() for p in testnet.namespace_pids(ns)] + [xvfb]
    print(json.dumps({"namespaces": net.namespaces(), "pids": pids, "workdir": net.workdir,
                      "guard": net.guard_pid}), flush=True)
    os.kill(os.getpid(), signal.SIGKILL)
""")

# Sends one datagram to each address given, then ends.
UNICASTER = textwrap.dedent("""
    import socket, sys, time
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    for _ in range(100):
        for target in sys.argv[2:]:
            s.sendto(target.encode(), (target, int(sys.argv[1])))
        time.sleep(0.1)
""")


def http_label(app):
    return h.unhex(app.controls()[HTTP_LABEL]["text"])


class TestNetTest(unittest.TestCase):
    def assert_gone(self, namespaces, pids, workdir):
        self.assertFalse(set(namespaces) & set(testnet.namespaces()), "namespaces left behind")
        self.assertEqual([p for p in pids if testnet.running(p)], [], "processes left behind")
        self.assertFalse(os.path.exists(workdir), "files left behind")

    def test_hosts_see_their_addresses_and_each_others_broadcasts(self):
        net = testnet.TestNet(2, tag="smoke")
        self.addCleanup(net.close)
        a, b = net.hosts
        self.assertNotEqual(a.address, b.address)
        self.assertEqual(a.address.rsplit(".", 1)[0], b.address.rsplit(".", 1)[0], "one subnet")

        for host in net.hosts:
            with self.subTest(host=host.name):
                app = host.start_app()
                self.assertIn(b"http://%s:8080/" % host.address.encode(), http_label(app))
        for host in net.hosts:
            self.assertEqual(len(host.driver_json("windows", h.MAIN_CLASS)), 1, "each host its own wineserver")

        listener = b.raw([sys.executable, "-c", LISTENER, TEST_PORT], stdout=subprocess.PIPE)
        sender = a.raw([sys.executable, "-c", BROADCASTER, TEST_PORT, "hello from " + a.name])
        out, _ = listener.communicate(timeout=40)
        sender.kill()
        self.assertEqual(out.decode().split(), [a.address, "hello", "from", a.name])

        # Hosts without a link (their address sits on loopback): no network,
        # whether or not their name resolves, so the label falls back.
        for resolvable in (True, False):
            with self.subTest(resolvable=resolvable):
                lone = net.add_host(resolvable=resolvable, connected=False)
                self.assertIn(b"http://127.0.0.1:8080/", http_label(lone.start_app()))

        namespaces = net.namespaces()
        pids = [p for ns in namespaces for p in testnet.namespace_pids(ns)]
        self.assertTrue(pids, "Wine runs inside the hosts")
        self.assertTrue(set(namespaces) <= set(testnet.namespaces()))
        net.close()
        self.assert_gone(namespaces, pids, net.workdir)
        net.close()  # again: nothing to do

    def test_a_router_forwards_between_two_networks_but_no_broadcast(self):
        net = testnet.TestNet(0, tag="router")
        self.addCleanup(net.close)
        other = net.add_network()
        near, far = net.add_host(), net.add_host(segment=other)
        router = net.add_router(net.lan, other)
        self.assertEqual(router.links.keys(), {net.lan.number, other.number})
        near.add_name("far-away", far.address)
        out = subprocess.run(near.prefix_cmd + ["getent", "hosts", "far-away"], stdout=subprocess.PIPE,
                             stdin=subprocess.DEVNULL, timeout=30).stdout.decode().split()
        self.assertEqual(out, [far.address, "far-away"])

        # From the far side: its own network's broadcast, then unicast to
        # the near host. Only the unicast crosses, from the far host's address.
        listener = near.raw([sys.executable, "-c", LISTENER, TEST_PORT], stdout=subprocess.PIPE)
        sender = far.raw([sys.executable, "-c", UNICASTER, TEST_PORT, other.broadcast(), near.address])
        out, _ = listener.communicate(timeout=40)
        sender.kill()
        self.assertEqual(out.decode().split(), [far.address, near.address])
        net.close()

    def test_network_of_a_killed_test_process_is_torn_down(self):
        owner = subprocess.Popen([sys.executable, "-c", KILLED_OWNER], stdout=subprocess.PIPE,
                                 stdin=subprocess.DEVNULL)
        out, _ = owner.communicate(timeout=120)
        self.assertEqual(owner.returncode, -9)
        made = json.loads(out)
        self.assertTrue(made["pids"])
        # The guard removes the namespaces first and the files last, then ends.
        deadline = time.time() + GUARD_TEARDOWN_TIMEOUT
        while testnet.running(made["guard"]) and time.time() < deadline:
            time.sleep(0.1)
        self.assertFalse(testnet.running(made["guard"]), "the guard did not finish its tear-down")
        self.assert_gone(made["namespaces"], made["pids"], made["workdir"])

    def test_display_stays_as_it_is_when_its_last_client_leaves(self):
        """An X server that resets when its last client leaves drops the
        connections that come meanwhile: a program, or a host's desktop,
        starting just then could not open the display. A mark on the root
        window, set by one client and read by the next, shows a reset."""
        folder = tempfile.mkdtemp(prefix="ft-display-")
        self.addCleanup(shutil.rmtree, folder, True)
        env = dict(os.environ, DISPLAY=h.start_display(folder))
        self.addCleanup(h.stop_display, folder)
        with open(os.path.join(folder, "xvfb.pid")) as f:
            server_fds = "/proc/%s/fd" % f.read().strip()

        def server_sockets():  # its listening sockets and one per client
            return sum(os.readlink(os.path.join(server_fds, fd)).startswith("socket:")
                       for fd in os.listdir(server_fds))

        without_clients = server_sockets()

        def xprop(*args):
            return subprocess.run(["xprop", "-root"] + list(args), env=env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=30)

        self.assertEqual(xprop("-f", "FT_MARK", "8s", "-set", "FT_MARK", "kept").returncode, 0)
        deadline = time.time() + CLIENT_GONE_TIMEOUT
        while server_sockets() > without_clients and time.time() < deadline:
            time.sleep(0.05)
        self.assertEqual(server_sockets(), without_clients, "the client did not leave")
        self.assertIn(b'FT_MARK(STRING) = "kept"', xprop("FT_MARK").stdout)


if __name__ == "__main__":
    unittest.main()
