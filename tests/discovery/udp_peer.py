"""A plain peer on a test host, outside Wine: it listens for, sends or holds
UDP datagrams on the discovery port, as another program on the network would.

    udp_peer.py listen SECONDS [N]   one JSON line per datagram to the port,
                                     until N datagrams came or SECONDS passed
    udp_peer.py send HOST GAP HEX... each payload (hex) to HOST, GAP seconds apart
    udp_peer.py hold SECONDS         keeps the port bound, so no one else gets it
    udp_peer.py chorus HOST SECONDS ADDRESS...
                                     a beacon for each ADDRESS to HOST every five
                                     seconds, as that many copies would send
    udp_peer.py sniff SECONDS [N]    like listen, but from the wire of every
                                     interface, for a host where the port is taken
    udp_peer.py send-from HOST GAP SOURCE=HEX...
                                     each payload from a socket bound to its SOURCE
                                     address (one the host has), GAP seconds apart
    udp_peer.py chorus-from HOST SECONDS SOURCE...
                                     a beacon from each SOURCE address (announcing
                                     itself) to HOST every five seconds: that many
                                     devices on one host
    udp_peer.py flood HOST RATE SECONDS
                                     junk at RATE datagrams a second to HOST: no
                                     beacons, hostile look-alikes, random bytes;
                                     prints the count and the rate achieved

Every mode prints "ready" once it is bound and listening.
"""
import json
import socket
import struct
import sys
import time

DISCOVERY_PORT = 9999
IP_PKTINFO = getattr(socket, "IP_PKTINFO", 8)
ETH_P_IP = 0x0800
PACKET_OUTGOING = 4


def ready():
    print("ready", flush=True)


def report(source, destination, payload):
    print(json.dumps({"t": time.monotonic(), "src": list(source), "dst": destination, "data": payload.hex()}),
          flush=True)


def listen(seconds, count):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("", DISCOVERY_PORT))
    sock.setsockopt(socket.IPPROTO_IP, IP_PKTINFO, 1)
    ready()
    deadline = time.monotonic() + seconds
    while count > 0 and time.monotonic() < deadline:
        sock.settimeout(max(0.01, deadline - time.monotonic()))
        try:
            data, ancillary, _, source = sock.recvmsg(65536, socket.CMSG_SPACE(12))
        except socket.timeout:
            break
        destination = None
        for level, kind, value in ancillary:
            if level == socket.IPPROTO_IP and kind == IP_PKTINFO:
                destination = socket.inet_ntoa(struct.unpack("i4s4s", value[:12])[2])
        report(source, destination, data)
        count -= 1


def sniff(seconds, count):
    """UDP datagrams to the discovery port as they cross any interface; each
    one once, as it is received (copies leaving this host are skipped)."""
    sock = socket.socket(socket.AF_PACKET, socket.SOCK_DGRAM, socket.htons(ETH_P_IP))
    ready()
    deadline = time.monotonic() + seconds
    while count > 0 and time.monotonic() < deadline:
        sock.settimeout(max(0.01, deadline - time.monotonic()))
        try:
            packet, address = sock.recvfrom(65536)
        except socket.timeout:
            break
        if address[2] == PACKET_OUTGOING or len(packet) < 28 or packet[9] != socket.IPPROTO_UDP:
            continue
        header = (packet[0] & 0x0F) * 4
        source_port, destination_port, length = struct.unpack("!HHH", packet[header:header + 6])
        if destination_port != DISCOVERY_PORT:
            continue
        source = (socket.inet_ntoa(packet[12:16]), source_port)
        report(source, socket.inet_ntoa(packet[16:20]), packet[header + 8:header + length])
        count -= 1


def send(host, gap, payloads):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    ready()
    for payload in payloads:
        sock.sendto(bytes.fromhex(payload), (host, DISCOVERY_PORT))
        if gap:
            time.sleep(gap)


def send_quietly(sock, payload, host):
    """A beacon that may find no way (its target has no address yet): lost,
    as a real beacon would be."""
    try:
        sock.sendto(payload, (host, DISCOVERY_PORT))
    except OSError:
        pass


def chorus(host, seconds, addresses):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    ready()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for address in addresses:
            send_quietly(sock, b"FTRANS:%s:8888" % address.encode(), host)
        time.sleep(5)


def bound_socket(source):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind((source, 0))
    return sock


def send_from(host, gap, pairs):
    sockets = {}
    for pair in pairs:
        source = pair.split("=", 1)[0]
        if source not in sockets:
            sockets[source] = bound_socket(source)
    ready()
    for pair in pairs:
        source, payload = pair.split("=", 1)
        sockets[source].sendto(bytes.fromhex(payload), (host, DISCOVERY_PORT))
        if gap:
            time.sleep(gap)


def chorus_from(host, seconds, sources):
    sockets = [(bound_socket(source), b"FTRANS:%s:8888" % source.encode()) for source in sources]
    ready()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for sock, beacon in sockets:
            send_quietly(sock, beacon, host)
        time.sleep(5)


def flood_payloads():
    """What a flood is made of: each a datagram the program must read and
    drop."""
    import random
    rng = random.Random(7)
    payloads = [b"hello world", "恶意设备名".encode("utf-8"), b"FTRANS:hello world:8888",
                b"FTRANS:010.201.024.002:8888", b"FTRANS:0x0a.1.1.1:8888", b"FTRANS: 10.0.0.5:8888",
                b"FTRANS:10.0.0.5 :8888", b"FTRANS::8888", b"FTRANS:\x1b[2J\r\n:8888", b"X" * 300]
    payloads += [bytes(rng.randrange(256) for _ in range(rng.randrange(1, 200))) for _ in range(50)]
    return payloads


def flood(host, rate, seconds):
    """Sends in slices of 10 ms, each with its share of the rate, so that
    the rate holds evenly over the whole time."""
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    payloads = flood_payloads()
    ready()
    slice_s = 0.01
    per_slice = max(1, int(rate * slice_s))
    started = time.monotonic()
    sent = 0
    next_slice = started
    while time.monotonic() - started < seconds:
        for _ in range(per_slice):
            sock.sendto(payloads[sent % len(payloads)], (host, DISCOVERY_PORT))
            sent += 1
        next_slice += slice_s
        pause = next_slice - time.monotonic()
        if pause > 0:
            time.sleep(pause)
    took = time.monotonic() - started
    print(json.dumps({"sent": sent, "seconds": took, "rate": sent / took}), flush=True)


def hold(seconds):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("", DISCOVERY_PORT))
    ready()
    time.sleep(seconds)
    sock.close()


def main(argv):
    mode = argv[0]
    if mode in ("listen", "sniff"):
        count = int(argv[2]) if len(argv) > 2 else float("inf")
        (listen if mode == "listen" else sniff)(float(argv[1]), count)
    elif mode == "send":
        send(argv[1], float(argv[2]), argv[3:])
    elif mode == "chorus":
        chorus(argv[1], float(argv[2]), argv[3:])
    elif mode == "hold":
        hold(float(argv[1]))
    elif mode == "send-from":
        send_from(argv[1], float(argv[2]), argv[3:])
    elif mode == "chorus-from":
        chorus_from(argv[1], float(argv[2]), argv[3:])
    elif mode == "flood":
        flood(argv[1], float(argv[2]), float(argv[3]))
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
