// The target box as the Send command reads it.
#include "discovery/target.h"

#include "app/ansi_text.h"
#include "app/child_control.h"
#include "app/ipv4_address.h"
#include "app/shared_state.h"
#include "app/texts.h"

std::optional<SendTarget> TakeSendTarget(HWND owner)
{
    const LRESULT index = SendMessageA(g_hComboTarget, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR) {
        MessageBoxA(owner, TXT_CHOOSE_TARGET, TXT_NOTICE_TITLE, MB_OK);
        return std::nullopt;
    }
    const std::string text = ComboEntryText(g_hComboTarget, index);
    SendTarget target;
    target.text = AnsiToWide(text);
    target.address = ParseDottedIPv4(text);
    return target;
}

std::optional<uint32_t> ResolveTargetName(const std::wstring&) { return std::nullopt; }

void KeepTypedTarget(const SendTarget&, uint32_t) {}

void ShowTargetNotFound(HWND owner, const std::wstring&)
{
    MessageBoxA(owner, TXT_CONNECT_FAILED, TXT_ERROR_TITLE_CN, MB_OK);
}
