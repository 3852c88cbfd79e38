#pragma once
#include <cstddef>
// Fixed numbers of the system, shared by the portable core and the platform layer.

constexpr unsigned short UDP_PORT = 9999;   // discovery beacons
constexpr unsigned short TCP_PORT = 8888;   // transfer stream
constexpr unsigned short HTTP_PORT = 8080;  // download server
constexpr int BUF_SIZE = 8192;              // a small receive: what a client still sends after its answer, read and dropped

// The piece in which a batch's data is read, sent, received and written.
// Measured under Wine (bench/transfer, section "pieces"): a bare loop from a
// file moves about 100 MB/s in 8 KiB pieces, 550 in 64 KiB, 780 in 256 KiB,
// 850-920 in 1 MiB and no more in 4 MiB, and the sending side was fastest
// at 1 MiB; each connection holds one piece at each end.
constexpr size_t TRANSFER_PIECE_SIZE = 1024 * 1024;

// A peer of a batch that stays silent this long counts as gone: the receiver
// gives up on a sender that sends nothing while it reads, and the sender on a
// receiver that does not close once it has everything.
constexpr unsigned TRANSFER_SILENCE_TIMEOUT_S = 30;
