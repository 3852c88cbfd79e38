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


def chorus(host, seconds, addresses):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    ready()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for address in addresses:
            sock.sendto(b"FTRANS:%s:8888" % address.encode(), (host, DISCOVERY_PORT))
        time.sleep(5)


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
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
