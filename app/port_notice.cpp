// The box that says a fixed port is taken. The workers that own the ports
// report them as they fail to open them at start, each on its own thread and
// at its own moment; the user gets one box for them all.
#include "app/port_notice.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/ansi_text.h"
#include "app/constants.h"
#include "app/texts.h"

namespace {

// The gathering timer of the main window; no other timer of it uses this.
constexpr UINT_PTR PORT_NOTICE_TIMER_ID = 0x5054;  // "PT"

// Window thread only: the ports reported and not yet said.
std::vector<unsigned short> s_takenPorts;
bool s_gathering = false;

// What this copy cannot do without the port, or nothing for a port it does
// not know.
const char* ConsequenceOf(unsigned short port)
{
    switch (port) {
    case UDP_PORT:
        return TXT_PORT_CONSEQUENCE_DISCOVERY;
    case TCP_PORT:
        return TXT_PORT_CONSEQUENCE_RECEIVE;
    case HTTP_PORT:
        return TXT_PORT_CONSEQUENCE_PAGE;
    default:
        return nullptr;
    }
}

std::wstring PortNoticeText(const std::vector<unsigned short>& ports)
{
    std::wstring list;
    for (const unsigned short port : ports) {
        if (!list.empty()) list += WideFromCp936(TXT_PORT_LIST_SEPARATOR);
        list += std::to_wstring(port);
    }
    std::wstring text = WideFromCp936(TXT_PORTS_TAKEN_FORMAT);
    const size_t at = text.find(L"%s");
    if (at != std::wstring::npos) text.replace(at, 2, list);
    for (const unsigned short port : ports) {
        if (const char* consequence = ConsequenceOf(port))
            text += WideFromCp936(TXT_PORT_CONSEQUENCE_BULLET) + WideFromCp936(consequence);
    }
    return text;
}

// Window thread: says the ports gathered so far in one box.
void ShowPortNotice(HWND window)
{
    const std::vector<unsigned short> ports = s_takenPorts;
    s_takenPorts.clear();
    s_gathering = false;
    if (ports.empty()) return;
    MessageBoxW(window, PortNoticeText(ports).c_str(), WideFromCp936(TXT_NOTICE_TITLE).c_str(), MB_OK | MB_ICONWARNING);
}

// Window thread (the timer of the window's own message loop).
VOID CALLBACK PortNoticeTimer(HWND window, UINT, UINT_PTR id, DWORD)
{
    KillTimer(window, id);
    ShowPortNotice(window);
}

}  // namespace

void OnPortTaken(HWND window, WPARAM port)
{
    const unsigned short taken = static_cast<unsigned short>(port);
    if (std::find(s_takenPorts.begin(), s_takenPorts.end(), taken) == s_takenPorts.end()) s_takenPorts.push_back(taken);
    if (s_gathering) return;
    s_gathering = true;
    // Without the timer there is no gathering: the box comes at once.
    if (SetTimer(window, PORT_NOTICE_TIMER_ID, PORT_NOTICE_GATHER_MS, PortNoticeTimer) == 0) ShowPortNotice(window);
}
