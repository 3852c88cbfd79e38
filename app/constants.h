#pragma once
#include <cstddef>
// Fixed numbers of the system, shared by the portable core and the platform layer.

constexpr unsigned short UDP_PORT = 9999;   // discovery beacons
constexpr unsigned short TCP_PORT = 8888;   // transfer stream
constexpr unsigned short HTTP_PORT = 8080;  // download server
constexpr int BUF_SIZE = 8192;              // chunk size on every data path

// The piece in which a batch's data is read, sent, received and written.
constexpr size_t TRANSFER_PIECE_SIZE = 256 * 1024;

// A peer of a batch that stays silent this long counts as gone: the receiver
// gives up on a sender that sends nothing while it reads, and the sender on a
// receiver that does not close once it has everything.
constexpr unsigned TRANSFER_SILENCE_TIMEOUT_S = 30;
