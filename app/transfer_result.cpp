/*
 * Turns the end of a batch into the text of a message box, for both the sending and the receiving
 * side. On the sending side, PackSendOutcome fits a SendOutcome and its batch id into two 64-bit
 * words, named wParam and lParam. UnpackSendOutcome and BatchIdOfMessage read them back, and
 * SendOutcomeBoxFor picks the title and the words. On the receiving side, ReceiveBoxFor builds a
 * whole ReceiveBox from a ReceiveOutcome, using FaultCause and UnstorableCause for the faults. In
 * every text the %s for a file's name gets NAME, which is the single NAME_MARK character.
 */
#include "app/transfer_result.h"

#include <cstdio>
#include <utility>

#include "app/constants.h"
#include "app/texts.h"
#include "transfer/batch_reply.h"

namespace {

// Keeps the low 32 bits of wParam, which is where PackSendOutcome puts the batch id.
constexpr uint64_t LOW_32 = 0xFFFFFFFFu;

// Passes both numbers to every format. A format with one %u ignores the second, which printf
// allows. The text is cut at 511 bytes.
std::string Format(const char* format, unsigned first, unsigned second = 0)
{
    char text[512];
    std::snprintf(text, sizeof text, format, first, second);
    return text;
}

}  // namespace

// ---- The sending side ----

namespace {

// lParam: end (bits 0-7), cause (8-15), bar position (16-31), file index
// (32-63). wParam: the batch's id (0-31), files stored (32-63).
constexpr int SEND_CAUSE_SHIFT = 8;
// Worked example: end 3, cause 2, bar 500 and file 4 pack into lParam 0x0000000401F40203.
constexpr int SEND_BAR_SHIFT = 16;
constexpr int SEND_FILE_SHIFT = 32;
// Equal to SEND_FILE_SHIFT, but it applies to wParam, whose high half holds the files stored.
constexpr int SEND_STORED_SHIFT = 32;

// The receiver's cause (a StopCause of transfer/batch_reply.h) in words.
std::string ReceiverCause(uint8_t cause)
{
    // The cause arrives as a raw byte. Any value not listed here, including one the code does not
    // know, reads as "no cause given".
    switch (static_cast<StopCause>(cause)) {
    case StopCause::ReceiverCancelled:
        return TXT_SEND_CAUSE_CANCELLED;
    case StopCause::ReceiverClosing:
        return TXT_SEND_CAUSE_CLOSING;
    case StopCause::WriteFailed:
        return TXT_SEND_CAUSE_WRITE_FAILED;
    case StopCause::NameUnstorable:
        return TXT_SEND_CAUSE_NAME_UNSTORABLE;
    case StopCause::StreamEnded:
        return TXT_SEND_CAUSE_STREAM_ENDED;
    case StopCause::SenderSilent:
        return Format(TXT_SEND_CAUSE_SILENT_FORMAT, TRANSFER_SILENCE_TIMEOUT_S);
    default:
        return TXT_SEND_CAUSE_UNKNOWN;
    }
}

// A stop that the receiving user or program chose is news, not a fault.
bool ReceiverChoseToStop(uint8_t cause)
{
    // Only these two causes give the notice title. Every other receiver cause gives the error
    // title.
    return cause == static_cast<uint8_t>(StopCause::ReceiverCancelled) ||
           cause == static_cast<uint8_t>(StopCause::ReceiverClosing);
}

// The flag after the title is true only when `title` is the very array TXT_ERROR_TITLE_CN. The
// check compares pointers, not text. The third field is false and the last text is empty, so no
// file name is placed.
SendOutcomeBox Plain(const char* title, std::string text) { return {title, title == TXT_ERROR_TITLE_CN, false, std::move(text), ""}; }

SendOutcomeBox AtFile(const char* title, uint32_t fileIndex, std::string after)
{
    // The index counts from zero, but the text counts from one: index 0 reads as file no. 1. The
    // third field is true, so the file's name goes between the two texts.
    return {title, title == TXT_ERROR_TITLE_CN, true, Format(TXT_SEND_STOPPED_AT_FORMAT, fileIndex + 1), std::move(after)};
}

}  // namespace

