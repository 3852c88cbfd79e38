// Test driver: a second Win32 program that drives and inspects the real
// FileTransfer.exe from outside, as a user would, through window messages.
// Every command prints its findings on stdout (texts as hex of their ANSI
// bytes, so that no code page stands between the program and the test) and
// exits with 0 on success, 1 when what it waited for did not happen, 2 on
// wrong usage.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/driver/driver_util.h"

std::map<std::string, DriverCommand>& DriverCommands()
{
    static std::map<std::string, DriverCommand> commands;
    return commands;
}

int main(int argc, char** argv)
{
    if (argc < 2 || DriverCommands().count(argv[1]) == 0) {
        std::fprintf(stderr, "usage: ftdriver COMMAND [ARGS]\ncommands:\n");
        for (const auto& entry : DriverCommands()) std::fprintf(stderr, "  %s %s\n", entry.first.c_str(), entry.second.usage);
        return 2;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    const int result = DriverCommands()[argv[1]].run(args);
    std::fflush(stdout);
    return result;
}
