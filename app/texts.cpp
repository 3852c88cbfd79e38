// Source in UTF-8. The build compiles a copy in which every literal is spelled
// as its code page 936 bytes (cmake/encode_texts.py), whatever the compiler.
#include "app/texts.h"

// Start-up texts stay in plain English ASCII, so they read the same in any code page.
const char TXT_ERROR_TITLE[] = "Error";
const char TXT_WSASTARTUP_FAILED[] = "WSAStartup failed";
const char TXT_REGISTERCLASS_FAILED[] = "RegisterClass failed";
const char TXT_CREATEWINDOW_FAILED[] = "CreateWindow failed";

const char TXT_MAIN_TITLE[] = "文件传输 - 发送器";
const char TXT_LABEL_FILES[] = "文件";
const char TXT_BTN_ADD_FILES[] = "添加文件";
const char TXT_LABEL_TARGET[] = "目标";
const char TXT_SPEED_IDLE[] = "速度: 0.0 MB/s";
// The %.2f takes a double, printed with two decimals.
const char TXT_SPEED_FORMAT[] = "速度: %.2f MB/s";
// It takes %s for the address and then %d for the port, in that order.
const char TXT_HTTP_ADDRESS_FORMAT[] = "HTTP 下载地址: http://%s:%d/";
const char TXT_BTN_SEND[] = "发送";
const char TXT_BTN_SMB[] = "SMB投送";
// The literal adds a NUL of its own after the last one written, so the array ends in two NULs. A
// filter list of the Open dialog must end that way.
const char TXT_OPEN_FILTER[] = "All Files\0*.*\0";
// The size is taken here, where the array's bound is known. The header's extern declaration has no
// bound, so other files cannot use sizeof on it. The size counts the embedded NULs and the final
// one.
const unsigned TXT_OPEN_FILTER_SIZE = sizeof TXT_OPEN_FILTER;

const char TXT_TOO_MANY_FILES[] = "选择的文件太多，请分几次添加";

const char TXT_NOTICE_TITLE[] = "提示";
const char TXT_ERROR_TITLE_CN[] = "错误";
const char TXT_TRANSFER_COMPLETE[] = "文件传输完成！";
const char TXT_CHOOSE_TARGET[] = "请选择目标设备";
const char TXT_CHOOSE_FILES[] = "请选择要发送的文件";
const char TXT_CONNECT_FAILED[] = "连接目标失败，请确认目标设备在线";

// How a batch ended, when not every file arrived (see app/transfer_result.h).
const char TXT_RECEIVE_INCOMPLETE_FORMAT[] = "文件传输未完成：本批 %u 个文件中有 %u 个完整收到。";
// It takes the file number and then the name mark. The silence format that follows also takes the
// seconds as a third %u.
const char TXT_RECEIVE_BROKEN_FORMAT[] = "原因：接收第 %u 个文件（%s）时连接中断。";
const char TXT_RECEIVE_SILENT_FORMAT[] = "原因：接收第 %u 个文件（%s）时，发送方超过 %u 秒没有发来数据。";
const char TXT_RECEIVE_WRITE_FAILED_FORMAT[] = "原因：第 %u 个文件（%s）无法写入（磁盘已满或没有写入权限）。";
// The order is the file number, then the name, then the problem text. This matches
// UnstorableCause, whatever the header's gloss says.
const char TXT_RECEIVE_NAME_UNSTORABLE_FORMAT[] = "原因：第 %u 个文件的名称“%s”无法在本机保存：%s。";
// There is only one %u here. The name is left out because it could not be decoded.
const char TXT_RECEIVE_NAME_UNDECODABLE_FORMAT[] = "原因：第 %u 个文件的名称不是有效的文字编码，无法在本机保存。";
const char TXT_RECEIVE_EXISTING_KEPT[] = "未收完的文件已删除，原有的同名文件保持不变。";
const char TXT_RECEIVE_RENUMBERED_FORMAT[] = "其中 %u 个文件与本批中前面的文件同名，已在名称后加编号（如 (2)）另存。";
const char TXT_RECEIVE_YOU_STOPPED_FORMAT[] = "你在第 %u 个文件（%s）处停止了接收。";
const char TXT_RECEIVE_SENDER_STOPPED_FORMAT[] = "发送方在第 %u 个文件（%s）处停止了这批文件。";
const char TXT_RECEIVE_ARRIVED_FORMAT[] = "本批 %u 个文件中有 %u 个完整收到。";
const char TXT_NAME_PROBLEM_NO_NAME[] = "没有文件名";
const char TXT_NAME_PROBLEM_DEVICE[] = "这是系统保留的设备名";
const char TXT_NAME_PROBLEM_TRAILING[] = "名称以点或空格结尾";
// The backslash and the double quote are escaped, so the text shows them plainly.
const char TXT_NAME_PROBLEM_FORBIDDEN[] = "名称含有 \\ / : * ? \" < > | 或控制字符";
const char TXT_NAME_PROBLEM_TOO_LONG[] = "名称超过本机文件系统允许的长度";

