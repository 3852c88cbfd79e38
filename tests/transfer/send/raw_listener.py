"""A bare TCP peer that stands in for a receiving copy: it accepts one
connection on a port and stores every byte that arrives, so that a test can
compare the stream with the one the format defines.

  raw_listener.py ADDRESS PORT OUT_FILE [--hold FLAG_FILE] [--refuse N] [--reset N] [--never-close]
                  [--reset-at-end] [--reply-after SECONDS] [--stop-at FILE CAUSE] [--count-only]

Writes OUT_FILE + ".ready" once it listens and OUT_FILE + ".conn" once a
connection stands, and OUT_FILE + ".end" (the monotonic clock's seconds)
when the sender's end of the stream or a reset reached it. With --hold it
reads nothing until FLAG_FILE exists (the sender's writes block meanwhile,
as they do while a receiving user has not answered yet). With --refuse it
reads the first N bytes (the header) and closes the connection, as a
receiver whose user says No (a plain close, which the system turns into a
reset when data is pending); --reset N does the same with a reset whatever
is pending. With --never-close it reads everything up to the sender's end of
the stream and then keeps the connection open until it ends. With
--reset-at-end it reads everything up to the sender's end of the stream and
then resets the connection, as a receiver that failed at the last moment.
Otherwise it reads to the end of the stream and closes in order.

Peers that answer as the current receiver does (transfer/batch_reply.h):
--reply-after S reads the header, waits S seconds reading nothing (its user
thinking), then reads the announced data, sends a Stored reply and closes
in order. --stop-at FILE CAUSE reads the header and the data before file
FILE (0-based), then sends Stopped(CAUSE, FILE, FILE stored), half-closes,
takes what still comes for at most a second and resets.
--count-only keeps the header and counts the data rather than storing it.

Ends by itself after the connection has closed, or after 300 s.
"""
import os
import socket
import struct
import sys
import time

LIFETIME_S = 300
STOP_DRAIN_S = 1.0
REPLY_KINDS = {"refused": 1, "stored": 2, "stopped": 3}


def option(name, count=1):
    if name not in sys.argv:
        return None
    at = sys.argv.index(name)
    values = sys.argv[at + 1:at + 1 + count]
    return values[0] if count == 1 else values


def reply(kind, cause=0, file_index=0, stored=0):
    return b"FTRP" + bytes([1, REPLY_KINDS[kind], cause, 0]) + struct.pack(">II", file_index, stored)


class Stream:
    """The connection's bytes as they come, kept in OUT_FILE (data only
    counted with --count-only)."""

    def __init__(self, conn, out, count_only):
        self.conn, self.out, self.count_only = conn, out, count_only
        self.header_done = False
        self.data_bytes = 0

    def recv(self, limit=1 << 20):
        try:
            chunk = self.conn.recv(limit)
        except ConnectionResetError:
            chunk = b""
        self.keep(chunk)
        return chunk

    def keep(self, chunk):
        if self.count_only and self.header_done:
            self.data_bytes += len(chunk)
        else:
            self.out.write(chunk)

    def exactly(self, n):
        got = b""
        while len(got) < n:
            chunk = self.recv(n - len(got))
            if not chunk:
                raise EOFError
            got += chunk
        return got

    def header(self):
        """The announced sizes."""
        count = struct.unpack(">I", self.exactly(4))[0]
        sizes = []
        for _ in range(count):
            length = struct.unpack(">I", self.exactly(4))[0]
            self.exactly(length)
            sizes.append(struct.unpack("<Q", self.exactly(8))[0])
        self.header_done = True
        return sizes

    def skip(self, n):
        while n > 0:
            chunk = self.recv(min(n, 1 << 20))
            if not chunk:
                raise EOFError
            n -= len(chunk)

    def to_end(self):
        while self.recv():
            pass


def note_end(out_file):
    with open(out_file + ".end", "w") as f:
        f.write("%.6f" % time.monotonic())


def answering_peer(conn, stream, out_file, reply_after, stop_at):
    try:
        sizes = stream.header()
        if reply_after is not None:
            time.sleep(float(reply_after))
            stream.skip(sum(sizes))
            conn.sendall(reply("stored", stored=len(sizes)))
            conn.shutdown(socket.SHUT_WR)
            stream.to_end()
        else:
            file_index, cause = int(stop_at[0]), int(stop_at[1])
            stream.skip(sum(sizes[:file_index]))
            conn.sendall(reply("stopped", cause, file_index, file_index))
            conn.shutdown(socket.SHUT_WR)
            conn.settimeout(STOP_DRAIN_S)
            try:
                stream.to_end()
            except socket.timeout:
                pass
            conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    except EOFError:
        pass
    note_end(out_file)


def main():
    address, port, out_file = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    hold_flag = option("--hold")
    refuse = int(option("--refuse")) if "--refuse" in sys.argv else None
    reset = "--reset" in sys.argv or "--reset-at-end" in sys.argv
    if "--reset" in sys.argv:
        refuse = int(option("--reset"))
    never_close = "--never-close" in sys.argv
    reply_after = option("--reply-after")
    stop_at = option("--stop-at", 2)
    count_only = "--count-only" in sys.argv
    deadline = time.time() + LIFETIME_S

    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind((address, port))
    server.listen(5)
    server.settimeout(LIFETIME_S)
    open(out_file + ".ready", "w").close()
    conn, _ = server.accept()
    server.close()
    open(out_file + ".conn", "w").close()
    conn.settimeout(max(1, deadline - time.time()))

    while hold_flag and not os.path.exists(hold_flag) and time.time() < deadline:
        time.sleep(0.05)

    with open(out_file + ".part", "wb") as out:
        stream = Stream(conn, out, count_only)
        if reply_after is not None or stop_at is not None:
            answering_peer(conn, stream, out_file, reply_after, stop_at)
        elif refuse is not None:
            while refuse > 0:
                chunk = stream.recv(refuse)
                if not chunk:
                    break
                refuse -= len(chunk)
        else:
            stream.to_end()
            note_end(out_file)
        if count_only:
            with open(out_file + ".count", "w") as f:
                f.write(str(stream.data_bytes))
    if reset:
        conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    if never_close:
        os.replace(out_file + ".part", out_file)
        time.sleep(max(0, deadline - time.time()))
        return
    conn.close()
    os.replace(out_file + ".part", out_file)


if __name__ == "__main__":
    main()
