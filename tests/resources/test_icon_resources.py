#!/usr/bin/env python3
"""Checks the resources and imports of the built FileTransfer.exe.

The shell shows the first icon group of a program file, and the window
loads IDI_MAINICON, so that group must be the only one and must carry the
full set of images. Any other resource would change how the program looks
or behaves: a manifest turns on themed controls and DPI awareness, a version
block or string table is simply not part of this program. The import check
catches a build that depends on MinGW runtime DLLs, which a plain Windows
computer does not have.

Usage: test_icon_resources.py PATH_TO_EXE
"""

import struct
import sys

RT_ICON = 3
RT_GROUP_ICON = 14
IDI_MAINICON = 101
BITMAP_SIZES = [16, 24, 32, 48, 64, 72, 80, 96, 128]
PNG_SIZE = 256
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
ALLOWED_DLLS = {"kernel32", "user32", "gdi32", "comctl32", "comdlg32", "ws2_32",
                "netapi32", "msvcrt", "advapi32", "shell32", "ole32", "iphlpapi"}
RESOURCE_TYPE_NAMES = {1: "RT_CURSOR", 2: "RT_BITMAP", 3: "RT_ICON", 4: "RT_MENU",
                       5: "RT_DIALOG", 6: "RT_STRING", 9: "RT_ACCELERATOR",
                       10: "RT_RCDATA", 12: "RT_GROUP_CURSOR", 14: "RT_GROUP_ICON",
                       16: "RT_VERSION", 24: "RT_MANIFEST"}