// The outgoing batch: its display and how it ended.
const char TXT_BTN_CANCEL[] = "取消";
const char TXT_SEND_CONNECTING[] = "正在连接…";
const char TXT_SEND_WAITING_ANSWER[] = "等待对方确认…";
const char TXT_SEND_WAITING_REPLY[] = "等待对方确认收到…";
// Both %s take sizes that are already formatted as text.
const char TXT_BYTES_OF_TOTAL_FORMAT[] = "%s / %s";
const char TXT_SEND_REFUSED[] = "文件未送达：接收方拒绝了这批文件。";
const char TXT_SEND_EMPTY_BATCH_UNCONFIRMED[] = "文件可能已送达，但无法确认：接收方关闭了连接，没有说明是否收下（这批只有空文件，对方可能是旧版本）。";
const char TXT_SEND_PROBABLY_REFUSED[] = "文件未送达：接收方在收下数据之前断开了连接，可能是拒绝了这批文件（对方未说明原因）。";
// It ends with an opening quote. The file's name is added after it, and then a text that starts
// with the closing quote.
const char TXT_SEND_STOPPED_AT_FORMAT[] = "本批文件停在第 %u 个文件“";
const char TXT_SEND_NAME_END[] = "”";
// The \r\n breaks the message box line before the cause.
const char TXT_SEND_RECEIVER_STOPPED[] = "”：接收方停止了接收。\r\n原因：";
const char TXT_SEND_CAUSE_CANCELLED[] = "接收方的用户取消了传输。";
const char TXT_SEND_CAUSE_CLOSING[] = "接收方的程序被关闭。";
const char TXT_SEND_CAUSE_WRITE_FAILED[] = "接收方无法写入该文件（磁盘已满或没有写入权限）。";
const char TXT_SEND_CAUSE_NAME_UNSTORABLE[] = "该文件的名称无法在接收方保存。";
const char TXT_SEND_CAUSE_STREAM_ENDED[] = "接收方收到的数据提前结束。";
const char TXT_SEND_CAUSE_SILENT_FORMAT[] = "接收方超过 %u 秒没有收到数据。";
const char TXT_SEND_CAUSE_UNKNOWN[] = "对方未说明原因。";
const char TXT_SEND_FILES_STORED_FORMAT[] = "此前的 %u 个文件已保存在接收方。";
const char TXT_SEND_USER_STOPPED[] = "”：你取消了发送。";
const char TXT_SEND_USER_STOPPED_ALL_SENT[] = "你取消了发送：文件已全部发出，但接收方尚未确认收到，结果未知。";
const char TXT_SEND_FILE_CHANGED[] = "”：该文件在发送过程中被修改，发送已停止，接收方不会保存它。";
const char TXT_SEND_FILE_UNREADABLE[] = "”：该文件在发送过程中无法再读取（已被删除、移动或锁定），发送已停止。";
const char TXT_SEND_BROKEN_AT[] = "”：连接中断。";
const char TXT_SEND_RECEIVER_SILENT_FORMAT[] = "”：接收方超过 %u 秒没有接收数据，连接已断开。";
const char TXT_SEND_BROKEN_AFTER_ALL[] = "文件可能未送达：数据已全部发出，但连接在接收方确认收到之前中断。";
const char TXT_SEND_NO_CONFIRMATION_FORMAT[] = "文件可能未送达：数据已全部发出，但接收方在 %u 秒内没有确认收到。";
// The %u is filled from outcome.fileIndex, which holds the error code for this end.
const char TXT_SEND_SETUP_FAILED_FORMAT[] = "网络操作失败（错误代码 %u），发送已停止。";
const char TXT_SEND_THREAD_FAILED[] = "无法启动发送线程，没有发送任何文件。";
const char TXT_UNREADABLE_SOME_FORMAT[] = "以下 %u 个文件无法读取（已被删除、移动或被其他程序锁定），不会发送：";
const char TXT_UNREADABLE_SEND_REST_FORMAT[] = "是否发送其余 %u 个文件？";
const char TXT_UNREADABLE_ALL[] = "选中的文件都无法读取（已被删除、移动或被其他程序锁定），没有发送任何文件：";
const char TXT_NAMES_MORE_FORMAT[] = "……以及另外 %u 个文件";
const char TXT_CLOSE_WHILE_BATCH[] = "正在传输文件。现在退出会停止传输，确定要退出吗？";

