"""Connections that would hold a receiver that reads one connection at a
time: SILENT connections that send nothing, and one that sends a header one
byte a second.

  hostile_peers.py ADDRESS SILENT OUT_FILE

Writes OUT_FILE once every connection stands, then keeps them (the slow one
trickling) until it is ended or LIFETIME_S has passed. Writes OUT_FILE +
".dropped" with the number of connections the receiver has closed so far
whenever that number changes.
"""
import select
import socket
import struct
import sys
import time

LIFETIME_S = 300
SLOW_HEADER = struct.pack(">I", 1) + struct.pack(">I", 8) + b"slow.txt" + struct.pack("<Q", 1)


def main():
    address, silent, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    slow = socket.create_connection((address, 8888), timeout=20)
    quiet = [socket.create_connection((address, 8888), timeout=20) for _ in range(silent)]
    with open(out, "w") as f:
        f.write("%d\n" % (silent + 1))
    dropped = set()
    sent = 0
    deadline = time.time() + LIFETIME_S
    next_byte = time.time()
    while time.time() < deadline:
        if time.time() >= next_byte and slow not in dropped and sent < len(SLOW_HEADER):
            try:
                slow.send(SLOW_HEADER[sent:sent + 1])
                sent += 1
            except OSError:
                dropped.add(slow)
            next_byte += 1
        live = [s for s in [slow] + quiet if s not in dropped]
        readable, _, _ = select.select(live, [], [], 0.1)
        for s in readable:
            try:
                if s.recv(64) == b"":
                    dropped.add(s)
            except OSError:
                dropped.add(s)
        if readable:
            with open(out + ".dropped", "w") as f:
                f.write("%d\n" % len(dropped))


if __name__ == "__main__":
    main()
