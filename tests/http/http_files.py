"""Files that the download tests serve and compare."""
import hashlib
import os

PATTERN_BLOCK = (1 << 20) + 7  # repeats at no chunk boundary
READ_BLOCK = 1 << 20


def write_pattern_file(path, size):
    """`size` bytes of a random block repeated; returns their sha256."""
    block = os.urandom(PATTERN_BLOCK)
    sha = hashlib.sha256()
    with open(path, "wb") as f:
        left = size
        while left:
            part = block[:min(left, len(block))]
            f.write(part)
            sha.update(part)
            left -= len(part)
    return sha.hexdigest()


def sha256_of(path):
    sha = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(READ_BLOCK), b""):
            sha.update(block)
    return sha.hexdigest()