const char TXT_RECEIVE_CAPTION[] = "接收文件";
const char TXT_RECEIVE_TITLE_BEFORE[] = "来自 ";
const char TXT_RECEIVE_TITLE_AFTER[] = " 的文件传输请求";
const char TXT_LABEL_SENDER[] = "发送方: ";
const char TXT_LABEL_FILE_LIST[] = "文件列表:";
const char TXT_BTN_YES[] = "是";
const char TXT_BTN_NO[] = "否";
const char TXT_OFFER_TOTAL_FORMAT[] = "共 %u 个文件，%s";
const char TXT_OFFER_MARK_REPLACES[] = "替换";
const char TXT_OFFER_MARK_UNSTORABLE[] = "无法保存";
const char TXT_OFFER_SENT_AS[] = "发来的名称: ";
const char TXT_OFFER_REPLACES_FORMAT[] = "%u 个文件将替换 Received 中的同名文件。";
const char TXT_OFFER_UNSTORABLE_FORMAT[] = "%u 个名称无法在本机保存，接收会在第一个处停止。";
const char TXT_OFFER_WITHDRAWN_FORMAT[] = "%s 撤回了文件传输请求。";
const char TXT_SIZE_BYTES_FORMAT[] = "%u 字节";
// The %.* takes an int precision first, then the double value, then the unit.
const char TXT_SIZE_UNITS_FORMAT[] = "%.*f %s";
// The units hold only ASCII letters, so they are the same bytes in any code page.
const char* const TXT_SIZE_UNITS[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
// This count is taken here, where the array's length is known, and is six. Code that picks a unit
// should stay below it.
const unsigned TXT_SIZE_UNIT_COUNT = sizeof TXT_SIZE_UNITS / sizeof TXT_SIZE_UNITS[0];
// The files of a batch being received lie under their own names in a folder
// of this name inside Received, which the batch has to itself, until all of
// a file is there.
const char TXT_PARTIAL_FOLDER_FORMAT[] = "~接收中 %lu-%lu";

// The incoming batch's own window, and what the receiving side says when it
// cannot serve.
const char TXT_INCOMING_TITLE_FORMAT[] = "正在接收来自 %s 的文件";
// The first %u is the current file number and the second is the file count.
const char TXT_INCOMING_FILE_FORMAT[] = "第 %u / %u 个文件：%s";
const char TXT_INCOMING_WAITING[] = "等待数据……";
// The code is %d, signed, unlike the unsigned %u in the send side's setup text.
const char TXT_RECEIVE_SETUP_FAILED_FORMAT[] = "无法接收文件：%s 失败（错误代码 %d）。";

const char TXT_PAGE_HEADING[] = "文件列表";
// A single ASCII letter, put after the byte counts on the download page.
const char TXT_SIZE_BYTES[] = "B";
const char TXT_PAGE_DOWNLOAD[] = "下载";
const char TXT_PAGE_BACK[] = "返回文件列表";
const char TXT_PAGE_NOT_FOUND[] = "找不到这个文件";
const char TXT_PAGE_NOT_FOUND_DETAIL[] = "列表中没有这个链接指向的文件：它可能已从列表中移除，或者链接有误。";
const char TXT_PAGE_UNREADABLE[] = "无法读取这个文件";
const char TXT_PAGE_UNREADABLE_DETAIL[] = "文件仍在列表中，但已被移动、删除或无法打开。";
const char TXT_PAGE_BAD_REQUEST[] = "请求无效";
const char TXT_PAGE_BAD_REQUEST_DETAIL[] = "浏览器发来的请求不完整或太长。";

const char TXT_QR_TITLE[] = "扫码打开下载页";
const char TXT_QR_HINT[] = "用同一网络中的手机扫描二维码，即可打开下载页";

// The share record is UTF-16, so this text is spelled with universal
// character names, which every compiler reads the same: 由文件传输工具创建
const wchar_t TXT_SHARE_REMARK[] = L"\u7531\u6587\u4ef6\u4f20\u8f93\u5de5\u5177\u521b\u5efa";
// The count comes first and then the folder.
const char TXT_SMB_LINKED_FORMAT[] = "已链接 %u 个文件到 %s";
// The order is the files chosen, then the files linked, then the cause.
const char TXT_SMB_LINKED_SOME_FORMAT[] = "%u 个文件中只链接了 %u 个: %s";
const char TXT_SMB_LINKED_NONE_FORMAT[] = "未能链接文件: %s";
const char TXT_SMB_REPLACED_FORMAT[] = "%u 个文件被后选的同名文件替换";
// The doubled escapes give two backslashes and then one, which makes a network path of the form
// computer, share.
const char TXT_SMB_NETWORK_PATH_FORMAT[] = "网络路径: \\\\%s\\%s";
const char TXT_SMB_SHARE_FAILED_FORMAT[] = "共享 %s 不可用: %s";
// The %lu takes an unsigned long, as system error codes are.
const char TXT_SMB_FOLDER_FAILED_FORMAT[] = "无法创建文件夹 %s (错误代码 %lu)";
const char TXT_SMB_CAUSE_ADMIN[] = "需要管理员权限";
const char TXT_SMB_CAUSE_SERVER_STOPPED[] = "Server 服务未运行";
const char TXT_SMB_CAUSE_NO_SHARES[] = "此系统不支持网络共享";
const char TXT_SMB_CAUSE_NAME_TAKEN[] = "同名共享指向其他文件夹";
const char TXT_SMB_CAUSE_LINK_RIGHT[] = "无权创建符号链接，请以管理员身份运行";
const char TXT_SMB_CAUSE_NO_LINKS[] = "此系统不支持符号链接";
const char TXT_SMB_CAUSE_CODE_FORMAT[] = "错误代码 %lu";

// The target box and the discovery port. "%s" stands for what the user typed
// (shown through the wide functions) or the port numbers.
const char TXT_TARGET_MALFORMED_FORMAT[] = "“%s”不是有效的目标。请输入对方的 IPv4 地址（如 192.168.1.20）或计算机名，或从列表中选择设备。";
// The %s is filled with the typed text, which is shown through the wide functions.
const char TXT_TARGET_NOT_FOUND_FORMAT[] = "找不到计算机“%s”。请确认计算机名无误、对方已开机并连在网络上，或改为输入对方的 IPv4 地址。";
const char TXT_TYPED_TEXT_CUT[] = "…";
const char TXT_DISCOVERY_NOT_STARTED[] = "无法启动设备发现：其他设备不会出现在“目标”列表中。仍可在“目标”中输入对方的地址或计算机名来发送。";
// The %s holds all the taken ports, joined by TXT_PORT_LIST_SEPARATOR.
const char TXT_PORTS_TAKEN_FORMAT[] = "端口 %s 已被占用，可能已有另一个文件传输程序在本机运行。本窗口仍可使用，但：";
const char TXT_PORT_LIST_SEPARATOR[] = "、";
// Each consequence starts on a new line, with a bullet in front of it.
const char TXT_PORT_CONSEQUENCE_BULLET[] = "\r\n· ";
const char TXT_PORT_CONSEQUENCE_DISCOVERY[] = "不能发现其他设备，其他设备也看不到本机（仍可在“目标”中输入对方的地址或计算机名来发送）";
const char TXT_PORT_CONSEQUENCE_RECEIVE[] = "不能接收文件";
const char TXT_PORT_CONSEQUENCE_PAGE[] = "不能提供下载网页";
