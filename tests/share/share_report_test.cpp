// What the SMB delivery button tells its user for each outcome of the share
// and link steps. Compiled from a copy spelled in code page 936, so each
// expected text below is compared as the bytes the message box shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "share/share_report.h"

namespace {

using R = LinkResult;

// The share folder counts as made here, so only the share problem and its status vary between
// cases.
ShareOutcome Share(ShareProblem problem, unsigned long status = 0)
{
    ShareOutcome share;
    share.folderReady = true;
    share.problem = problem;
    share.status = status;
    return share;
}

// results holds one entry per selected file, in order, and firstFailure records the problem and
// error code of the first link that failed.
LinkOutcome Links(std::vector<LinkResult> results, LinkProblem problem = LinkProblem::None, unsigned long error = 0)
{
    LinkOutcome links;
    links.results = results;
    links.firstFailure = {problem, error};
    return links;
}

TEST(ShareReport, TellsWhatHappenedAndNeverCountsALinkThatDoesNotStand)
{
    struct Case {
        const char* what;
        ShareOutcome share;
        LinkOutcome links;
        // text is compared byte for byte with what BuildShareReport produces, separators and line
        // breaks included.
        const char* text;
        bool success;
    } cases[] = {
        {"everything made", Share(ShareProblem::None), Links({R::Linked, R::Linked}),
         "已链接 2 个文件到 C:\\SMB_Media\r\n网络路径: \\\\MEDIAPC\\TVShare", true},
        {"a file replaced by a later one of the same name", Share(ShareProblem::None),
         Links({R::Replaced, R::Linked}),
         "已链接 1 个文件到 C:\\SMB_Media\r\n1 个文件被后选的同名文件替换\r\n网络路径: \\\\MEDIAPC\\TVShare", true},
        {"what Wine gives: no shares, link calls that make nothing",
         Share(ShareProblem::NotSupported, 50), Links({R::Failed, R::Failed}, LinkProblem::NotMade),
         "未能链接文件: 此系统不支持符号链接\r\n共享 TVShare 不可用: 此系统不支持网络共享", false},
        {"an ordinary user on Windows", Share(ShareProblem::NeedsAdmin, 5),
         Links({R::Failed}, LinkProblem::NeedsPrivilege, 1314),
         "未能链接文件: 无权创建符号链接，请以管理员身份运行\r\n"
         "共享 TVShare 不可用: 需要管理员权限",
         false},
        {"some links made", Share(ShareProblem::None), Links({R::Linked, R::Failed, R::Linked}, LinkProblem::Other, 3),
         "3 个文件中只链接了 2 个: 错误代码 3\r\n网络路径: \\\\MEDIAPC\\TVShare", false},
        {"a later file of the same name deleted the link, then failed", Share(ShareProblem::None),
         Links({R::Replaced, R::Failed}, LinkProblem::NeedsPrivilege, 1314),
         "未能链接文件: 无权创建符号链接，请以管理员身份运行\r\n1 个文件被后选的同名文件替换\r\n"
         "网络路径: \\\\MEDIAPC\\TVShare",
         false},
        // Taken to stand by EnsureSMBShare, yet nothing is published.
        {"Server service stopped", Share(ShareProblem::ServerNotStarted, 2114), Links({R::Linked}),
         "已链接 1 个文件到 C:\\SMB_Media\r\n共享 TVShare 不可用: Server 服务未运行", false},
        {"share name taken by another folder", Share(ShareProblem::NameTaken, 2118), Links({R::Linked}),
         "已链接 1 个文件到 C:\\SMB_Media\r\n共享 TVShare 不可用: 同名共享指向其他文件夹", false},
        {"any other share status", Share(ShareProblem::Other, 2116), Links({R::Linked}),
         "已链接 1 个文件到 C:\\SMB_Media\r\n共享 TVShare 不可用: 错误代码 2116", false},
    };
    // Only Linked results are counted as linked: Replaced and Failed are not, so Replaced plus
    // Linked reports one file, and Linked, Failed, Linked reports 2 of 3.
    for (const Case& c : cases) {
        // The host name passed here appears in the network path line, after the two leading
        // backslashes and before the share name.
        const ShareReport report = BuildShareReport(c.share, c.links, "MEDIAPC");
        EXPECT_EQ(report.text, c.text) << c.what;
        // In these cases success is true only when the share reports no problem and no link
        // failed; a Replaced entry alone does not make it false.
        EXPECT_EQ(report.success, c.success) << c.what;
    }
}

TEST(ShareReport, WithoutTheShareFolderOnlyTheFolderIsReported)
{
    // Starts from an outcome where both the share and the links failed, to show that a missing
    // folder hides both of those messages.
    ShareOutcome share = Share(ShareProblem::Other, 2116);
    share.folderReady = false;
    share.folderError = 5;
    const ShareReport report = BuildShareReport(share, Links({R::Failed}, LinkProblem::Other, 3), "MEDIAPC");
    // Only the folder path and folderError appear: the share status 2116 and link error 3 are left
    // out.
    EXPECT_EQ(report.text, "无法创建文件夹 C:\\SMB_Media (错误代码 5)");
    EXPECT_FALSE(report.success);
}

}  // namespace
