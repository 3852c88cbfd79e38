// Source in UTF-8. The build compiles a copy in which every literal is spelled
// as its code page 936 bytes (cmake/encode_texts.py), whatever the compiler.
#include "app/texts.h"

const char TXT_ERROR_TITLE[] = "Error";
const char TXT_WSASTARTUP_FAILED[] = "WSAStartup failed";
const char TXT_REGISTERCLASS_FAILED[] = "RegisterClass failed";
const char TXT_CREATEWINDOW_FAILED[] = "CreateWindow failed";

const char TXT_MAIN_TITLE[] = "文件传输 - 发送器";
const char TXT_LABEL_FILES[] = "文件";
const char TXT_BTN_ADD_FILES[] = "添加文件";
const char TXT_LABEL_TARGET[] = "目标";
const char TXT_SPEED_IDLE[] = "速度: 0.0 MB/s";
const char TXT_SPEED_FORMAT[] = "速度: %.2f MB/s";
const char TXT_HTTP_ADDRESS_FORMAT[] = "HTTP 下载地址: http://%s:%d/";
const char TXT_BTN_SEND[] = "发送";
const char TXT_BTN_SMB[] = "SMB投送";
const char TXT_OPEN_FILTER[] = "All Files\0*.*\0";
const unsigned TXT_OPEN_FILTER_SIZE = sizeof TXT_OPEN_FILTER;

const char TXT_NOTICE_TITLE[] = "提示";
const char TXT_ERROR_TITLE_CN[] = "错误";
const char TXT_TRANSFER_COMPLETE[] = "文件传输完成！";
const char TXT_CHOOSE_TARGET[] = "请选择目标设备";
const char TXT_CHOOSE_FILES[] = "请选择要发送的文件";
const char TXT_SOCKET_FAILED[] = "创建socket失败";
const char TXT_CONNECT_FAILED[] = "连接目标失败，请确认目标设备在线";

const char TXT_RECEIVE_CAPTION[] = "接收文件";
const char TXT_RECEIVE_TITLE_BEFORE[] = "来自 ";
const char TXT_RECEIVE_TITLE_AFTER[] = " 的文件传输请求";
const char TXT_LABEL_SENDER[] = "发送方: ";
const char TXT_LABEL_FILE_LIST[] = "文件列表:";
const char TXT_BTN_YES[] = "是";
const char TXT_BTN_NO[] = "否";

const char TXT_PAGE_HEADING[] = "文件列表";
const char TXT_SIZE_BYTES[] = "B";
const char TXT_SIZE_KB[] = "KB";
const char TXT_SIZE_MB[] = "MB";
const char TXT_SIZE_GB[] = "GB";
const char TXT_SIZE_TB[] = "TB";

// The share record is UTF-16, so this text is spelled with universal
// character names, which every compiler reads the same: 由文件传输工具创建
const wchar_t TXT_SHARE_REMARK[] = L"\u7531\u6587\u4ef6\u4f20\u8f93\u5de5\u5177\u521b\u5efa";
const char TXT_SMB_LINKED_FORMAT[] = "已链接 %u 个文件到 %s";
const char TXT_SMB_LINKED_SOME_FORMAT[] = "%u 个文件中只链接了 %u 个: %s";
const char TXT_SMB_LINKED_NONE_FORMAT[] = "未能链接文件: %s";
const char TXT_SMB_REPLACED_FORMAT[] = "%u 个文件被后选的同名文件替换";
const char TXT_SMB_NETWORK_PATH_FORMAT[] = "网络路径: \\\\%s\\%s";
const char TXT_SMB_SHARE_FAILED_FORMAT[] = "共享 %s 不可用: %s";
const char TXT_SMB_FOLDER_FAILED_FORMAT[] = "无法创建文件夹 %s (错误代码 %lu)";
const char TXT_SMB_CAUSE_ADMIN[] = "需要管理员权限";
const char TXT_SMB_CAUSE_SERVER_STOPPED[] = "Server 服务未运行";
const char TXT_SMB_CAUSE_NO_SHARES[] = "此系统不支持网络共享";
const char TXT_SMB_CAUSE_NAME_TAKEN[] = "同名共享指向其他文件夹";
const char TXT_SMB_CAUSE_LINK_RIGHT[] = "无权创建符号链接，请以管理员身份运行";
const char TXT_SMB_CAUSE_NO_LINKS[] = "此系统不支持符号链接";
const char TXT_SMB_CAUSE_CODE_FORMAT[] = "错误代码 %lu";
