// The transfer header, byte for byte, as both ends build and read it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "transfer/transfer_header.h"

namespace {

// Each int is cast to char, so values such as 0xFF give the single byte with that value.
std::string Bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

std::string Joined(const std::vector<std::string>& pieces)
{
    std::string out;
    for (const std::string& piece : pieces) out += piece;
    return out;
}

// What a reader made of a stream given in pieces of at most `step` bytes.
struct Reading {
    HeaderState state = HeaderState::Incomplete;
    std::vector<TransferFile> files;
    size_t taken = 0;          // bytes of the stream that belonged to the header
    size_t mostMemory = 0;     // the most the reader held at any point
};

// With the default step the whole stream goes in one call. Feeding stops at the first state that
// is not Incomplete, so bytes after the header are never handed to the reader, and `taken` counts
// only the bytes the reader took.
Reading Read(const std::string& bytes, size_t step = SIZE_MAX)
{
    TransferHeaderReader reader;
    Reading reading;
    for (size_t at = 0; at < bytes.size() && reading.state == HeaderState::Incomplete;) {
        const size_t piece = std::min(step, bytes.size() - at);
        size_t taken = 0;
        reading.state = ReadTransferHeader(reader, bytes.data() + at, piece, taken);
        EXPECT_LE(taken, piece);
        reading.taken += taken;
        reading.mostMemory = std::max(reading.mostMemory, HeaderMemory(reader));
        // An incomplete header must take every byte it is given, or the caller would need to feed
        // those bytes again.
        if (reading.state == HeaderState::Incomplete) EXPECT_EQ(taken, piece) << "an incomplete header takes all it is given";
        at += piece;
    }
    if (reading.state == HeaderState::Complete) reading.files = reader.files;
    return reading;
}

// Reads the stream whole; anything short of Complete becomes nullopt.
std::optional<std::vector<TransferFile>> Parse(const std::string& bytes)
{
    const Reading reading = Read(bytes);
    if (reading.state != HeaderState::Complete) return std::nullopt;
    return reading.files;
}

// The bytes follow the pieces BuildTransferHeader returns: a four-byte count, then for each file a
// four-byte name length, the name, and an eight-byte size.
const std::string kOneFileHeader = Bytes({0, 0, 0, 1, 0, 0, 0, 5, 'a', '.', 't', 'x', 't', 5, 0, 0, 0, 0, 0, 0, 0});
const std::string kTwoFilesHeader =
    Bytes({0, 0, 0, 2, 0, 0, 0, 1, 'a', 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 'b', 0, 0, 0, 0, 0, 0, 0, 0});

TEST(TransferHeader, BuildsTheTwoReferenceStreamsPieceByPiece)
{
    // One file gives four pieces (count, length, name, size); two files give 1 + 3 × 2 = 7 pieces.
    const std::vector<std::string> one = BuildTransferHeader({{"a.txt", 5}});
    ASSERT_EQ(one.size(), 4u);
    EXPECT_EQ(one[0], Bytes({0, 0, 0, 1}));
    EXPECT_EQ(one[1], Bytes({0, 0, 0, 5}));
    EXPECT_EQ(one[2], "a.txt");
    EXPECT_EQ(one[3], Bytes({5, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Joined(one) + "hello", kOneFileHeader + "hello");
    // 21 header bytes plus the 5 bytes of "hello" give 26.
    EXPECT_EQ((Joined(one) + "hello").size(), 26u);

    const std::vector<std::string> two = BuildTransferHeader({{"a", 2}, {"b", 0}});
    ASSERT_EQ(two.size(), 7u);
    EXPECT_EQ(Joined(two) + "hi", kTwoFilesHeader + "hi");
    // 30 header bytes plus 2 data bytes give 32.
    EXPECT_EQ((Joined(two) + "hi").size(), 32u);
}

TEST(TransferHeader, ParsesTheReferenceStreamsAndStopsAtTheData)
{
    // The same results must come from the whole stream at once, from single bytes, and from pieces
    // of three.
    for (size_t step : {SIZE_MAX, size_t{1}, size_t{3}}) {
        Reading one = Read(kOneFileHeader + "hello", step);
        EXPECT_EQ(one.files, (std::vector<TransferFile>{{"a.txt", 5}}));
        EXPECT_EQ(one.taken, kOneFileHeader.size());  // the data is left for the receiver

        Reading two = Read(kTwoFilesHeader + "hi", step);
        EXPECT_EQ(two.files, (std::vector<TransferFile>{{"a", 2}, {"b", 0}}));
        EXPECT_EQ(two.taken, kTwoFilesHeader.size());
    }
}

TEST(TransferHeader, CountOfZeroOrLessIsAnEmptyBatchAndNothingMoreIsRead)
{
    EXPECT_EQ(BuildTransferHeader({}), (std::vector<std::string>{Bytes({0, 0, 0, 0})}));
    // The count is read as signed: all-0xFF bytes and a set top bit both read as negative, so they
    // end the header as an empty batch after four bytes.
    for (const std::string& count : {Bytes({0, 0, 0, 0}), Bytes({0xFF, 0xFF, 0xFF, 0xFF}), Bytes({0x80, 0, 0, 0})}) {
        const Reading reading = Read(count + "rest that must stay unread");
        ASSERT_EQ(reading.state, HeaderState::Complete);
        EXPECT_TRUE(reading.files.empty());
        EXPECT_EQ(reading.taken, 4u);
    }
}

TEST(TransferHeader, SizeIsLittleEndianSixtyFourBits)
{
    // 2^32 + 1 has 1 in both its low and high 32-bit halves, so the size piece is 1,0,0,0 followed
    // by 1,0,0,0.
    const uint64_t size = (uint64_t{1} << 32) + 1;
    const std::vector<std::string> pieces = BuildTransferHeader({{"big", size}});
    EXPECT_EQ(pieces[3], Bytes({1, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(Parse(Joined(pieces)), (std::vector<TransferFile>{{"big", size}}));

    const uint64_t largest = UINT64_MAX;
    EXPECT_EQ(Parse(Joined(BuildTransferHeader({{"x", largest}}))), (std::vector<TransferFile>{{"x", largest}}));
}

TEST(TransferHeader, EmptyNameIsLengthZeroFollowedByTheSize)
{
    const std::vector<std::string> pieces = BuildTransferHeader({{"", 7}});
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[1], Bytes({0, 0, 0, 0}));
    EXPECT_EQ(pieces[2], "");
    EXPECT_EQ(Joined(pieces), Bytes({0, 0, 0, 1, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Parse(Joined(pieces)), (std::vector<TransferFile>{{"", 7}}));
}

TEST(TransferHeader, ThreeFilesRoundTripInOrder)
{
    // The second name holds non-ASCII bytes, and the third is 302 bytes with a NUL inside, so
    // names must be taken by their length and not by a terminator.
    const std::vector<TransferFile> files = {
        {"report.pdf", 123456789}, {"\xCE\xC4\xBC\xFE.txt", 0}, {std::string(300, 'n') + std::string(1, '\0') + "z", 42}};
    EXPECT_EQ(Parse(Joined(BuildTransferHeader(files))), files);
}

TEST(TransferHeader, CutInsideAnyFieldIsIncompleteAndAnyPieceSizeParses)
{
    const std::string header = Joined(BuildTransferHeader({{"first.bin", 300}, {"second", 2}, {"third.txt", 1}}));
    // Every proper prefix is incomplete, including the empty one: with cut 0 Read never calls the
    // reader, so the state stays Incomplete.
    for (size_t cut = 0; cut < header.size(); ++cut)
        EXPECT_EQ(Read(header.substr(0, cut)).state, HeaderState::Incomplete) << "cut after " << cut << " bytes";

    // Every piece size from one byte up to the whole header gives the same files and stops at the
    // same byte.
    for (size_t step = 1; step <= header.size(); ++step) {
        const Reading reading = Read(header + "data", step);
        EXPECT_EQ(reading.files, (std::vector<TransferFile>{{"first.bin", 300}, {"second", 2}, {"third.txt", 1}}))
            << "pieces of " << step;
        EXPECT_EQ(reading.taken, header.size());
    }
}

TEST(TransferHeader, HostileLengthsFailWithoutHoldingMoreThanArrives)
{
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"negative name length", Bytes({0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFE}) + "abc"},
        {"name length 2^31-1", Bytes({0, 0, 0, 1, 0x7F, 0xFF, 0xFF, 0xFF}) + std::string(5000, 'x')},
        {"name one byte over the bound", Bytes({0, 0, 0, 1, 0, 0, 0x10, 0x01}) + std::string(5000, 'x')},
        {"count 2^31-1", Bytes({0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1, 'a', 1, 0, 0, 0, 0, 0, 0, 0})},
        {"count one over the bound", Bytes({0, 0x01, 0x86, 0xA1})},
    };
    // Pieces of seven bytes, with at most 64 bytes held, show that a length is checked before any
    // buffer is reserved for it.
    for (const Case& c : cases) {
        const Reading reading = Read(c.bytes, 7);
        EXPECT_EQ(reading.state, HeaderState::Invalid) << c.what;
        EXPECT_LE(reading.mostMemory, 64u) << c.what;
        // An invalid header stays invalid, whatever comes after it.
    }
    // A fresh reader that has gone Invalid stays Invalid, even when a valid header is fed to it
    // next.
    TransferHeaderReader reader;
    size_t taken = 0;
    const std::string negative = cases[0].bytes;
    EXPECT_EQ(ReadTransferHeader(reader, negative.data(), negative.size(), taken), HeaderState::Invalid);
    EXPECT_EQ(ReadTransferHeader(reader, kOneFileHeader.data(), kOneFileHeader.size(), taken), HeaderState::Invalid);
}

TEST(TransferHeader, LongestNameParsesAndMemoryFollowsTheBytesThatArrived)
{
    const std::string name(MAX_TRANSFER_NAME_LEN, 'q');
    EXPECT_EQ(Parse(Joined(BuildTransferHeader({{name, 1}}))), (std::vector<TransferFile>{{name, 1}}));
    // A long name announced, a few bytes of it sent: the reader holds those.
    const std::string announced = Bytes({0, 0, 0, 1, 0, 0, 0x10, 0}) + "abc";
    // Only "abc" of the announced name arrives, so the reader must hold far less than the
    // announced length.
    const Reading reading = Read(announced);
    EXPECT_EQ(reading.state, HeaderState::Incomplete);
    EXPECT_LT(reading.mostMemory, 4096u);
}

TEST(TransferHeader, AllNamesTogetherAreBounded)
{
    // Enough full-length names to pass the total bound by one name.
    const size_t names = MAX_TRANSFER_NAME_BYTES / MAX_TRANSFER_NAME_LEN + 1;
    // One more full-length name than the total bound allows; dropping that one name brings the
    // batch back within the bound, and it parses.
    std::vector<TransferFile> files(names, TransferFile{std::string(MAX_TRANSFER_NAME_LEN, 'n'), 0});
    EXPECT_FALSE(Parse(Joined(BuildTransferHeader(files))).has_value());
    files.pop_back();
    EXPECT_TRUE(Parse(Joined(BuildTransferHeader(files))).has_value());
}

}  // namespace
