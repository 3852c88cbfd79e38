// The user-visible texts are stored as code page 936 bytes.
#include <gtest/gtest.h>

#include <string>

#include "app/texts.h"

namespace {

// Each TXT_ constant must equal its escaped byte string exactly. The expected side is written as
// escapes, so it does not depend on how the source file is encoded, and changing a text means
// changing its bytes here as well.
TEST(Texts, StoredAsCodePage936Bytes)
{
    struct Case {
        const char* text;
        const char* cp936;
    } cases[] = {
        {TXT_MAIN_TITLE, "\xce\xc4\xbc\xfe\xb4\xab\xca\xe4 - \xb7\xa2\xcb\xcd\xc6\xf7"},  // 文件传输 - 发送器
        {TXT_LABEL_FILES, "\xce\xc4\xbc\xfe"},                                             // 文件
        {TXT_BTN_ADD_FILES, "\xcc\xed\xbc\xd3\xce\xc4\xbc\xfe"},                           // 添加文件
        {TXT_LABEL_TARGET, "\xc4\xbf\xb1\xea"},                                            // 目标
        {TXT_SPEED_IDLE, "\xcb\xd9\xb6\xc8: 0.0 MB/s"},                                    // 速度: 0.0 MB/s
        {TXT_SPEED_FORMAT, "\xcb\xd9\xb6\xc8: %.2f MB/s"},
        {TXT_HTTP_ADDRESS_FORMAT, "HTTP \xcf\xc2\xd4\xd8\xb5\xd8\xd6\xb7: http://%s:%d/"},  // 下载地址
        {TXT_BTN_SEND, "\xb7\xa2\xcb\xcd"},                                                // 发送
        {TXT_BTN_SMB, "SMB\xcd\xb6\xcb\xcd"},                                              // SMB投送
        {TXT_NOTICE_TITLE, "\xcc\xe1\xca\xbe"},                                            // 提示
        {TXT_ERROR_TITLE_CN, "\xb4\xed\xce\xf3"},                                          // 错误
        {TXT_TRANSFER_COMPLETE, "\xce\xc4\xbc\xfe\xb4\xab\xca\xe4\xcd\xea\xb3\xc9\xa3\xa1"},  // 文件传输完成！
        {TXT_CHOOSE_TARGET, "\xc7\xeb\xd1\xa1\xd4\xf1\xc4\xbf\xb1\xea\xc9\xe8\xb1\xb8"},  // 请选择目标设备
        {TXT_CHOOSE_FILES, "\xc7\xeb\xd1\xa1\xd4\xf1\xd2\xaa\xb7\xa2\xcb\xcd\xb5\xc4\xce\xc4\xbc\xfe"},
        {TXT_SOCKET_FAILED, "\xb4\xb4\xbd\xa8socket\xca\xa7\xb0\xdc"},                     // 创建socket失败
        {TXT_CONNECT_FAILED,
         "\xc1\xac\xbd\xd3\xc4\xbf\xb1\xea\xca\xa7\xb0\xdc\xa3\xac\xc7\xeb\xc8\xb7\xc8\xcf\xc4\xbf\xb1\xea"
         "\xc9\xe8\xb1\xb8\xd4\xda\xcf\xdf"},  // 连接目标失败，请确认目标设备在线
        {TXT_RECEIVE_CAPTION, "\xbd\xd3\xca\xd5\xce\xc4\xbc\xfe"},                         // 接收文件
        {TXT_RECEIVE_TITLE_BEFORE, "\xc0\xb4\xd7\xd4 "},                                  // "来自 "
        {TXT_RECEIVE_TITLE_AFTER, " \xb5\xc4\xce\xc4\xbc\xfe\xb4\xab\xca\xe4\xc7\xeb\xc7\xf3"},  // " 的文件传输请求"
        {TXT_LABEL_SENDER, "\xb7\xa2\xcb\xcd\xb7\xbd: "},                                  // "发送方: "
        {TXT_LABEL_FILE_LIST, "\xce\xc4\xbc\xfe\xc1\xd0\xb1\xed:"},                        // 文件列表:
        {TXT_BTN_YES, "\xca\xc7"},                                                         // 是
        {TXT_BTN_NO, "\xb7\xf1"},                                                          // 否
        {TXT_PAGE_HEADING, "\xce\xc4\xbc\xfe\xc1\xd0\xb1\xed"},                            // 文件列表
        {TXT_SIZE_BYTES, "B"},
        {TXT_SIZE_KB, "KB"},
        {TXT_SIZE_MB, "MB"},
        {TXT_SIZE_GB, "GB"},
        {TXT_SIZE_TB, "TB"},
        {TXT_ERROR_TITLE, "Error"},
        {TXT_WSASTARTUP_FAILED, "WSAStartup failed"},
        {TXT_REGISTERCLASS_FAILED, "RegisterClass failed"},
        {TXT_CREATEWINDOW_FAILED, "CreateWindow failed"},
    };
    // Both sides are read up to their first NUL and compared as whole strings, so one byte added,
    // missing or changed anywhere fails.
    for (const Case& c : cases) EXPECT_EQ(std::string(c.text), std::string(c.cp936));
}

TEST(Texts, OpenFilterIsOnePairEndingInADoubleNul)
{
    // The filter holds embedded NULs, so it is read for TXT_OPEN_FILTER_SIZE bytes rather than to
    // the first NUL. 9 for the description, 1 NUL, 3 for the pattern and 1 NUL make 14, and the
    // literal's own terminator is the 15th, the second NUL that ends the list.
    EXPECT_EQ(std::string(TXT_OPEN_FILTER, TXT_OPEN_FILTER_SIZE), std::string("All Files\0*.*\0", 15));
}
}  // namespace