class PeImage:
    """Just enough of the PE format to walk the resource and import tables."""

    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("not an MZ executable")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        sections, opt_size = struct.unpack_from("<H12xH", data, pe + 6)
        opt = pe + 24
        magic = struct.unpack_from("<H", data, opt)[0]
        dirs = opt + {0x10B: 96, 0x20B: 112}[magic]
        count = struct.unpack_from("<I", data, dirs - 4)[0]
        self.directories = [struct.unpack_from("<II", data, dirs + 8 * i) for i in range(count)]
        self.sections = []
        table = opt + opt_size
        for i in range(sections):
            vsize, vaddr, raw_size, raw_ptr = struct.unpack_from("<IIII", data, table + 40 * i + 8)
            self.sections.append((vaddr, max(vsize, raw_size), raw_ptr))

    def offset(self, rva):
        for vaddr, size, raw_ptr in self.sections:
            if vaddr <= rva < vaddr + size:
                return rva - vaddr + raw_ptr
        raise ValueError("address 0x%x lies in no section" % rva)

    def directory(self, index):
        return self.directories[index] if index < len(self.directories) else (0, 0)

    def c_string(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("latin-1")

    def resources(self):
        """{type: [(name, data), ...]} in directory order; string names as str."""
        rva, _ = self.directory(2)
        if rva == 0:
            return {}
        base = self.offset(rva)

        def entries(dir_offset):
            named, ids = struct.unpack_from("<12xHH", self.data, base + dir_offset)
            for i in range(named + ids):
                name, target = struct.unpack_from("<II", self.data, base + dir_offset + 16 + 8 * i)
                if name & 0x80000000:
                    at = base + (name & 0x7FFFFFFF)
                    length = struct.unpack_from("<H", self.data, at)[0]
                    name = self.data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
                yield name, target

        result = {}
        for rtype, type_dir in entries(0):
            items = result.setdefault(rtype, [])
            for name, name_dir in entries(type_dir & 0x7FFFFFFF):
                for _lang, leaf in entries(name_dir & 0x7FFFFFFF):
                    data_rva, size = struct.unpack_from("<II", self.data, base + leaf)
                    start = self.offset(data_rva)
                    items.append((name, self.data[start:start + size]))
        return result

    def imported_dlls(self):
        rva, _ = self.directory(1)
        names = []
        if rva == 0:
            return names
        at = self.offset(rva)
        while True:
            descriptor = struct.unpack_from("<IIIII", self.data, at)
            if descriptor == (0, 0, 0, 0, 0):
                return names
            names.append(self.c_string(descriptor[3]))
            at += 20


def type_name(rtype):
    if isinstance(rtype, str):
        return '"%s"' % rtype
    return RESOURCE_TYPE_NAMES.get(rtype, "type %d" % rtype)


def check_icon_group(group, icons, problems):
    """The group's directory lists the ten images; each must be present as
    an RT_ICON of the promised kind and size."""
    reserved, kind, count = struct.unpack_from("<HHH", group, 0)
    if reserved != 0 or kind != 1:
        problems.append("icon group header is (%d, %d), expected (0, 1)" % (reserved, kind))
    if len(group) != 6 + 14 * count:
        problems.append("icon group is %d bytes for %d entries" % (len(group), count))
        return
    sizes = []
    for i in range(count):
        width, height, _colours, _res, _planes, bits, length, icon_id = \
            struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        size = width or 256
        sizes.append(size)
        where = "icon group entry %d (%d px, RT_ICON %d)" % (i, size, icon_id)
        if height != width:
            problems.append("%s: not square (%dx%d)" % (where, width or 256, height or 256))
        if bits != 32:
            problems.append("%s: %d bits per pixel, expected 32" % (where, bits))
        data = icons.get(icon_id)
        if data is None:
            problems.append("%s: no such RT_ICON resource" % where)
            continue
        if length != len(data):
            problems.append("%s: group says %d bytes, resource has %d" % (where, length, len(data)))
        if size == PNG_SIZE:
            if not data.startswith(PNG_SIGNATURE):
                problems.append("%s: the 256 px image is not a PNG" % where)
            elif struct.unpack_from(">II", data, 16) != (256, 256):
                problems.append("%s: PNG is %dx%d" % ((where,) + struct.unpack_from(">II", data, 16)))
            continue
        if data.startswith(PNG_SIGNATURE):
            problems.append("%s: stored as PNG, expected a bitmap" % where)
            continue
        header, dib_w, dib_h, _planes, dib_bits = struct.unpack_from("<IiiHH", data, 0)
        mask_stride = (size + 31) // 32 * 4
        expected_length = 40 + size * size * 4 + mask_stride * size
        if header != 40 or (dib_w, dib_h, dib_bits) != (size, 2 * size, 32):
            problems.append("%s: bitmap header (size %d, %dx%d, %d bpp), expected (40, %dx%d, 32 bpp)"
                            % (where, header, dib_w, dib_h, dib_bits, size, 2 * size))
        elif len(data) != expected_length:
            problems.append("%s: %d bytes, expected %d (pixels and AND mask)"
                            % (where, len(data), expected_length))
    expected = sorted(BITMAP_SIZES + [PNG_SIZE])
    if sorted(sizes) != expected:
        problems.append("icon group sizes are %s, expected %s" % (sorted(sizes), expected))


def check(path):
    with open(path, "rb") as f:
        image = PeImage(f.read())
    problems = []

    resources = image.resources()
    extra = [t for t in resources if t not in (RT_ICON, RT_GROUP_ICON)]
    if extra:
        problems.append("unexpected resource types: %s (only RT_ICON and RT_GROUP_ICON belong)"
                        % ", ".join(type_name(t) for t in extra))
    groups = resources.get(RT_GROUP_ICON, [])
    if not groups:
        problems.append("no RT_GROUP_ICON resource")
    else:
        names = [name for name, _ in groups]
        if names[0] != IDI_MAINICON:
            problems.append("first icon group is %r, expected IDI_MAINICON (%d)" % (names[0], IDI_MAINICON))
        if len(groups) != 1:
            problems.append("%d icon groups %r, expected only IDI_MAINICON" % (len(groups), names))
        icons = {name: data for name, data in resources.get(RT_ICON, [])}
        check_icon_group(groups[0][1], icons, problems)

    dlls = image.imported_dlls()
    foreign = [d for d in dlls if d.lower().removesuffix(".dll") not in ALLOWED_DLLS]
    if foreign:
        problems.append("imports DLLs outside the system set: %s" % ", ".join(foreign))
    if not dlls:
        problems.append("no import table found (parser or build broken)")
    return problems


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    problems = check(argv[1])
    for problem in problems:
        print("FAIL: %s: %s" % (argv[1], problem))
    if problems:
        return 1
    print("OK: %s has only the IDI_MAINICON icon set and system DLL imports" % argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