bool SendOutcomeComplete(const SendOutcome& outcome)
{
    // These are the same two ends that SendOutcomeBoxFor reports as a complete transfer.
    return outcome.end == SendEnd::Stored || outcome.end == SendEnd::ClosedAfterAll;
}

void PackSendOutcome(uint32_t batchId, const SendOutcome& outcome, uint64_t& wParam, uint64_t& lParam)
{
    // A negative position becomes 0. A position above 65535 keeps only its low 16 bits, so 70000
    // becomes 4464.
    const uint64_t bar = static_cast<uint64_t>(outcome.barPosition < 0 ? 0 : outcome.barPosition) & 0xFFFF;
    lParam = static_cast<uint64_t>(outcome.end) | static_cast<uint64_t>(outcome.cause) << SEND_CAUSE_SHIFT |
             bar << SEND_BAR_SHIFT | static_cast<uint64_t>(outcome.fileIndex) << SEND_FILE_SHIFT;
    // The batch id goes in the low 32 bits and the files stored in the high 32 bits.
    wParam = static_cast<uint64_t>(batchId) | static_cast<uint64_t>(outcome.filesStored) << SEND_STORED_SHIFT;
}

SendOutcome UnpackSendOutcome(uint64_t wParam, uint64_t lParam)
{
    SendOutcome outcome;
    outcome.end = static_cast<SendEnd>(lParam & 0xFF);
    outcome.cause = static_cast<uint8_t>(lParam >> SEND_CAUSE_SHIFT & 0xFF);
    // After unpacking, the position is always between 0 and 65535.
    outcome.barPosition = static_cast<int>(lParam >> SEND_BAR_SHIFT & 0xFFFF);
    // A shift by 32 leaves only the top 32 bits, so no mask is needed.
    outcome.fileIndex = static_cast<uint32_t>(lParam >> SEND_FILE_SHIFT);
    outcome.filesStored = static_cast<uint32_t>(wParam >> SEND_STORED_SHIFT);
    return outcome;
}

uint32_t BatchIdOfMessage(uint64_t wParam) { return static_cast<uint32_t>(wParam & LOW_32); }

