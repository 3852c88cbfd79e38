"""A client of the download server, run on a client host of the test network
(host.raw). Each command prints one JSON object on stdout.

    http_probe.py raw ADDRESS HEX_REQUEST        bytes sent as given, answer read to its end
    http_probe.py cut ADDRESS HEX_REQUEST        the same, then the client's sending side shut
    http_probe.py get ADDRESS PATH_HEX           one GET through http.client
    http_probe.py head-only ADDRESS PATH_HEX     the answer's head alone, then hang up
    http_probe.py busy ADDRESS BIG_NAME_HEX      the page while other clients hold servers
    http_probe.py stall ADDRESS NAME_HEX SECONDS [RATE]
                                                 a download that takes no data (or RATE
                                                 bytes a second) for SECONDS
    http_probe.py split ADDRESS HEX HEX ...      a request sent in pieces, a pause between them
    http_probe.py hold ADDRESS NAME_HEX SILENT SLOW SAMPLES PID
                                                 the page and a new download while SILENT clients
                                                 say nothing and SLOW ones read NAME at 1 KiB/s;
                                                 threads and memory of process PID meanwhile
    http_probe.py many ADDRESS NAME_HEX COUNT RELEASE PID
                                                 COUNT downloads of NAME at once, each read to the
                                                 end of its head only; then RELEASE of the answered
                                                 ones hang up; process PID measured while held

Answers: "hex" holds the bytes when there are at most SHOWN_BYTES of them;
"length" and "sha256" always describe all of them.
"""
import hashlib
import http.client
import json
import os
import select
import socket
import sys
import threading
import time

PORT = 8080
SHOWN_BYTES = 1 << 16
CHUNK = 1 << 16
TIMEOUT = 120


class Digest:
    def __init__(self):
        self.sha = hashlib.sha256()
        self.length = 0
        self.shown = b""

    def add(self, data):
        self.sha.update(data)
        self.length += len(data)
        if len(self.shown) <= SHOWN_BYTES:
            self.shown += data[:SHOWN_BYTES + 1 - len(self.shown)]

    def result(self):
        out = {"length": self.length, "sha256": self.sha.hexdigest()}
        if self.length <= SHOWN_BYTES:
            out["hex"] = self.shown.hex()
        return out


def read_to_end(sock, digest):
    try:
        while True:
            data = sock.recv(CHUNK)
            if not data:
                return "closed"
            digest.add(data)
    except ConnectionResetError:
        return "reset"
    except socket.timeout:
        return "timeout"


def raw(address, request_hex, half_close=False):
    """`half_close`: the client says it will send nothing more (a request
    cut off on the way)."""
    sock = socket.create_connection((address, PORT), timeout=TIMEOUT)
    sock.sendall(bytes.fromhex(request_hex))
    if half_close:
        sock.shutdown(socket.SHUT_WR)
    digest = Digest()
    end = read_to_end(sock, digest)
    sock.close()
    return dict(digest.result(), end=end)


def get(address, path_hex):
    # http.client sends only printable ASCII paths: raw bytes go through `raw`.
    path = bytes.fromhex(path_hex).decode("ascii")
    conn = http.client.HTTPConnection(address, PORT, timeout=TIMEOUT)
    conn.putrequest("GET", path, skip_accept_encoding=True)
    conn.endheaders()
    response = conn.getresponse()
    digest = Digest()
    while True:
        data = response.read(CHUNK)
        if not data:
            break
        digest.add(data)
    out = dict(digest.result(), status=response.status, version=response.version,
               headers=[[k, v] for k, v in response.getheaders()])
    conn.close()
    return out


def head_only(address, path_hex):
    sock = socket.create_connection((address, PORT), timeout=TIMEOUT)
    sock.sendall(b"GET " + bytes.fromhex(path_hex) + b" HTTP/1.0\r\n\r\n")
    head = b""
    while b"\r\n\r\n" not in head:
        data = sock.recv(4096)
        if not data:
            break
        head += data
    sock.close()
    return {"head_hex": head.split(b"\r\n\r\n")[0].hex()}


