"""A bare TCP peer that stands in for a receiving copy: it accepts one
connection on a port and stores every byte that arrives, so that a test can
compare the stream with the one the format defines.

  raw_listener.py ADDRESS PORT OUT_FILE [--hold FLAG_FILE] [--refuse N] [--reset N] [--never-close]
                  [--reset-at-end]

Writes OUT_FILE + ".ready" once it listens and OUT_FILE + ".conn" once a
connection stands. With --hold it reads nothing
until FLAG_FILE exists (the sender's writes block meanwhile, as they do while
a receiving user has not answered yet). With --refuse it reads the first N
bytes (the header) and closes the connection, as a receiver whose user says
No (a plain close, which the system turns into a reset when data is
pending); --reset N does the same with a reset whatever is pending. With
--never-close it reads everything up to the sender's end of the stream and
then keeps the connection open until it ends. With --reset-at-end it reads
everything up to the sender's end of the stream and then resets the
connection, as a receiver that failed at the last moment.
Otherwise it reads to the end of the stream and closes in order.
Ends by itself after the connection has closed, or after 300 s.
"""
import os
import socket
import struct
import sys
import time

LIFETIME_S = 300


def main():
    address, port, out_file = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    hold_flag = sys.argv[sys.argv.index("--hold") + 1] if "--hold" in sys.argv else None
    refuse = int(sys.argv[sys.argv.index("--refuse") + 1]) if "--refuse" in sys.argv else None
    reset = "--reset" in sys.argv or "--reset-at-end" in sys.argv
    if "--reset" in sys.argv:
        refuse = int(sys.argv[sys.argv.index("--reset") + 1])
    never_close = "--never-close" in sys.argv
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
        if refuse is not None:
            while refuse > 0:
                chunk = conn.recv(refuse)
                if not chunk:
                    break
                out.write(chunk)
                refuse -= len(chunk)
        else:
            while True:
                chunk = conn.recv(1 << 16)
                if not chunk:
                    break
                out.write(chunk)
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
