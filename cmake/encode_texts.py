"""Writes a copy of a UTF-8 C++ source in which every string literal holds
code page 936 bytes, spelled as octal escapes, so that any compiler stores
the texts as the ANSI window functions of a Chinese Windows expect them.

    encode_texts.py INPUT OUTPUT
"""
import re
import sys

LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')


def encode(match):
    body = match.group(1)
    if all(ord(c) < 128 for c in body):
        return match.group(0)
    out = []
    for c in body:
        if ord(c) < 128:
            out.append(c)
        else:
            out.extend("\\%03o" % b for b in c.encode("gbk"))
    return '"' + "".join(out) + '"'


def main():
    source, target = sys.argv[1], sys.argv[2]
    with open(source, encoding="utf-8") as f:
        text = f.read()
    lines = []
    for line in text.splitlines(keepends=True):
        # Comments keep their UTF-8; only code is re-spelled.
        code, sep, comment = line.partition("//")
        lines.append(LITERAL.sub(encode, code) + sep + comment)
    result = "// Generated from %s by encode_texts.py: do not edit.\n" % source + "".join(lines)
    with open(target, "w", encoding="utf-8") as f:
        f.write(result)


if __name__ == "__main__":
    main()
