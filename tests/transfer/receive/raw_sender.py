"""A bare sender that stands in for a sending copy on another host: it sends
one batch to a receiver's transfer port as a plan says, reads the receiver's
reply while it sends, and notes what happened in a JSON file.

  raw_sender.py ADDRESS PLAN_JSON OUT_JSON

The plan:
  files     [[name (hex of the header bytes), size], ...]: the header
  seed      the files' bytes come from it (data_block() below): the test
            makes the same bytes to compare
  go        a flag file: the data waits until it exists (the header goes at once)
  send      data bytes to send before `end` happens (default: all)
  end_wait  seconds the receiver has to end the connection once the sending
            side is shut (default END_WAIT_S)
  deaf      true: reads nothing while it sends, as the first release (which
            never reads replies); it learns of the end only when a send fails
  end       "finish": all data, then shut the sending side and read the reply;
            "close":  shut the sending side after `send` bytes (a sender that stops);
            "reset":  reset the connection after `send` bytes

The output (written once the connection has ended, or after LIFETIME_S):
  {"reply": [kind, cause, file index, files stored] or null,
   "sent": data bytes sent, "ended": "closed" | "reset" | "timeout",
   "ended_at": time.time() when the connection ended,
   "replied_at": time.time() when the reply came}
It also writes OUT_JSON + ".header" once the header is sent.
"""
import hashlib
import json
import os
import select
import socket
import struct
import sys
import time

LIFETIME_S = 600
BLOCK = 1 << 20
# After the sending side is shut, the receiver has this long to end the connection.
END_WAIT_S = 30


def data_block(seed):
    """The 1 MiB from which every file's bytes are taken: file j's byte i is
    block[(i + 7919 * j) % BLOCK]."""
    out = bytearray()
    counter = 0
    while len(out) < BLOCK:
        out += hashlib.sha256(b"%s-%d" % (seed.encode(), counter)).digest()
        counter += 1
    return bytes(out[:BLOCK])


def file_bytes(block, index, start, length):
    """Bytes [start, start + length) of file `index`."""
    offset = (start + 7919 * index) % BLOCK
    out = bytearray()
    while len(out) < length:
        piece = block[offset:offset + length - len(out)]
        out += piece
        offset = 0
    return bytes(out)


def header(files):
    out = struct.pack(">I", len(files))
    for name, size in files:
        out += struct.pack(">I", len(name)) + name + struct.pack("<Q", size)
    return out


class Sender:
    def __init__(self, address, plan, out):
        self.plan, self.out = plan, out
        self.files = [(bytes.fromhex(n), s) for n, s in plan["files"]]
        self.block = data_block(plan.get("seed", "batch"))
        self.result = {"reply": None, "sent": 0, "ended": "timeout", "ended_at": None, "replied_at": None}
        self.reply_bytes = b""
        self.deadline = time.time() + LIFETIME_S
        self.sock = socket.create_connection((address, 8888), timeout=20)
        self.sock.setblocking(False)

    def wait_flag(self, flag):
        while flag and not os.path.exists(flag) and time.time() < self.deadline:
            self.read_reply(0.05)
            if self.result["ended_at"]:
                return False
        return True

    def read_reply(self, timeout):
        """Reads what the receiver sent within `timeout`; notes the reply and
        the connection's end."""
        readable, _, _ = select.select([self.sock], [], [], timeout)
        if not readable:
            return
        try:
            data = self.sock.recv(65536)
        except (ConnectionResetError, OSError):
            self.ended("reset")
            return
        if not data:
            self.ended("closed")
            return
        self.reply_bytes += data
        if len(self.reply_bytes) >= 16 and self.result["reply"] is None:
            tag, version, kind, cause, _, index, stored = struct.unpack(">4sBBBBII", self.reply_bytes[:16])
            self.result["reply"] = [kind, cause, index, stored] if (tag, version) == (b"FTRP", 1) else ["bad"]
            self.result["replied_at"] = time.time()

    def ended(self, how):
        if self.result["ended_at"] is None:
            self.result["ended"] = how
            self.result["ended_at"] = time.time()

    def send_all(self, data):
        """Sends `data`, reading replies meanwhile; False once a reply came or
        the connection ended."""
        view = memoryview(data)
        while view and time.time() < self.deadline:
            if self.result["reply"] is not None or self.result["ended_at"]:
                return False
            readable, writable, _ = select.select([] if self.plan.get("deaf") else [self.sock], [self.sock], [], 0.1)
            if readable:
                self.read_reply(0)
                continue
            if writable:
                try:
                    sent = self.sock.send(view[:BLOCK])
                except BlockingIOError:
                    continue
                except OSError:
                    self.ended("reset")
                    return False
                view = view[sent:]
        return not view

    def send_data(self):
        limit = self.plan.get("send")
        for index, (_, size) in enumerate(self.files):
            position = 0
            while position < size:
                piece = min(BLOCK, size - position)
                if limit is not None:
                    piece = min(piece, limit - self.result["sent"])
                if piece <= 0 or not self.send_all(file_bytes(self.block, index, position, piece)):
                    return
                self.result["sent"] += piece
                position += piece

    def run(self):
        if not self.send_all(header(self.files)):
            return
        open(self.out + ".header", "w").close()
        if not self.wait_flag(self.plan.get("go")):
            return
        end = self.plan.get("end", "finish")
        self.send_data()
        if self.result["ended_at"]:
            return
        if end == "reset":
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.sock.close()
            self.ended("reset (ours)")
            return
        try:
            self.sock.shutdown(socket.SHUT_WR)
        except OSError:
            pass
        end_by = min(self.deadline, time.time() + self.plan.get("end_wait", END_WAIT_S))
        while not self.result["ended_at"] and time.time() < end_by:
            self.read_reply(0.1)

    def write(self):
        tmp = self.out + ".tmp"
        with open(tmp, "w") as f:
            json.dump(self.result, f)
        os.replace(tmp, self.out)


def main():
    address, plan_json, out = sys.argv[1], sys.argv[2], sys.argv[3]
    with open(plan_json) as f:
        plan = json.load(f)
    sender = Sender(address, plan, out)
    try:
        sender.run()
    finally:
        sender.write()
        try:
            sender.sock.close()
        except OSError:
            pass


if __name__ == "__main__":
    main()