def busy(address, big_name_hex):
    """One client connects and says nothing; another asks for a large file
    and reads it slowly; then a third asks for the page. Reports the page and
    whether the other two were still connected when it had arrived."""
    silent = socket.create_connection((address, PORT), timeout=TIMEOUT)
    slow = socket.socket()
    slow.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    slow.settimeout(TIMEOUT)
    slow.connect((address, PORT))
    slow.sendall(b"GET /" + bytes.fromhex(big_name_hex) + b" HTTP/1.0\r\n\r\n")
    slow_bytes = [0]
    stop = threading.Event()

    def read_slowly():
        while not stop.is_set():
            try:
                data = slow.recv(1024)
            except OSError:
                return
            if not data:
                return
            slow_bytes[0] += len(data)
            time.sleep(0.05)

    reader = threading.Thread(target=read_slowly, daemon=True)
    reader.start()
    time.sleep(1)  # both are in the server's hands by now
    started = time.time()
    page = raw(address, b"GET / HTTP/1.0\r\n\r\n".hex())
    page["seconds"] = round(time.time() - started, 3)

    # Still connected: a poll of the silent socket finds no end yet, and the
    # slow download is still running.
    silent.setblocking(False)
    try:
        silent_open = silent.recv(1) != b""
    except BlockingIOError:
        silent_open = True
    except OSError:
        silent_open = False
    slow_running = reader.is_alive()
    stop.set()

    # The server drops a client that never sends its request.
    silent.setblocking(True)
    silent.settimeout(TIMEOUT)
    silent_started = time.time()
    silent_digest = Digest()
    silent_end = read_to_end(silent, silent_digest)
    return {"page": page, "silent_open_meanwhile": silent_open, "slow_running_meanwhile": slow_running,
            "slow_bytes_meanwhile": slow_bytes[0], "silent_end": silent_end,
            "silent_answer_length": silent_digest.length,
            "silent_dropped_after": round(time.time() - silent_started, 1)}


def stall(address, name_hex, seconds, rate="0"):
    """Asks for a file, takes `rate` bytes a second of it (none at all for 0)
    for `seconds`, then reads what is left as fast as it comes: a server that
    gave up on the slow client has sent less than the file."""
    sock = socket.socket()
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    sock.settimeout(TIMEOUT)
    sock.connect((address, PORT))
    sock.sendall(b"GET /" + bytes.fromhex(name_hex) + b" HTTP/1.0\r\n\r\n")
    digest = Digest()
    deadline = time.time() + float(seconds)
    while time.time() < deadline:
        if int(rate) > 0:
            data = sock.recv(int(rate))
            if not data:
                break
            digest.add(data)
        time.sleep(max(0.0, min(1.0, deadline - time.time())))
    end = read_to_end(sock, digest)
    return {"length": digest.length, "end": end}


def split(address, *pieces_hex):
    """The pieces leave in separate TCP segments: no delay of the client's
    own, and a pause after each for the server to read it alone."""
    sock = socket.create_connection((address, PORT), timeout=TIMEOUT)
    sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    for piece in pieces_hex:
        sock.sendall(bytes.fromhex(piece))
        time.sleep(0.3)
    digest = Digest()
    end = read_to_end(sock, digest)
    sock.close()
    return dict(digest.result(), end=end)


SLOW_RATE = 1024        # bytes per second each slow reader takes
HOLD_READY_TIMEOUT = 60


def time_to_first_body_byte(address, request):
    """Seconds from connect to the first byte after the answer's head, and the head."""
    started = time.perf_counter()
    sock = socket.create_connection((address, PORT), timeout=TIMEOUT)
    sock.sendall(request)
    received = b""
    while b"\r\n\r\n" not in received or received.endswith(b"\r\n\r\n"):
        data = sock.recv(4096)
        if not data:
            break
        received += data
    took = time.perf_counter() - started
    sock.close()
    return took, received.split(b"\r\n\r\n", 1)[0]


def still_open(sock):
    """A poll that finds no end and no error: the server still holds it."""
    sock.setblocking(False)
    try:
        return sock.recv(1 << 16, socket.MSG_PEEK) != b""
    except BlockingIOError:
        return True
    except OSError:
        return False


def process_figures(pid):
    """Threads, resident memory (KiB) and open file descriptors (its sockets
    and files, as Wine holds them on Linux) of a process of this machine (the
    test hosts share one process table)."""
    with open("/proc/%d/status" % int(pid)) as f:
        status = dict(line.split(":", 1) for line in f if ":" in line)
    return {"threads": int(status["Threads"]), "rss_kib": int(status["VmRSS"].split()[0]),
            "fds": len(os.listdir("/proc/%d/fd" % int(pid)))}


