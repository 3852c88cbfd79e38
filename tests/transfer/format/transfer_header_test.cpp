// The transfer header, byte for byte, as both ends build and read it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "transfer/transfer_header.h"

namespace {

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

// A source over fixed bytes that delivers exactly what is asked or fails,
// as the socket source does when the peer closes early. It remembers how
// much was taken and the largest single request.
struct StreamSource {
    std::string bytes;
    size_t taken = 0;
    size_t largestRequest = 0;
    size_t maxPerRead = SIZE_MAX;  // >0: deliver each request in steps of at most this (checks chunking)

    HeaderByteSource Reader()
    {
        return [this](char* dest, size_t count) {
            largestRequest = std::max(largestRequest, count);
            if (bytes.size() - taken < count) {
                taken = bytes.size();
                return false;
            }
            size_t done = 0;
            while (done < count) {
                const size_t step = std::min(maxPerRead, count - done);
                bytes.copy(dest + done, step, taken);
                taken += step;
                done += step;
            }
            return true;
        };
    }
};

std::optional<std::vector<TransferFile>> Parse(const std::string& bytes, StreamSource* seen = nullptr)
{
    StreamSource local{bytes};
    StreamSource& source = seen ? *seen : local;
    source.bytes = bytes;
    source.taken = 0;
    source.largestRequest = 0;
    return ParseTransferHeader(source.Reader());
}

const std::string kOneFileHeader = Bytes({0, 0, 0, 1, 0, 0, 0, 5, 'a', '.', 't', 'x', 't', 5, 0, 0, 0, 0, 0, 0, 0});
const std::string kTwoFilesHeader =
    Bytes({0, 0, 0, 2, 0, 0, 0, 1, 'a', 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 'b', 0, 0, 0, 0, 0, 0, 0, 0});

TEST(TransferHeader, BuildsTheTwoReferenceStreamsPieceByPiece)
{
    const std::vector<std::string> one = BuildTransferHeader({{"a.txt", 5}});
    ASSERT_EQ(one.size(), 4u);
    EXPECT_EQ(one[0], Bytes({0, 0, 0, 1}));
    EXPECT_EQ(one[1], Bytes({0, 0, 0, 5}));
    EXPECT_EQ(one[2], "a.txt");
    EXPECT_EQ(one[3], Bytes({5, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Joined(one) + "hello", kOneFileHeader + "hello");
    EXPECT_EQ((Joined(one) + "hello").size(), 26u);

    const std::vector<std::string> two = BuildTransferHeader({{"a", 2}, {"b", 0}});
    ASSERT_EQ(two.size(), 7u);
    EXPECT_EQ(Joined(two) + "hi", kTwoFilesHeader + "hi");
    EXPECT_EQ((Joined(two) + "hi").size(), 32u);
}

TEST(TransferHeader, ParsesTheReferenceStreamsAndStopsAtTheData)
{
    StreamSource source;
    EXPECT_EQ(Parse(kOneFileHeader + "hello", &source), (std::vector<TransferFile>{{"a.txt", 5}}));
    EXPECT_EQ(source.taken, kOneFileHeader.size());  // the data is left for the receiver

    EXPECT_EQ(Parse(kTwoFilesHeader + "hi", &source), (std::vector<TransferFile>{{"a", 2}, {"b", 0}}));
    EXPECT_EQ(source.taken, kTwoFilesHeader.size());
}

TEST(TransferHeader, CountOfZeroOrLessIsAnEmptyBatchAndNothingMoreIsRead)
{
    EXPECT_EQ(BuildTransferHeader({}), (std::vector<std::string>{Bytes({0, 0, 0, 0})}));
    for (const std::string& count : {Bytes({0, 0, 0, 0}), Bytes({0xFF, 0xFF, 0xFF, 0xFF}), Bytes({0x80, 0, 0, 0})}) {
        StreamSource source;
        const auto files = Parse(count + "rest that must stay unread", &source);
        ASSERT_TRUE(files.has_value());
        EXPECT_TRUE(files->empty());
        EXPECT_EQ(source.taken, 4u);
    }
}

TEST(TransferHeader, SizeIsLittleEndianSixtyFourBits)
{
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
    const std::vector<TransferFile> files = {
        {"report.pdf", 123456789}, {"\xCE\xC4\xBC\xFE.txt", 0}, {std::string(300, 'n') + std::string(1, '\0') + "z", 42}};
    EXPECT_EQ(Parse(Joined(BuildTransferHeader(files))), files);
}

TEST(TransferHeader, CutInsideAnyFieldFailsWholeAndOneByteAtATimeParses)
{
    const std::string header = Joined(BuildTransferHeader({{"first.bin", 300}, {"second", 2}, {"third.txt", 1}}));
    for (size_t cut = 0; cut < header.size(); ++cut)
        EXPECT_FALSE(Parse(header.substr(0, cut)).has_value()) << "cut after " << cut << " bytes";

    StreamSource trickle;
    trickle.maxPerRead = 1;
    EXPECT_EQ(Parse(header, &trickle),
              (std::vector<TransferFile>{{"first.bin", 300}, {"second", 2}, {"third.txt", 1}}));
}

TEST(TransferHeader, HostileLengthsFailWithoutReadingMoreThanArrives)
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
    for (const Case& c : cases) {
        StreamSource source;
        EXPECT_FALSE(Parse(c.bytes, &source).has_value()) << c.what;
        EXPECT_LE(source.largestRequest, 4096u) << c.what;
    }
}

TEST(TransferHeader, LongestNameParsesAndNamesAreReadInBoundedPieces)
{
    const std::string name(MAX_TRANSFER_NAME_LEN, 'q');
    StreamSource source;
    EXPECT_EQ(Parse(Joined(BuildTransferHeader({{name, 1}})), &source), (std::vector<TransferFile>{{name, 1}}));
    EXPECT_LE(source.largestRequest, 4096u);
}

TEST(TransferHeader, AllNamesTogetherAreBounded)
{
    // Enough full-length names to pass the total bound by one name.
    const size_t names = MAX_TRANSFER_NAME_BYTES / MAX_TRANSFER_NAME_LEN + 1;
    std::vector<TransferFile> files(names, TransferFile{std::string(MAX_TRANSFER_NAME_LEN, 'n'), 0});
    EXPECT_FALSE(Parse(Joined(BuildTransferHeader(files))).has_value());
    files.pop_back();
    EXPECT_TRUE(Parse(Joined(BuildTransferHeader(files))).has_value());
}

}  // namespace
