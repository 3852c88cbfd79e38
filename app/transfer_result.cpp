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
    return {TXT_ERROR_TITLE_CN, SendingFailure(result.end)};
}

namespace {

const std::string NAME(1, NAME_MARK);
const char LINE_BREAK[] = "\r\n";

std::string FormatAt(const char* format, unsigned fileNumber)
{
    char text[512];
    std::snprintf(text, sizeof text, format, fileNumber, NAME.c_str(), TRANSFER_SILENCE_TIMEOUT_S);
    return text;
}

// Why a decoded name cannot be stored (UnstorableCause says it of bytes that are no name).
const char* NameProblemText(NameProblem problem)
{
    switch (problem) {
    case NameProblem::DeviceName:
        return TXT_NAME_PROBLEM_DEVICE;
    case NameProblem::TrailingDotOrSpace:
        return TXT_NAME_PROBLEM_TRAILING;
    case NameProblem::ForbiddenCharacter:
        return TXT_NAME_PROBLEM_FORBIDDEN;
    case NameProblem::TooLong:
        return TXT_NAME_PROBLEM_TOO_LONG;
    default:
        return TXT_NAME_PROBLEM_NO_NAME;
    }
}

std::string UnstorableCause(const ReceiveOutcome& outcome, unsigned fileNumber)
{
    if (outcome.nameProblem == NameProblem::Undecodable) return Format(TXT_RECEIVE_NAME_UNDECODABLE_FORMAT, fileNumber);
    char text[512];
    std::snprintf(text, sizeof text, TXT_RECEIVE_NAME_UNSTORABLE_FORMAT, fileNumber, NAME.c_str(),
                  NameProblemText(outcome.nameProblem));
    return text;
}

// Why the batch stopped, for a fault: the file it stopped at is the one
// after those stored.
std::string FaultCause(const ReceiveOutcome& outcome)
{
    const unsigned stoppedAt = outcome.filesStored + 1;
    switch (outcome.end) {
    case ReceiveEnd::SenderSilent:
        return FormatAt(TXT_RECEIVE_SILENT_FORMAT, stoppedAt) + LINE_BREAK + TXT_RECEIVE_EXISTING_KEPT;
    case ReceiveEnd::WriteFailed:
        return FormatAt(TXT_RECEIVE_WRITE_FAILED_FORMAT, stoppedAt) + LINE_BREAK + TXT_RECEIVE_EXISTING_KEPT;
    case ReceiveEnd::NameUnstorable:
        // Nothing of that file was written.
        return UnstorableCause(outcome, stoppedAt);
    default:
        return FormatAt(TXT_RECEIVE_BROKEN_FORMAT, stoppedAt) + LINE_BREAK + TXT_RECEIVE_EXISTING_KEPT;
    }
}

}  // namespace

ReceiveBox ReceiveBoxFor(const ReceiveOutcome& outcome)
{
    std::string renumbered;
    if (outcome.filesRenumbered != 0)
        renumbered = LINE_BREAK + Format(TXT_RECEIVE_RENUMBERED_FORMAT, outcome.filesRenumbered);
    const std::string arrived = Format(TXT_RECEIVE_ARRIVED_FORMAT, outcome.filesInBatch, outcome.filesStored);
    const unsigned stoppedAt = outcome.filesStored + 1;
    switch (outcome.end) {
    case ReceiveEnd::Stored:
        return {TXT_NOTICE_TITLE, TXT_TRANSFER_COMPLETE + renumbered, false};
    case ReceiveEnd::ReceiverCancelled:
    case ReceiveEnd::ReceiverClosing:
        return {TXT_NOTICE_TITLE,
                FormatAt(TXT_RECEIVE_YOU_STOPPED_FORMAT, stoppedAt) + LINE_BREAK + arrived + LINE_BREAK +
                    TXT_RECEIVE_EXISTING_KEPT + renumbered,
                false};
    case ReceiveEnd::SenderStopped:
        return {TXT_NOTICE_TITLE,
                FormatAt(TXT_RECEIVE_SENDER_STOPPED_FORMAT, stoppedAt) + LINE_BREAK + arrived + LINE_BREAK +
                    TXT_RECEIVE_EXISTING_KEPT + renumbered,
                false};
    default:
        return {TXT_ERROR_TITLE_CN,
                Format(TXT_RECEIVE_INCOMPLETE_FORMAT, outcome.filesInBatch, outcome.filesStored) + LINE_BREAK +
                    FaultCause(outcome) + renumbered,
                true};
    }
}
