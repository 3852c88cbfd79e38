// The window thread's side of an outgoing batch: the Send command (checks,
// measuring, the question about unreadable files), the handle of the batch
// that goes out, and what the window shows of the worker's messages.
#include "transfer/send_files.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "app/ansi_text.h"
#include "app/bare_name.h"
#include "app/file_list.h"
#include "app/progress.h"
#include "app/shared_state.h"
#include "app/texts.h"
#include "app/transfer_result.h"
#include "app/wire_name.h"
#include "discovery/target.h"
#include "transfer/outgoing_batch.h"
#include "transfer/outgoing_files.h"
#include "transfer/path_list_text.h"
#include "transfer/send_worker.h"

namespace {

// The box about files that cannot be read names this many at most, each
// path in at most this many characters.
constexpr size_t UNREADABLE_NAMES_SHOWN = 12;
constexpr size_t UNREADABLE_PATH_CHARS = 90;

// The handle of the outgoing batch. Window thread only.
struct SendHandle {
    uint32_t lastId = 0;
    std::shared_ptr<OutgoingBatch> running;  // from Send until its end is shown
    std::thread worker;                      // joined when its end is shown, and at exit
};
SendHandle s_send;

std::string Format(const char* format, unsigned value)
{
    char text[512];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The selected files as Send finds them: those that open, measured, and
// the paths of those that do not.
struct MeasuredSelection {
    std::vector<OutgoingFile> files;
    std::vector<std::wstring> unreadable;
};

MeasuredSelection MeasureSelection(const std::vector<std::wstring>& paths)
{
    MeasuredSelection selection;
    for (const std::wstring& path : paths) {
        const std::optional<FileState> state = MeasureFile(path);
        if (!state) {
            selection.unreadable.push_back(path);
            continue;
        }
        OutgoingFile file;
        file.path = path;
        file.wireName = WireNameFromWide(BareName(path));
        file.measured = *state;
        selection.files.push_back(std::move(file));
    }
    return selection;
}

// The files that cannot be read are never announced: the user hears which
// they are and says whether the others go. False: nothing goes.
bool OthersMayGo(const std::vector<std::wstring>& unreadable, size_t readable)
{
    const PathListText list = ListPaths(unreadable, UNREADABLE_NAMES_SHOWN, UNREADABLE_PATH_CHARS);
    std::wstring names = list.lines;
    if (list.more != 0) names += L"\r\n" + WideFromCp936(Format(TXT_NAMES_MORE_FORMAT, static_cast<unsigned>(list.more)));
    const std::wstring title = WideFromCp936(TXT_NOTICE_TITLE);
    if (readable == 0) {
        const std::wstring text = WideFromCp936(TXT_UNREADABLE_ALL) + L"\r\n" + names;
        MessageBoxW(g_hMainWnd, text.c_str(), title.c_str(), MB_OK | MB_ICONWARNING);
        return false;
    }
    const std::wstring text = WideFromCp936(Format(TXT_UNREADABLE_SOME_FORMAT, static_cast<unsigned>(unreadable.size()))) +
                              L"\r\n" + names + L"\r\n\r\n" +
                              WideFromCp936(Format(TXT_UNREADABLE_SEND_REST_FORMAT, static_cast<unsigned>(readable)));
    return MessageBoxW(g_hMainWnd, text.c_str(), title.c_str(), MB_YESNO | MB_ICONWARNING) == IDYES;
}

std::shared_ptr<OutgoingBatch> MakeBatch(SendTarget target, std::vector<OutgoingFile> files)
{
    auto batch = std::make_shared<OutgoingBatch>();
    batch->id = ++s_send.lastId;
    batch->target = std::move(target);
    batch->files = std::move(files);
    for (const OutgoingFile& file : batch->files) {
        batch->sizes.push_back(file.measured.size);
        batch->totalBytes += file.measured.size;
    }
    return batch;
}

// Hands the batch to a new send worker. False when no thread can be made;
// nothing was sent then.
bool StartSendWorker(const std::shared_ptr<OutgoingBatch>& batch)
{
    s_send.running = batch;
    ShowOutgoingStart(batch->totalBytes);
    try {
        s_send.worker = std::thread(RunSendWorker, batch);
    } catch (const std::system_error&) {
        s_send.running.reset();
        ShowOutgoingEnd(SendOutcome{SendEnd::SetupFailed});
        return false;
    }
    return true;
}

// The box that says how the batch ended, with the name of the file it
// stopped at where it names one.
void ShowOutcomeBox(const OutgoingBatch& batch, const SendOutcome& outcome)
{
    if (outcome.end == SendEnd::TargetNotFound) {
        ShowTargetNotFound(g_hMainWnd, batch.target.text);
        return;
    }
    const SendOutcomeBox box = SendOutcomeBoxFor(outcome, static_cast<uint32_t>(batch.files.size()));
    std::wstring text = WideFromCp936(box.before);
    if (box.namesFile && outcome.fileIndex < batch.files.size())
        text += BareName(batch.files[outcome.fileIndex].path);
    text += WideFromCp936(box.after);
    const std::wstring title = WideFromCp936(box.title);
    // As on the receiving side: the plain completion box has no icon, any
    // other notice (a stop, an unconfirmed end) the information sign.
    const UINT icon = box.error ? MB_ICONERROR : SendOutcomeComplete(outcome) ? 0 : MB_ICONINFORMATION;
    MessageBoxW(g_hMainWnd, text.c_str(), title.c_str(), MB_OK | icon);
}

void OnSendDone(WPARAM wParam, LPARAM lParam)
{
    const std::shared_ptr<OutgoingBatch> batch = std::move(s_send.running);
    // The worker posted this as its last act: it leaves at once.
    JoinSendWorker();
    const SendOutcome outcome = UnpackSendOutcome(static_cast<uint64_t>(wParam), static_cast<uint64_t>(lParam));
    ShowOutgoingEnd(outcome);
    ShowOutcomeBox(*batch, outcome);
}

}  // namespace

void SendFiles()
{
    if (OutgoingBatchRunning()) return;
    const std::optional<SendTarget> target = TakeSendTarget(g_hMainWnd);
    if (!target) return;
    const std::vector<std::wstring> paths = SelectedFilePaths();
    if (paths.empty()) {
        MessageBoxA(g_hMainWnd, TXT_CHOOSE_FILES, TXT_NOTICE_TITLE, MB_OK);
        return;
    }
    MeasuredSelection selection = MeasureSelection(paths);
    if (!selection.unreadable.empty() && !OthersMayGo(selection.unreadable, selection.files.size())) return;
    if (!StartSendWorker(MakeBatch(*target, std::move(selection.files))))
        MessageBoxA(g_hMainWnd, TXT_SEND_THREAD_FAILED, TXT_ERROR_TITLE_CN, MB_OK | MB_ICONERROR);
}

bool OutgoingBatchRunning() { return s_send.running != nullptr; }

void StopOutgoingBatch()
{
    if (!s_send.running) return;
    s_send.running->stopRequested = true;
    ShowOutgoingStopping();
}

void JoinSendWorker()
{
    if (s_send.worker.joinable()) s_send.worker.join();
}

LRESULT OnSendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages of a batch that has ended (or of none) change nothing.
    if (!s_send.running || BatchIdOfMessage(static_cast<uint64_t>(wParam)) != s_send.running->id) return 0;
    switch (message) {
    case WM_SEND_STATE:
        ShowOutgoingState(static_cast<OutgoingState>(lParam));
        break;
    case WM_SEND_PROGRESS:
        ShowOutgoingProgress(static_cast<uint64_t>(lParam));
        break;
    case WM_SEND_CONNECTED:
        // A typed target that was reached (a name or an address) stays
        // listed; KeepTypedTarget tells a device heard from one typed.
        KeepTypedTarget(s_send.running->target, static_cast<uint32_t>(lParam));
        break;
    case WM_SEND_DONE:
        OnSendDone(wParam, lParam);
        break;
    default:
        break;
    }
    return 0;
}
