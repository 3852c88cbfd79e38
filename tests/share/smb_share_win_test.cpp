// The share operations on a real Windows file system (Wine's, in the test
// run's prefix, where C:\SMB_Media lies in its drive_c). Compiled from a copy
// spelled in code page 936, so the narrow paths below hold the bytes that the
// file list holds; expected UTF-16 names are written with \u escapes.
#include <windows.h>
#include <lm.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/ansi_text.h"
#include "share/share_names.h"
#include "share/smb_share.h"

namespace {

// Created and removed only by the real-link test, which spells the same path again in `folder` and
// cuts link names out of file paths by that spelling's length.
const wchar_t* const TEST_ROOT = L"C:\\ft_share_test";

// Lists the share folder's entries without "." and "..", sorted so tests can compare against a
// fixed vector whatever order the search returns them in; a folder that cannot be searched gives
// an empty list.
std::vector<std::wstring> ShareFolderEntries()
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    // SMB_SHARE_DIR serves as a prefix here and in the helpers below: the pattern and each name
    // are appended to it directly.
    const HANDLE search = FindFirstFileW((std::wstring(SMB_SHARE_DIR) + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

// Only files go, since DeleteFileW does not remove folders; the share folder itself stays so the
// next case can write into it.
void EmptyShareFolder()
{
    for (const std::wstring& name : ShareFolderEntries()) DeleteFileW((SMB_SHARE_DIR + name).c_str());
}

// False both for a missing path and for a plain file standing at the path.
bool IsFolder(const wchar_t* path)
{
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// CREATE_ALWAYS truncates any file already at the path; the ASSERT returns from this void helper
// on failure, and the write's own result is not checked.
void WriteWholeFile(const std::wstring& path, const void* data, DWORD size)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, data, size, &written, nullptr);
    CloseHandle(file);
}

// A missing file reads as an empty string; reading stops at the first call that returns no bytes,
// and each chunk is cut to whole wchar_t units, so an odd trailing byte is dropped.
std::wstring ReadWholeFile(const std::wstring& path)
{
    std::wstring text;
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return text;
    wchar_t buffer[512];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got / sizeof(wchar_t));
    CloseHandle(file);
    return text;
}

// Wine makes no symbolic links, so most cases place a stand-in: a plain file
// at the link's path holding the target's path. What it shows is what the
// real link would: its name, its target, and which files end up linked.
LinkAttempt StandInLink(const std::wstring& link, const std::wstring& target)
{
    // A target path containing "\denied\" is refused with the privilege error before anything is
    // written, which lets a test make one file fail just by its path.
    if (target.find(L"\\denied\\") != std::wstring::npos) return {LinkProblem::NeedsPrivilege, ERROR_PRIVILEGE_NOT_HELD};
    // Writes the target's UTF-16 units with no terminator, so ReadWholeFile later returns exactly
    // the target string.
    WriteWholeFile(link, target.data(), static_cast<DWORD>(target.size() * sizeof(wchar_t)));
    return {};
}

// Link name -> target, as the share folder holds them.
std::map<std::wstring, std::wstring> StandInLinks()
{
    std::map<std::wstring, std::wstring> links;
    // The key is the entry's name in the folder and the value is the file's content, which is the
    // target the link maker wrote.
    for (const std::wstring& name : ShareFolderEntries()) links[name] = ReadWholeFile(SMB_SHARE_DIR + name);
    return links;
}

// Each test starts and ends with the share folder present and empty, so links left by one test
// never show up in another test's listing.
class ShareFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fails harmlessly when the folder already exists; the assertion checks the result rather
        // than the call.
        CreateDirectoryW(SMB_SHARE_PATH, nullptr);
        ASSERT_TRUE(IsFolder(SMB_SHARE_PATH));
        EmptyShareFolder();
    }
    void TearDown() override { EmptyShareFolder(); }
};

