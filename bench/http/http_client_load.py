"""The client side of the download server benchmarks, run on a client host of
the test network. Prints one JSON object.

    http_client_load.py download ADDRESS PORT REQUEST_PATH
        one download read to its end: bytes and seconds from connect to end
    http_client_load.py load ADDRESS PORT CLIENTS SECONDS SMALL_PATH
        CLIENTS threads, each fetching the page and then the small file,
        over and over, for SECONDS; latencies of every answer
"""
import json
import socket
import sys
import threading
import time

CHUNK = 1 << 20
TIMEOUT = 60


def fetch(address, port, path):
    """(bytes of the whole answer, seconds) for one request."""
    start = time.perf_counter()
    sock = socket.create_connection((address, port), timeout=TIMEOUT)
    sock.sendall(b"GET " + path + b" HTTP/1.0\r\n\r\n")
    received = bytearray()
    while True:
        data = sock.recv(CHUNK)
        if not data:
            break
        received += data
    sock.close()
    return bytes(received), time.perf_counter() - start


def download(address, port, path):
    start = time.perf_counter()
    sock = socket.create_connection((address, port), timeout=TIMEOUT)
    sock.sendall(b"GET " + path.encode() + b" HTTP/1.0\r\n\r\n")
    total = 0
    while True:
        data = sock.recv(CHUNK)
        if not data:
            break
        total += len(data)
    sock.close()
    return {"bytes": total, "seconds": time.perf_counter() - start}


def expected_lengths(address, port, small_path):
    page, _ = fetch(address, port, b"/")
    small, _ = fetch(address, port, small_path)
    return len(page), len(small)


def load(address, port, clients, seconds, small_path):
    small_path = small_path.encode()
    page_length, small_length = expected_lengths(address, port, small_path)
    deadline = time.time() + float(seconds)
    results = {"page": [], "small": [], "failed": 0, "errors": []}
    lock = threading.Lock()

    def client():
        while time.time() < deadline:
            for kind, path, length in (("page", b"/", page_length), ("small", small_path, small_length)):
                try:
                    answer, took = fetch(address, port, path)
                    ok = len(answer) == length and answer.split(b"\r\n", 1)[0].endswith(b" 200 OK")
                except OSError as e:
                    ok, took = False, 0.0
                    with lock:
                        if len(results["errors"]) < 5:
                            results["errors"].append(repr(e))
                with lock:
                    if ok:
                        results[kind].append(took)
                    else:
                        results["failed"] += 1

    threads = [threading.Thread(target=client) for _ in range(int(clients))]
    started = time.time()
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    results["seconds"] = time.time() - started
    return results


if __name__ == "__main__":
    command, args = sys.argv[1], sys.argv[2:]
    if command == "download":
        print(json.dumps(download(args[0], int(args[1]), args[2])))
    elif command == "load":
        print(json.dumps(load(args[0], int(args[1]), args[2], args[3], args[4])))
    else:
        sys.exit("unknown command " + command)
