"""Writes a copy of a UTF-8 C++ source in which every string literal holds
code page 936 bytes, spelled as octal escapes, so that any compiler stores
the texts as the ANSI window functions of a Chinese Windows expect them.

    encode_texts.py INPUT OUTPUT
"""
import re
import sys

# A string literal, or a line comment (which runs to the end of the line).
TOKEN = re.compile(r'"((?:[^"\\\n]|\\.)*)"|//.*')


def encode(match):
    if match.group(0).startswith("//"):
        return match.group(0)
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
    # Comments keep their UTF-8; only literals are re-spelled.
    result = "// Generated from %s by encode_texts.py: do not edit.\n" % source + TOKEN.sub(encode, text)
    with open(target, "w", encoding="utf-8") as f:
        f.write(result)


if __name__ == "__main__":
    main()