SendOutcomeBox SendOutcomeBoxFor(const SendOutcome& outcome, uint32_t filesInBatch)
{
    // An index at or past the count means every file had gone out. With 3 files, index 3 is past
    // the last one.
    const bool afterEverything = outcome.fileIndex >= filesInBatch;
    switch (outcome.end) {
    case SendEnd::Stored:
    case SendEnd::ClosedAfterAll:
        return Plain(TXT_NOTICE_TITLE, TXT_TRANSFER_COMPLETE);
    case SendEnd::Refused:
        return Plain(TXT_ERROR_TITLE_CN, TXT_SEND_REFUSED);
    case SendEnd::ProbablyRefused:
        return Plain(TXT_ERROR_TITLE_CN, TXT_SEND_PROBABLY_REFUSED);
    case SendEnd::ClosedNoData:
        return Plain(TXT_NOTICE_TITLE, TXT_SEND_EMPTY_BATCH_UNCONFIRMED);
    case SendEnd::ReceiverStopped: {
        // TXT_SEND_RECEIVER_STOPPED starts with the closing quote, so it follows the name straight
        // away.
        std::string after = TXT_SEND_RECEIVER_STOPPED + ReceiverCause(outcome.cause);
        // The count of stored files is added on a new line, and only when it is above zero.
        if (outcome.filesStored != 0) after += "\r\n" + Format(TXT_SEND_FILES_STORED_FORMAT, outcome.filesStored);
        return AtFile(ReceiverChoseToStop(outcome.cause) ? TXT_NOTICE_TITLE : TXT_ERROR_TITLE_CN, outcome.fileIndex,
                      std::move(after));
    }
    case SendEnd::UserStopped:
        if (afterEverything) return Plain(TXT_NOTICE_TITLE, TXT_SEND_USER_STOPPED_ALL_SENT);
        return AtFile(TXT_NOTICE_TITLE, outcome.fileIndex, TXT_SEND_USER_STOPPED);
    case SendEnd::FileChanged:
        return AtFile(TXT_ERROR_TITLE_CN, outcome.fileIndex, TXT_SEND_FILE_CHANGED);
    case SendEnd::FileUnreadable:
        return AtFile(TXT_ERROR_TITLE_CN, outcome.fileIndex, TXT_SEND_FILE_UNREADABLE);
    case SendEnd::ConnectionBroken:
        if (afterEverything) return Plain(TXT_ERROR_TITLE_CN, TXT_SEND_BROKEN_AFTER_ALL);
        return AtFile(TXT_ERROR_TITLE_CN, outcome.fileIndex, TXT_SEND_BROKEN_AT);
    case SendEnd::ReceiverSilent:
        return AtFile(TXT_ERROR_TITLE_CN, outcome.fileIndex,
                      Format(TXT_SEND_RECEIVER_SILENT_FORMAT, TRANSFER_SILENCE_TIMEOUT_S));
    case SendEnd::NoConfirmation:
        return Plain(TXT_ERROR_TITLE_CN, Format(TXT_SEND_NO_CONFIRMATION_FORMAT, TRANSFER_SILENCE_TIMEOUT_S));
    case SendEnd::SetupFailed:
        // For this end, fileIndex carries the network error code, not a file index.
        return Plain(TXT_ERROR_TITLE_CN, Format(TXT_SEND_SETUP_FAILED_FORMAT, outcome.fileIndex));
    case SendEnd::ConnectFailed:
    case SendEnd::TargetNotFound:
    default:
        // A failed connect, a target that was not found and any unknown end all get the same text.
        return Plain(TXT_ERROR_TITLE_CN, TXT_CONNECT_FAILED);
    }
}

// ---- The receiving side ----

namespace {

const std::string NAME(1, NAME_MARK);
const char LINE_BREAK[] = "\r\n";

// Every receive format gets the same three arguments: the file number, the name mark and the
// silence timeout. Each format uses these in order and ignores the rest.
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
        // Besides NoName, this covers any problem not listed here. Undecodable never gets here,
        // because UnstorableCause handles it first.
        return TXT_NAME_PROBLEM_NO_NAME;
    }
}

std::string UnstorableCause(const ReceiveOutcome& outcome, unsigned fileNumber)
{
    // An undecodable name has no text to show, so this format takes only the number.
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
    // With 2 files stored, the batch stopped at file no. 3.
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
        // A broken connection and any other fault end share this text.
        return FormatAt(TXT_RECEIVE_BROKEN_FORMAT, stoppedAt) + LINE_BREAK + TXT_RECEIVE_EXISTING_KEPT;
    }
}

}  // namespace

ReceiveBox ReceiveBoxFor(const ReceiveOutcome& outcome)
{
    std::string renumbered;
    if (outcome.filesRenumbered != 0)
        renumbered = LINE_BREAK + Format(TXT_RECEIVE_RENUMBERED_FORMAT, outcome.filesRenumbered);
    // The arguments go in the format's order: the files in the batch, then the files that arrived
    // whole.
    const std::string arrived = Format(TXT_RECEIVE_ARRIVED_FORMAT, outcome.filesInBatch, outcome.filesStored);
    const unsigned stoppedAt = outcome.filesStored + 1;
    switch (outcome.end) {
    case ReceiveEnd::Stored:
        // A whole batch shows only the completion text, plus the renumbering line if there is one.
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
    // Only this branch sets the last field true. It opens with the count of whole files and then
    // gives the cause.
    default:
        return {TXT_ERROR_TITLE_CN,
                Format(TXT_RECEIVE_INCOMPLETE_FORMAT, outcome.filesInBatch, outcome.filesStored) + LINE_BREAK +
                    FaultCause(outcome) + renumbered,
                true};
    }
}