def hold(address, name_hex, silent_count, slow_count, samples, pid):
    """SLOW clients each download NAME and take 1 KiB a second of it; once
    every one of them has its answer flowing, SILENT clients connect and
    say nothing. Then the page is fetched and a new download started SAMPLES
    times each, and every held client must still be connected. The server's
    process PID is measured before and while the clients are held."""
    before = process_figures(pid)
    request = b"GET /" + bytes.fromhex(name_hex) + b" HTTP/1.0\r\n\r\n"
    slow = []
    for _ in range(int(slow_count)):
        sock = socket.socket()
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        sock.settimeout(TIMEOUT)
        sock.connect((address, PORT))
        sock.sendall(request)
        sock.setblocking(False)
        slow.append(sock)
    received = {sock: 0 for sock in slow}
    stop = threading.Event()

    def read_slowly():
        # Each turn of a second, every slow reader takes at most its share.
        while not stop.is_set():
            turn = time.time()
            for sock in slow:
                try:
                    data = sock.recv(SLOW_RATE)
                except (BlockingIOError, InterruptedError):
                    continue
                except OSError:
                    data = b""
                if data:
                    received[sock] += len(data)
            stop.wait(max(0.0, 1.0 - (time.time() - turn)))

    reader = threading.Thread(target=read_slowly, daemon=True)
    reader.start()
    deadline = time.time() + HOLD_READY_TIMEOUT
    while min(received.values(), default=1) == 0 and time.time() < deadline:
        time.sleep(0.1)
    slow_started = sum(1 for n in received.values() if n > 0)

    silent = [socket.create_connection((address, PORT), timeout=TIMEOUT) for _ in range(int(silent_count))]
    during = process_figures(pid)

    page_seconds, download_seconds, page_ok, download_heads = [], [], True, []
    for _ in range(int(samples)):
        started = time.perf_counter()
        page = raw(address, b"GET / HTTP/1.0\r\n\r\n".hex())
        page_seconds.append(round(time.perf_counter() - started, 4))
        page_ok = page_ok and page.get("end") == "closed" and bytes.fromhex(page.get("hex", "")).startswith(
            b"HTTP/1.0 200 OK\r\n")
        took, head = time_to_first_body_byte(address, request)
        download_seconds.append(round(took, 4))
        download_heads.append(head.split(b"\r\n", 1)[0].decode("latin-1"))
    result = {"page_seconds": page_seconds, "download_seconds": download_seconds, "page_ok": page_ok,
              "download_status": sorted(set(download_heads)), "slow_started": slow_started,
              "silent_open": sum(1 for s in silent if still_open(s)),
              "slow_open": sum(1 for s in slow if still_open(s)),
              "slow_bytes": sorted(received.values()), "before": before, "during": during}
    stop.set()
    reader.join()
    for sock in slow + silent:
        sock.close()
    return result


MANY_WAIT = 60          # seconds for the answers of a crowd of downloads to come
MANY_SETTLE = 3        # seconds without a new answer: the server has taken all it takes


def read_heads(socks, heads, deadline, settle, enough=None):
    """Reads each socket up to the end of its answer's head and no further
    (a download's data then waits in the buffers); returns once every socket
    has its head or has been closed, or `enough` of them have their heads
    and no new one came for `settle` seconds, or at `deadline`."""
    enough = len(socks) if enough is None else enough
    last_new = time.time()
    while time.time() < deadline:
        waiting = [s for s in socks if heads[s] is not None and b"\r\n\r\n" not in heads[s]]
        answered = sum(1 for s in socks if heads[s] is not None and b"\r\n\r\n" in heads[s])
        if not waiting or (answered >= enough and time.time() - last_new > settle):
            return
        ready, _, _ = select.select(waiting[:1000], [], [], 0.2)
        for sock in ready:
            try:
                data = sock.recv(512)
            except (BlockingIOError, InterruptedError):
                continue
            except OSError:
                data = b""
            if not data:
                heads[sock] = None  # closed without a head
                continue
            heads[sock] += data
            if b"\r\n\r\n" in heads[sock]:
                last_new = time.time()


def status_of(head):
    if head is None:
        return "closed"
    if b"\r\n\r\n" not in head:
        return "waiting"
    return head.split(b"\r\n", 1)[0].decode("latin-1")


def many(address, name_hex, count, release, pid):
    count, release = int(count), int(release)
    before = process_figures(pid)
    request = b"GET /" + bytes.fromhex(name_hex) + b" HTTP/1.0\r\n\r\n"
    socks = []
    started = time.time()
    for _ in range(count):
        sock = socket.socket()
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        sock.settimeout(TIMEOUT)
        sock.connect((address, PORT))
        sock.sendall(request)
        sock.setblocking(False)
        socks.append(sock)
    heads = {sock: b"" for sock in socks}
    read_heads(socks, heads, time.time() + MANY_WAIT, MANY_SETTLE, enough=1)
    held_after = round(time.time() - started, 1)
    statuses = [status_of(heads[s]) for s in socks]
    during = process_figures(pid)

    answered = [s for s in socks if status_of(heads[s]).startswith("HTTP/")]
    waiting = [s for s in socks if status_of(heads[s]) == "waiting"]
    for sock in answered[:release]:
        sock.close()
    # As many as came free get their answers, and no more: the rest still wait.
    read_heads(waiting, heads, time.time() + MANY_WAIT, MANY_SETTLE, enough=release)
    after_release = [status_of(heads[s]) for s in waiting]
    for sock in socks:
        sock.close()
    summary = {}
    for status in statuses:
        summary[status] = summary.get(status, 0) + 1
    released = {}
    for status in after_release:
        released[status] = released.get(status, 0) + 1
    return {"statuses": summary, "after_release": released, "held_after_seconds": held_after,
            "before": before, "during": during}


def cut(address, request_hex):
    return raw(address, request_hex, half_close=True)


COMMANDS = {"raw": raw, "cut": cut, "get": get, "head-only": head_only, "busy": busy, "stall": stall, "split": split,
            "hold": hold, "many": many}

if __name__ == "__main__":
    print(json.dumps(COMMANDS[sys.argv[1]](*sys.argv[2:])))
