// Which announced names may be stored in the Received folder, and under what name.
#include <gtest/gtest.h>

#include "transfer/received_name.h"

namespace {

struct NameCase {
    const char* announced;
    const char* stored;  // nullptr: cannot be opened there, the batch stops
};

const NameCase kNameCases[] = {
    // Plain names are kept byte for byte, Chinese ones included.
    {"a.txt", "a.txt"},
    {"report final (2).pdf", "report final (2).pdf"},
    {"\xCE\xC4\xBC\xFE.txt", "\xCE\xC4\xBC\xFE.txt"},  // 文件.txt in code page 936
    {"\x81\x7C.txt", "\x81\x7C.txt"},                  // a character whose second byte is '|'
    {".hidden", ".hidden"},
    {"a..b", "a..b"},
    // Only the final component counts.
    {"a/b/c.txt", "c.txt"},
    {"..\\..\\x.txt", "x.txt"},
    {"C:\\Windows\\win.ini", "win.ini"},
    {"\\\\server\\share\\f.bin", "f.bin"},
    {"/etc/passwd", "passwd"},
    // Names that are no file in the folder.
    {"", nullptr},
    {".", nullptr},
    {"..", nullptr},
    {"dir/", nullptr},
    {"dir\\..", nullptr},
    {"a\\.", nullptr},
    // Devices, with any case, extension and blanks before the extension.
    {"CON", nullptr},
    {"con", nullptr},
    {"Con.txt", nullptr},
    {"CON .txt", nullptr},
    {"nul.tar.gz", nullptr},
    {"PRN", nullptr},
    {"aux.c", nullptr},
    {"COM1", nullptr},
    {"com9.log", nullptr},
    {"LPT1", nullptr},
    {"lpt9.txt", nullptr},
    {"COM\xB9", nullptr},
    {"CONIN$", nullptr},
    {"conout$.txt", nullptr},
    {"x/../NUL", nullptr},
    // Near misses of device names are ordinary files.
    {"COM0", "COM0"},
    {"COM10", "COM10"},
    {"LPT", "LPT"},
    {"CONSOLE.txt", "CONSOLE.txt"},
    {"xcon", "xcon"},
    {"nul_", "nul_"},
    // Streams and characters that Windows refuses.
    {"a.txt:evil", nullptr},
    {"C:x.txt", nullptr},
    {"a.txt::$DATA", nullptr},
    {"\xCE:x", nullptr},  // a lead byte cannot hide a ':' that follows it
    {"a<b", nullptr},
    {"a>b", nullptr},
    {"a\"b", nullptr},
    {"a|b", nullptr},
    {"a?b", nullptr},
    {"a*b", nullptr},
    {"a\tb", nullptr},
    {"a\x1F", nullptr},
    // Names that Windows would silently change.
    {"a.", nullptr},
    {"a ", nullptr},
    {"...", nullptr},
    {" ", nullptr},
};

TEST(ReceivedName, StoresOnlyPlainFinalComponents)
{
    for (const NameCase& c : kNameCases) {
        const std::optional<std::string> stored = ReceivedFileName(c.announced);
        if (c.stored == nullptr) {
            EXPECT_FALSE(stored.has_value()) << "\"" << c.announced << "\" was accepted as \"" << stored.value_or("") << "\"";
        } else {
            EXPECT_EQ(stored.value_or("<refused>"), c.stored) << "announced \"" << c.announced << "\"";
        }
    }
}

TEST(ReceivedName, EmbeddedNulByteIsRefused)
{
    EXPECT_FALSE(ReceivedFileName(std::string("a\0b.txt", 7)).has_value());
}

TEST(NumberedName, NumberGoesBeforeTheExtensionAsWindowsNamesCopies)
{
    struct Case {
        const char* name;
        unsigned number;
        const char* numbered;
    } cases[] = {
        {"\xB1\xA8\xB8\xE6.txt", 2, "\xB1\xA8\xB8\xE6 (2).txt"},  // 报告.txt
        {"README", 3, "README (3)"},
        {"a.tar.gz", 2, "a.tar (2).gz"},
        {".profile", 2, ".profile (2)"},
        {"x (2).txt", 2, "x (2) (2).txt"},
        {"a.b.", 10, "a.b (10)."},
    };
    for (const Case& c : cases) EXPECT_EQ(NumberedName(c.name, c.number), c.numbered) << c.name;
}

}  // namespace
