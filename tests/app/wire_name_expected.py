#!/usr/bin/env python3
"""Expectations for the tests of names on the wire, from Python's gb18030
and gbk codecs at build time (so the program's own tables are judged by the
codec, not by themselves):

    wire_name_expected.py OUT_DIR

four_byte_forms.bin     for each code point 0..U+10FFFF, 4 bytes: its GB 18030
                        four-byte form, or zeros when it has none
four_byte_readings.bin  for each four-byte sequence (81-FE 30-39 81-FE 30-39,
                        in byte order), the code point GB 18030 reads, as a
                        little-endian 32-bit number, 0xFFFFFFFF for none
cp936_wire_forms.bin    for each code point 0..U+10FFFF, its form on the wire
                        with Windows' code page 936: a length byte (0 for a
                        surrogate) and 4 bytes (zeros beyond the length)
mixed_names.txt         lines "UTF-16LE hex, wire hex" of names mixing
                        scripts, for the whole conversion both ways

Windows' code page 936 is GBK, plus 0x80 for U+20AC and 0xFF for U+F8F5,
plus private-use code points at GBK's user-defined codes and at the 255 codes
GBK left empty (U+E766 onwards in code order). A character code page 936
spells goes as its bytes; another as GB 18030's four-byte form, except the
characters GB 18030 puts at one of those 255 codes: they go as the four-byte
form of the private-use code point that 936 keeps there.
"""
import os
import random
import struct
import sys

LAST = 0x10FFFF


def four_byte_sequences():
    for b1 in range(0x81, 0xFF):
        for b2 in range(0x30, 0x3A):
            for b3 in range(0x81, 0xFF):
                for b4 in range(0x30, 0x3A):
                    yield bytes((b1, b2, b3, b4))


def gb18030(code_point):
    if 0xD800 <= code_point <= 0xDFFF:
        return None
    return chr(code_point).encode("gb18030")


def two_byte_codes():
    for lead in range(0x81, 0xFF):
        for trail in list(range(0x40, 0x7F)) + list(range(0x80, 0xFF)):
            yield bytes((lead, trail))


def in_user_defined_area(code):
    lead, trail = code
    return ((0xAA <= lead <= 0xAF and trail >= 0xA1) or (0xF8 <= lead <= 0xFE and trail >= 0xA1)
            or (0xA1 <= lead <= 0xA7 and trail <= 0xA0))


def gbk_private_use():
    """{private-use code point: its two-byte code} of GBK as code page 936 has it."""
    codes = {}
    next_private = 0xE766
    for code in two_byte_codes():
        try:
            code.decode("gbk")
            continue
        except UnicodeDecodeError:
            pass
        try:
            character = ord(code.decode("gb18030"))
        except UnicodeDecodeError:
            continue
        if in_user_defined_area(code):
            codes[character] = code  # GB 18030 keeps GBK's private use there
        else:
            codes[next_private] = code
            next_private += 1
    return codes


def cp936_wire_forms():
    private = gbk_private_use()
    # The character GB 18030 puts at a code where 936 keeps a private-use one.
    stand_in = {}
    for code_point, code in private.items():
        character = ord(code.decode("gb18030"))
        if character != code_point:
            stand_in[character] = code_point
    forms = {}
    for code_point in range(LAST + 1):
        if 0xD800 <= code_point <= 0xDFFF:
            continue
        character = chr(code_point)
        try:
            form = character.encode("gbk")
        except UnicodeEncodeError:
            form = None
        if form is None and code_point == 0x20AC:
            form = b"\x80"
        if form is None and code_point == 0xF8F5:
            form = b"\xff"
        if form is None and code_point in private:
            form = private[code_point]
        if form is None and code_point in stand_in:
            form = gb18030(stand_in[code_point])
        if form is None:
            form = gb18030(code_point)
        forms[code_point] = form
    return forms, stand_in


def utf16_hex(text):
    return text.encode("utf-16-le").hex()


def mixed_names(forms, stand_in):
    """Names of 1 to 40 characters drawn from many scripts; one in three
    holds a character whose wire form departs from GB 18030."""
    rng = random.Random(18030)
    pools = [
        [chr(c) for c in range(0x20, 0x7F)],
        [chr(c) for c in range(0x4E00, 0x9FA6)],      # CJK in GBK
        [chr(c) for c in range(0xAC00, 0xD7A4)],      # Hangul
        [chr(c) for c in range(0x0391, 0x03CA)],      # Greek
        [chr(c) for c in range(0x00C0, 0x0250)],      # Latin with marks
        [chr(c) for c in range(0x1F300, 0x1FAFF)],    # emoji
        [chr(c) for c in range(0x20000, 0x2A6E0)],    # CJK Extension B
        [chr(c) for c in range(0x3400, 0x4DC0)],      # CJK Extension A
        [chr(c) for c in range(0x0600, 0x06FF)],      # Arabic
        [chr(c) for c in range(0xFF01, 0xFF5F)],      # full-width forms
    ]
    departing = [chr(c) for c in sorted(stand_in)] + ["\u20ac", "\uf8f5", "\ue76c", "\ue815", "\ue000"]
    lines = []
    for i in range(3000):
        length = rng.randint(1, 40)
        text = "".join(rng.choice(rng.choice(pools)) for _ in range(length))
        if i % 3 == 0:
            where = rng.randint(0, len(text))
            text = text[:where] + rng.choice(departing) + text[where:]
        wire = b"".join(forms[ord(c)] for c in text)
        if not any(c in departing for c in text):
            assert wire == text.encode("gb18030"), text  # GB 18030 itself for all the rest
        lines.append("%s %s\n" % (utf16_hex(text), wire.hex()))
    return lines


def main():
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)

    with open(os.path.join(out_dir, "four_byte_forms.bin"), "wb") as f:
        for code_point in range(LAST + 1):
            form = gb18030(code_point)
            f.write(form if form is not None and len(form) == 4 else b"\0\0\0\0")

    with open(os.path.join(out_dir, "four_byte_readings.bin"), "wb") as f:
        for sequence in four_byte_sequences():
            try:
                text = sequence.decode("gb18030")
                f.write(struct.pack("<I", ord(text)))
            except UnicodeDecodeError:
                f.write(struct.pack("<I", 0xFFFFFFFF))

    forms, stand_in = cp936_wire_forms()
    with open(os.path.join(out_dir, "cp936_wire_forms.bin"), "wb") as f:
        for code_point in range(LAST + 1):
            form = forms.get(code_point, b"")
            f.write(bytes((len(form),)) + form.ljust(4, b"\0"))

    with open(os.path.join(out_dir, "mixed_names.txt"), "w") as f:
        f.writelines(mixed_names(forms, stand_in))


if __name__ == "__main__":
    main()