TEST_F(ShareFolderTest, LinksAreNamedAfterTheFilesAndALaterFileOfTheSameNameTakesOver)
{
    using R = LinkResult;
    // `files` goes in, in order; `links` is the folder expected afterwards (name to target);
    // `results` holds one entry per input file, in the same order.
    struct Case {
        const char* what;
        std::vector<std::wstring> files;
        std::map<std::wstring, std::wstring> links;
        std::vector<LinkResult> results;
    } cases[] = {
        {"two files", {L"C:\\a\\x.txt", L"C:\\b\\y.txt"}, {{L"x.txt", L"C:\\a\\x.txt"}, {L"y.txt", L"C:\\b\\y.txt"}},
         {R::Linked, R::Linked}},
        {"the same file twice", {L"C:\\a\\x.txt", L"C:\\a\\x.txt"}, {{L"x.txt", L"C:\\a\\x.txt"}}, {R::Replaced, R::Linked}},
        {"one bare name from two folders", {L"C:\\a\\x.txt", L"C:\\b\\x.txt"}, {{L"x.txt", L"C:\\b\\x.txt"}},
         {R::Replaced, R::Linked}},
        {"names that differ in case only", {L"C:\\a\\Clip.mp4", L"C:\\b\\clip.mp4"}, {{L"clip.mp4", L"C:\\b\\clip.mp4"}},
         {R::Replaced, R::Linked}},
        {"forward slashes", {L"C:/a/z.txt"}, {{L"z.txt", L"C:/a/z.txt"}}, {R::Linked}},
        {"Chinese names",
         {L"C:\\\u7535\u5f71\\\u4e2d\u6587\u6587\u4ef6.txt"},
         {{L"\u4e2d\u6587\u6587\u4ef6.txt", L"C:\\\u7535\u5f71\\\u4e2d\u6587\u6587\u4ef6.txt"}},
         {R::Linked}},
        {"names code page 936 cannot spell",
         {L"C:\\\ubcf4\uace0\\\ubcf4\uace0\uc11c.txt"},
         {{L"\ubcf4\uace0\uc11c.txt", L"C:\\\ubcf4\uace0\\\ubcf4\uace0\uc11c.txt"}},
         {R::Linked}},
    };
    // The folder is emptied for each case, because SetUp only runs once for the whole loop.
    for (const Case& c : cases) {
        EmptyShareFolder();
        const LinkOutcome outcome = LinkFilesToSMBWithOutcome(c.files, StandInLink);
        // Example: x.txt from C:\a and then from C:\b leaves the single link x.txt pointing at
        // C:\b\x.txt, so the earlier file is reported as Replaced.
        EXPECT_EQ(StandInLinks(), c.links) << c.what;
        EXPECT_EQ(outcome.results, c.results) << c.what;
        EXPECT_EQ(outcome.firstFailure.problem, LinkProblem::None) << c.what;
    }
}

TEST_F(ShareFolderTest, FailedLinksAreCountedAndDoNotLeaveTheLinkTheyReplaced)
{
    using R = LinkResult;
    // The denied file sits between two good ones, so the test also shows that a failure does not
    // stop the files after it.
    LinkOutcome outcome = LinkFilesToSMBWithOutcome({L"C:\\a\\x.txt", L"C:\\denied\\y.txt", L"C:\\b\\z.txt"}, StandInLink);
    EXPECT_EQ(outcome.results, (std::vector<LinkResult>{R::Linked, R::Failed, R::Linked}));
    EXPECT_EQ(outcome.firstFailure.problem, LinkProblem::NeedsPrivilege);
    EXPECT_EQ(outcome.firstFailure.error, static_cast<unsigned long>(ERROR_PRIVILEGE_NOT_HELD));
    // No y.txt appears, because the failing attempt wrote nothing.
    EXPECT_EQ(ShareFolderEntries(), (std::vector<std::wstring>{L"x.txt", L"z.txt"}));

    // The later file's attempt removed the earlier link before it failed:
    // neither file is linked, and neither is counted as linked.
    EmptyShareFolder();
    outcome = LinkFilesToSMBWithOutcome({L"C:\\a\\x.txt", L"C:\\denied\\x.txt"}, StandInLink);
    // The first file is Replaced by the second, and the second Failed, so neither is reported as
    // Linked.
    EXPECT_EQ(outcome.results, (std::vector<LinkResult>{R::Replaced, R::Failed}));
    EXPECT_TRUE(ShareFolderEntries().empty());
}

TEST_F(ShareFolderTest, AnEmptyListChangesNothing)
{
    const std::wstring kept = L"kept by the user";
    // A file the user put in the share folder must survive a call made with no files.
    WriteWholeFile(SMB_SHARE_DIR + std::wstring(L"kept.txt"), kept.data(), static_cast<DWORD>(kept.size() * sizeof(wchar_t)));
    // Runs the form that uses the system's own links, so an empty list must not clear the folder
    // on that path either.
    LinkFilesToSMB({});
    // With no files there is nothing to report: results is empty rather than holding any default
    // entry.
    EXPECT_TRUE(LinkFilesToSMBWithOutcome({}, StandInLink).results.empty());
    EXPECT_EQ(StandInLinks(), (std::map<std::wstring, std::wstring>{{L"kept.txt", kept}}));
}

