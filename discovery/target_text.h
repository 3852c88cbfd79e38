#pragma once
// What the user typed into the target box: an IPv4 address, a computer name,
// or neither. No platform calls, so it is tested and fuzzed on its own.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// A computer name as DNS spells one at the longest: 253 characters, in
// labels of at most 63 between the dots.
constexpr size_t MAX_COMPUTER_NAME_LENGTH = 253;
constexpr size_t MAX_NAME_LABEL_LENGTH = 63;

struct TypedTarget {
    enum Kind {
        Empty,      // nothing typed (blanks only)
        Address,    // an IPv4 address of another computer
        Name,       // a computer name, to be looked up
        Malformed,  // neither: the user is told so, with what was typed
    } kind;
    std::wstring text;                // the target as it is looked up or listed (see ReadTypedTarget)
    std::optional<uint32_t> address;  // of an Address, host byte order
};

// Reads the text of the target box. Blanks around it go. Characters that a
// Chinese input method types in their full-width forms (digits, letters, the
// hyphen, and the full stops "．" and "。") count as their ASCII forms, so
// "１９２．１６８．１．２０" is 192.168.1.20; `text` is the result.
//  - An address is the strict dotted form (app/ipv4_address.h) of an address
//    another computer can have: not 0.x.x.x, loopback, multicast or above.
//  - Any other text of digits, dots and the forms that some address readers
//    take for numbers ("127.1", "010.1.1.1", "0x0a.1.1.1", "2130706433") is
//    malformed: a lookup would read it as some address, rarely the one meant.
//  - A name is up to MAX_COMPUTER_NAME_LENGTH characters in labels of 1 to
//    MAX_NAME_LABEL_LENGTH between single dots (one dot may end it), each of
//    letters, digits, '-' and '_' or characters beyond ASCII (Chinese names
//    of computers), not starting or ending with '-'. Blanks, control
//    characters and other punctuation make it malformed.
TypedTarget ReadTypedTarget(const std::wstring& typed);
