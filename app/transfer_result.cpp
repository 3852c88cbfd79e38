#include "app/transfer_result.h"

#include <cstdio>

#include "app/constants.h"
#include "app/texts.h"

namespace {

// wParam: side (bits 0-3), end (4-11), bar position (12-27), renumbered
// files (32-63). lParam: files in the batch (0-31), files arrived (32-63).
constexpr int END_SHIFT = 4;
constexpr int BAR_SHIFT = 12;
constexpr int RENUMBERED_SHIFT = 32;
constexpr int ARRIVED_SHIFT = 32;
constexpr uint64_t LOW_32 = 0xFFFFFFFFu;

std::string Format(const char* format, unsigned first, unsigned second = 0)
{
    char text[512];
    std::snprintf(text, sizeof text, format, first, second);
    return text;
}

std::string SendingFailure(TransferEnd end)
{
    switch (end) {
    case TransferEnd::Refused:
        return TXT_SEND_REFUSED;
    case TransferEnd::NoConfirmation:
        return Format(TXT_SEND_NO_CONFIRMATION_FORMAT, TRANSFER_SILENCE_TIMEOUT_S);
    default:
        return TXT_SEND_CONNECTION_BROKEN;
    }
}

// Why a batch stopped; the file it stopped at is the one after those that arrived.
std::string ReceivingCause(const TransferResult& result)
{
    const unsigned stoppedAt = result.filesArrived + 1;
    switch (result.end) {
    case TransferEnd::SenderSilent:
        return Format(TXT_RECEIVE_SILENT_FORMAT, stoppedAt, TRANSFER_SILENCE_TIMEOUT_S) + "\r\n" +
               TXT_RECEIVE_EXISTING_KEPT;
    case TransferEnd::WriteFailed:
        return Format(TXT_RECEIVE_WRITE_FAILED_FORMAT, stoppedAt) + "\r\n" + TXT_RECEIVE_EXISTING_KEPT;
    case TransferEnd::NameUnstorable:
        return Format(TXT_RECEIVE_NAME_UNSTORABLE_FORMAT, stoppedAt);
    default:
        return Format(TXT_RECEIVE_BROKEN_FORMAT, stoppedAt) + "\r\n" + TXT_RECEIVE_EXISTING_KEPT;
    }
}

}  // namespace

void PackTransferResult(const TransferResult& result, uint64_t& wParam, uint64_t& lParam)
{
    const uint64_t bar = static_cast<uint64_t>(result.barPosition < 0 ? 0 : result.barPosition) & 0xFFFF;
    wParam = static_cast<uint64_t>(result.side) | static_cast<uint64_t>(result.end) << END_SHIFT | bar << BAR_SHIFT |
             static_cast<uint64_t>(result.filesRenumbered) << RENUMBERED_SHIFT;
    lParam = static_cast<uint64_t>(result.filesInBatch) | static_cast<uint64_t>(result.filesArrived) << ARRIVED_SHIFT;
}

TransferResult UnpackTransferResult(uint64_t wParam, uint64_t lParam)
{
    TransferResult result;
    result.side = static_cast<TransferSide>(wParam & 0xF);
    result.end = static_cast<TransferEnd>(wParam >> END_SHIFT & 0xFF);
    result.barPosition = static_cast<int>(wParam >> BAR_SHIFT & 0xFFFF);
    result.filesRenumbered = static_cast<uint32_t>(wParam >> RENUMBERED_SHIFT);
    result.filesInBatch = static_cast<uint32_t>(lParam & LOW_32);
    result.filesArrived = static_cast<uint32_t>(lParam >> ARRIVED_SHIFT);
    return result;
}

CompletionBox CompletionBoxFor(const TransferResult& result)
{
    std::string renumbered;
    if (result.filesRenumbered != 0) renumbered = "\r\n" + Format(TXT_RECEIVE_RENUMBERED_FORMAT, result.filesRenumbered);

    if (result.end == TransferEnd::Complete) return {TXT_NOTICE_TITLE, TXT_TRANSFER_COMPLETE + renumbered};
    if (result.side == TransferSide::Sending) return {TXT_ERROR_TITLE_CN, SendingFailure(result.end)};
    return {TXT_ERROR_TITLE_CN, Format(TXT_RECEIVE_INCOMPLETE_FORMAT, result.filesInBatch, result.filesArrived) +
                                    "\r\n" + ReceivingCause(result) + renumbered};
}