// With the system's own symbolic links: a file counts as linked exactly when
// a link stands at its name. Wine 8 answers success and makes nothing, so
// there every file must count as failed; Windows makes the links given the
// right, and refuses without it.
TEST_F(ShareFolderTest, RealLinksCountOnlyWhenThereIsALink)
{
    // The folder may already exist from an earlier run; the file creations below assert success
    // either way.
    CreateDirectoryW(TEST_ROOT, nullptr);
    // Same spelling as TEST_ROOT; its length plus one separator is cut off each path below to get
    // the bare name.
    const std::wstring folder = L"C:\\ft_share_test";
    const std::vector<std::wstring> files = {folder + L"\\video.mkv", folder + L"\\\u4e2d\u6587\u89c6\u9891.mkv"};
    for (const std::wstring& file : files) {
        const HANDLE created = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(created, INVALID_HANDLE_VALUE);
        CloseHandle(created);
    }
    // No link maker is passed, so the system's own symbolic links are made.
    const LinkOutcome outcome = LinkFilesToSMBWithOutcome(files);
    ASSERT_EQ(outcome.results.size(), files.size());
    bool anyFailed = false;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::wstring link = SMB_SHARE_DIR + files[i].substr(folder.size() + 1);
        const DWORD attributes = GetFileAttributesW(link.c_str());
        // Only a reparse point counts as a link, so a plain file at that name would not pass as
        // linked.
        const bool linkStands = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
        EXPECT_EQ(outcome.results[i] == LinkResult::Linked, linkStands) << i;
        anyFailed = anyFailed || outcome.results[i] == LinkResult::Failed;
    }
    // firstFailure is set exactly when at least one file failed, whichever way this system
    // answers.
    EXPECT_EQ(anyFailed, outcome.firstFailure.problem != LinkProblem::None);
    // Printed for the run log, since both outcomes pass the test.
    std::printf("symbolic links on this system: %s (problem %d, error %lu)\n", anyFailed ? "not made" : "made",
                static_cast<int>(outcome.firstFailure.problem), outcome.firstFailure.error);
    // Only the source files and the test folder are removed here; links left in the share folder
    // go in TearDown.
    for (const std::wstring& file : files) DeleteFileW(file.c_str());
    RemoveDirectoryW(TEST_ROOT);
}

// A plain test with no fixture: building the record does not touch the share folder.
TEST(ShareRecord, PublishesTheShareFolderToAllWithoutALimit)
{
    const SHARE_INFO_502 record = BuildShareRecord();
    EXPECT_STREQ(record.shi502_netname, L"TVShare");
    EXPECT_EQ(record.shi502_type, static_cast<DWORD>(STYPE_DISKTREE));
    EXPECT_STREQ(record.shi502_remark, L"\u7531\u6587\u4ef6\u4f20\u8f93\u5de5\u5177\u521b\u5efa");  // 由文件传输工具创建
    EXPECT_EQ(record.shi502_permissions, 0x10000000u);
    EXPECT_EQ(record.shi502_max_uses, SHI_USES_UNLIMITED);
    EXPECT_EQ(record.shi502_current_uses, 0u);
    EXPECT_STREQ(record.shi502_path, L"C:\\SMB_Media");
    // No password and no security descriptor are set in the record.
    EXPECT_EQ(record.shi502_passwd, nullptr);
    EXPECT_EQ(record.shi502_reserved, 0u);
    EXPECT_EQ(record.shi502_security_descriptor, nullptr);
}

TEST_F(ShareFolderTest, EnsureMakesTheFolderAndJudgesTheShareByWhatTheSystemAnswers)
{
    // RemoveDirectoryW only removes an empty folder, which SetUp has just made sure of.
    ASSERT_TRUE(RemoveDirectoryW(SMB_SHARE_PATH));
    const ShareOutcome outcome = EnsureSMBShareWithOutcome();
    EXPECT_TRUE(outcome.folderReady);
    EXPECT_TRUE(IsFolder(SMB_SHARE_PATH));
    std::printf("share call on this system: status %lu, problem %d\n", outcome.status, static_cast<int>(outcome.problem));
    // Only the four statuses listed are mapped to a problem; any other status is printed but not
    // checked.
    switch (outcome.status) {
    case NERR_Success: EXPECT_EQ(outcome.problem, ShareProblem::None); break;
    case NERR_ServerNotStarted: EXPECT_EQ(outcome.problem, ShareProblem::ServerNotStarted); break;
    case ERROR_ACCESS_DENIED: EXPECT_EQ(outcome.problem, ShareProblem::NeedsAdmin); break;
    case ERROR_NOT_SUPPORTED: EXPECT_EQ(outcome.problem, ShareProblem::NotSupported); break;  // Wine 8
    default: break;
    }
    // The folder standing already is fine; the flag follows the same answer.
    EXPECT_EQ(EnsureSMBShare(),
              outcome.problem == ShareProblem::None || outcome.problem == ShareProblem::ServerNotStarted);
    // The second call finds the folder already there and leaves it as a folder.
    EXPECT_TRUE(IsFolder(SMB_SHARE_PATH));
}

TEST_F(ShareFolderTest, AFileWhereTheFolderBelongsIsReported)
{
    ASSERT_TRUE(RemoveDirectoryW(SMB_SHARE_PATH));
    // A one-byte file takes the folder's place, so creating the folder fails with the name already
    // in use.
    WriteWholeFile(SMB_SHARE_PATH, "x", 1);
    const ShareOutcome outcome = EnsureSMBShareWithOutcome();
    EXPECT_FALSE(outcome.folderReady);
    EXPECT_EQ(outcome.folderError, static_cast<unsigned long>(ERROR_ALREADY_EXISTS));
    // Puts the folder back so that TearDown and later tests find it where they expect.
    DeleteFileW(SMB_SHARE_PATH);
    CreateDirectoryW(SMB_SHARE_PATH, nullptr);
}

}  // namespace
