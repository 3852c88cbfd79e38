#!/usr/bin/env python3
"""Draws the program icon and writes app.ico next to this script.

The artwork: two computer screens on a diagonal (top left and bottom right)
with a green arrow from the first to the second and an orange arrow back, so
the picture says "files go both ways between two computers".

Every size is drawn afresh from vector shapes, anti-aliased by supersampling,
instead of scaling one bitmap: a 16 px icon scaled down from 256 px turns to
mush. The smallest sizes get their own simplified layout on whole pixels with
thicker strokes.

The icon holds 16, 24, 32, 48, 64, 72, 80, 96 and 128 px as 32-bit BGRA
bitmaps with an AND mask (what every Windows version reads) and 256 px as a
PNG (what Windows Vista and later expect at that size, and far smaller).

Only the standard library is used, so anyone can redraw the icon with a plain
Python 3:   python3 make_icon.py [--preview DIR]
--preview also writes enlarged PNG views of the images into DIR for checking.
"""

import math
import os
import struct
import sys
import zlib

BITMAP_SIZES = (16, 24, 32, 48, 64, 72, 80, 96, 128)
PNG_SIZE = 256

# Straight (not premultiplied) RGBA colours, channels 0..255.
BEZEL_TOP = (45, 108, 205, 255)
BEZEL_BOTTOM = (22, 66, 150, 255)
GLASS_TOP = (150, 214, 255, 255)
GLASS_BOTTOM = (62, 150, 232, 255)
GLASS_SHINE = (255, 255, 255, 70)
STAND_TOP = (140, 150, 168, 255)
STAND_BOTTOM = (92, 102, 122, 255)
SHADOW = (10, 30, 60, 60)
GREEN_LIGHT = (90, 206, 110, 255)
GREEN_DARK = (30, 150, 64, 255)
ORANGE_LIGHT = (255, 178, 76, 255)
ORANGE_DARK = (232, 116, 24, 255)


# ---------------------------------------------------------------- shapes
# Each shape answers "is the point (x, y) inside?" in pixel coordinates
# (y grows downwards) and knows its bounding box, so the rasteriser only
# samples where the shape can be.

class RoundRect:
    def __init__(self, x0, y0, x1, y1, radius):
        self.x0, self.y0, self.x1, self.y1 = x0, y0, x1, y1
        self.r = min(radius, (x1 - x0) / 2, (y1 - y0) / 2)

    def bbox(self):
        return self.x0, self.y0, self.x1, self.y1

    def contains(self, x, y):
        if x < self.x0 or x > self.x1 or y < self.y0 or y > self.y1:
            return False
        r = self.r
        dx = max(self.x0 + r - x, 0.0, x - (self.x1 - r))
        dy = max(self.y0 + r - y, 0.0, y - (self.y1 - r))
        return dx * dx + dy * dy <= r * r


class Polygon:
    def __init__(self, points):
        self.points = points

    def bbox(self):
        xs = [p[0] for p in self.points]
        ys = [p[1] for p in self.points]
        return min(xs), min(ys), max(xs), max(ys)

    def contains(self, x, y):
        inside = False
        pts = self.points
        j = len(pts) - 1
        for i in range(len(pts)):
            xi, yi = pts[i]
            xj, yj = pts[j]
            if (yi > y) != (yj > y):
                if x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    inside = not inside
            j = i
        return inside


class ArcBand:
    """A quarter of a ring: the bend of an arrow's shaft."""

    def __init__(self, cx, cy, radius, width, quadrant):
        self.cx, self.cy = cx, cy
        self.r_in = radius - width / 2
        self.r_out = radius + width / 2
        # quadrant as signs of (x - cx, y - cy) that the band covers
        self.sx, self.sy = quadrant

    def bbox(self):
        r = self.r_out
        return self.cx - r, self.cy - r, self.cx + r, self.cy + r

    def contains(self, x, y):
        dx, dy = x - self.cx, y - self.cy
        if dx * self.sx < 0 or dy * self.sy < 0:
            return False
        d2 = dx * dx + dy * dy
        return self.r_in * self.r_in <= d2 <= self.r_out * self.r_out


class ShapeIntersection:
    def __init__(self, a, b):
        self.a, self.b = a, b

    def bbox(self):
        a, b = self.a.bbox(), self.b.bbox()
        return max(a[0], b[0]), max(a[1], b[1]), min(a[2], b[2]), min(a[3], b[3])

    def contains(self, x, y):
        return self.a.contains(x, y) and self.b.contains(x, y)


def Rect(x0, y0, x1, y1):
    return Polygon([(x0, y0), (x1, y0), (x1, y1), (x0, y1)])


# ---------------------------------------------------------------- canvas

class Canvas:
    def __init__(self, size):
        self.size = size
        # straight RGBA as floats 0..1
        self.pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(size * size)]

    def fill(self, shapes, top_colour, bottom_colour=None, grid=6):
        """Paints the union of the shapes, shaded from top to bottom.

        Coverage of each pixel is the share of grid x grid sample points
        that fall inside; painting a union at once keeps the seams between
        the parts of one figure free of double-blended edges."""
        if bottom_colour is None:
            bottom_colour = top_colour
        boxes = [s.bbox() for s in shapes]
        bx0 = min(b[0] for b in boxes)
        by0 = min(b[1] for b in boxes)
        bx1 = max(b[2] for b in boxes)
        by1 = max(b[3] for b in boxes)
        span = max(by1 - by0, 1e-9)
        n = self.size
        offsets = [(i + 0.5) / grid for i in range(grid)]
        for py in range(max(0, int(math.floor(by0))), min(n, int(math.ceil(by1)))):
            t = min(max((py + 0.5 - by0) / span, 0.0), 1.0)
            colour = [(a + (b - a) * t) / 255.0 for a, b in zip(top_colour, bottom_colour)]
            for px in range(max(0, int(math.floor(bx0))), min(n, int(math.ceil(bx1)))):
                hits = 0
                for oy in offsets:
                    y = py + oy
                    for ox in offsets:
                        x = px + ox
                        for s in shapes:
                            if s.contains(x, y):
                                hits += 1
                                break
                if hits:
                    self._blend(py * n + px, colour, hits / (grid * grid))

    def _blend(self, index, colour, coverage):
        dst = self.pixels[index]
        a = colour[3] * coverage
        out_a = a + dst[3] * (1.0 - a)
        if out_a <= 0.0:
            return
        for c in range(3):
            dst[c] = (colour[c] * a + dst[c] * dst[3] * (1.0 - a)) / out_a
        dst[3] = out_a

    def rgba_rows(self):
        """Rows top to bottom, each a list of (r, g, b, a) bytes."""
        n = self.size
        rows = []
        for y in range(n):
            row = []
            for x in range(n):
                r, g, b, a = self.pixels[y * n + x]
                a8 = int(round(a * 255))
                if a8 == 0:
                    row.append((0, 0, 0, 0))
                else:
                    row.append((int(round(r * 255)), int(round(g * 255)), int(round(b * 255)), a8))
            rows.append(row)
        return rows


# ---------------------------------------------------------------- artwork

def draw_screen(canvas, x0, y0, x1, y1, bezel, radius, stand, shine, shadow):
    """A monitor: bezel, glass, and optionally a stand and a shine.

    stand is (neck_half_width, neck_height, base_half_width, base_height) or
    None; a neck height of 0 draws the base bar right under the screen, for
    16 px where there is no room for a neck."""
    cx = (x0 + x1) / 2
    stand_shapes = []
    if stand is not None:
        neck_hw, neck_h, base_hw, base_h = stand
        if neck_h > 0:
            stand_shapes.append(Rect(cx - neck_hw, y1 - 1, cx + neck_hw, y1 + neck_h))
        # a one-pixel bar with rounded ends would only fade at its ends
        rounding = base_h / 2 if base_h >= 2 else 0
        stand_shapes.append(RoundRect(cx - base_hw, y1 + neck_h, cx + base_hw,
                                      y1 + neck_h + base_h, rounding))
    if shadow > 0:
        shadow_shapes = [RoundRect(x0 + shadow, y0 + shadow, x1 + shadow, y1 + shadow, radius)]
        canvas.fill(shadow_shapes, SHADOW)
    if stand_shapes:
        canvas.fill(stand_shapes, STAND_TOP, STAND_BOTTOM)
    canvas.fill([RoundRect(x0, y0, x1, y1, radius)], BEZEL_TOP, BEZEL_BOTTOM)
    glass = RoundRect(x0 + bezel, y0 + bezel, x1 - bezel, y1 - bezel, max(radius - bezel, 0) / 2)
    canvas.fill([glass], GLASS_TOP, GLASS_BOTTOM)
    if shine:
        # A light diagonal band across the upper left of the glass.
        gx0, gy0, gx1, gy1 = x0 + bezel, y0 + bezel, x1 - bezel, y1 - bezel
        w, h = gx1 - gx0, gy1 - gy0
        band = Polygon([(gx0, gy0), (gx0 + w * 0.55, gy0), (gx0, gy0 + h * 0.85)])
        canvas.fill([ShapeIntersection(band, glass)], GLASS_SHINE)


def bent_arrow(tail_x, tail_y, corner_x, tip_y, bend, shaft, head_w, head_len):
    """Shapes of an arrow whose shaft runs level from (tail_x, tail_y) to
    the column corner_x, bends through a quarter circle of radius `bend` and
    runs upright to a triangular head with its tip at tip_y.

    Works for both directions: the signs come from the coordinates."""
    sx = 1 if corner_x > tail_x else -1
    sy = 1 if tip_y > tail_y else -1
    hw = shaft / 2
    head_base_y = tip_y - sy * head_len
    cx = corner_x - sx * bend
    cy = tail_y + sy * bend
    x_a, x_b = sorted((tail_x, cx))
    y_a, y_b = sorted((cy, head_base_y))
    # The bend covers the quarter of the ring between the level part
    # (above or below its centre) and the upright part (beside it).
    return [Rect(x_a, tail_y - hw, x_b + 0.01, tail_y + hw),
            ArcBand(cx, cy, bend, shaft, (sx, -sy)),
            Rect(corner_x - hw, y_a - 0.01, corner_x + hw, y_b),
            Polygon([(corner_x - head_w / 2, head_base_y),
                     (corner_x + head_w / 2, head_base_y),
                     (corner_x, tip_y)])]


def pixel_arrow(tail_x, shaft_top, corner_x, shaft, head_w, tip_row):
    """Shapes of a small arrow laid on whole pixels: a level shaft from
    column tail_x over rows shaft_top .. shaft_top + shaft, a square bend
    into the upright shaft at columns corner_x .. corner_x + shaft, and a
    stepped head ending in row tip_row. Each head row is one pixel narrower
    on each side than the one before, which stays crisp where a slanted edge
    would only blur. The arrow turns down when tip_row lies below the shaft,
    else up."""
    rows = (head_w + 1) // 2
    head_left = corner_x - (head_w - shaft) // 2
    step = 1 if tip_row > shaft_top else -1
    x_a, x_b = sorted((tail_x, corner_x + (0 if tail_x > corner_x else shaft)))
    shapes = [Rect(x_a, shaft_top, x_b, shaft_top + shaft)]
    for k in range(rows):
        y = tip_row - step * k
        shapes.append(Rect(head_left + rows - 1 - k, y, head_left + head_w - (rows - 1 - k), y + 1))
    head_base = tip_row - step * (rows - 1)
    if step > 0:
        shapes.append(Rect(corner_x, shaft_top, corner_x + shaft, head_base))
    else:
        shapes.append(Rect(corner_x, head_base + 1, corner_x + shaft, shaft_top + shaft))
    return shapes


# The smallest sizes are laid out by hand on their own pixel grid.
# Screens: (x0, y0, x1, y1, bezel, stand) with stand as in draw_screen.
# Arrows: arguments of pixel_arrow.
SMALL_LAYOUTS = {
    16: {
        "screens": [(0, 0, 8, 6, 1, (0, 0, 2, 1)),
                    (8, 9, 16, 15, 1, (0, 0, 2, 1))],
        "green": (9, 2, 12, 2, 6, 7),
        "orange": (7, 12, 2, 2, 6, 8),
    },
    24: {
        "screens": [(0, 0, 12, 9, 1, (1, 1, 3, 1)),
                    (12, 13, 24, 22, 1, (1, 1, 3, 1))],
        "green": (13, 3, 17, 3, 9, 11),
        "orange": (11, 18, 4, 3, 9, 12),
    },
}


def draw_small(canvas):
    """16 and 24 px: whole-pixel layout, thick shafts, square bends, stepped
    arrow heads, no shine or shadow."""
    layout = SMALL_LAYOUTS[canvas.size]
    for x0, y0, x1, y1, bezel, stand in layout["screens"]:
        draw_screen(canvas, x0, y0, x1, y1, bezel=bezel, radius=0.6,
                    stand=stand, shine=False, shadow=0)
    canvas.fill(pixel_arrow(*layout["green"]), GREEN_LIGHT, GREEN_DARK)
    canvas.fill(pixel_arrow(*layout["orange"]), ORANGE_DARK, ORANGE_LIGHT)


def draw_large(canvas):
    """32 px and up: curved arrows, monitors with neck and base, a shine on
    the glass and a soft offset shadow."""
    n = canvas.size
    u = n / 32.0

    def snap(v):
        return round(v * u) if n <= 128 else v * u

    shadow = 0 if n < 48 else max(1.0, n / 64.0)
    stand = (1.2 * u, 1.2 * u, 3.6 * u, 1.3 * u)
    draw_screen(canvas, snap(0.5), snap(1), snap(18.5), snap(13.5),
                bezel=max(1.0, 1.5 * u), radius=1.5 * u, stand=stand, shine=True, shadow=shadow)
    draw_screen(canvas, snap(13.5), snap(16), snap(31.5), snap(28.5),
                bezel=max(1.0, 1.5 * u), radius=1.5 * u, stand=stand, shine=True, shadow=shadow)
    shaft = 3 * u
    head_w = 8 * u
    head_len = 4.2 * u
    canvas.fill(bent_arrow(19.8 * u, 5.5 * u, 26.5 * u, 15.2 * u, 4.5 * u, shaft, head_w, head_len),
                GREEN_LIGHT, GREEN_DARK)
    canvas.fill(bent_arrow(12.2 * u, 24.5 * u, 4.5 * u, 14.8 * u, 4.5 * u, shaft, head_w, head_len),
                ORANGE_DARK, ORANGE_LIGHT)


def draw_icon(size):
    canvas = Canvas(size)
    if size <= 24:
        draw_small(canvas)
    else:
        draw_large(canvas)
    return canvas.rgba_rows()


# ---------------------------------------------------------------- file formats

def png_bytes(rows):
    """RGBA PNG, one IDAT, no filtering (zlib does well enough here)."""
    height, width = len(rows), len(rows[0])

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    raw = bytearray()
    for row in rows:
        raw.append(0)
        for pixel in row:
            raw.extend(pixel)
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def dib_bytes(rows):
    """BITMAPINFOHEADER (height doubled: colour image plus mask), BGRA rows
    bottom-up, then the 1-bpp AND mask, bottom-up, rows padded to 32 bits.
    The mask marks the mostly transparent pixels for renderers that ignore
    alpha."""
    size = len(rows)
    mask_stride = ((size + 31) // 32) * 4
    xor = bytearray()
    mask = bytearray()
    for row in reversed(rows):
        mask_row = bytearray(mask_stride)
        for x, (r, g, b, a) in enumerate(row):
            xor.extend((b, g, r, a))
            if a < 128:
                mask_row[x // 8] |= 0x80 >> (x % 8)
        mask.extend(mask_row)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0,
                         len(xor) + len(mask), 0, 0, 0, 0)
    return header + bytes(xor) + bytes(mask)


def ico_bytes(images):
    """images: list of (size, data). Sizes of 256 are written as 0."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries = b""
    for size, data in images:
        dim = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return header + entries + b"".join(data for _, data in images)


# ---------------------------------------------------------------- preview

def preview_rows(rows, scale, background):
    """Enlarged copy on a checkerboard (background=None) or a flat colour."""
    out = []
    for y, row in enumerate(rows):
        line = []
        for x, (r, g, b, a) in enumerate(row):
            if background is None:
                light = ((x * scale // 8) + (y * scale // 8)) % 2 == 0
                bg = (235, 235, 235) if light else (200, 200, 200)
            else:
                bg = background
            k = a / 255.0
            pixel = tuple(int(round(c * k + d * (1 - k))) for c, d in zip((r, g, b), bg)) + (255,)
            line.extend([pixel] * scale)
        out.extend([line] * scale)
    return out


def write_previews(folder, drawn):
    os.makedirs(folder, exist_ok=True)
    for size, rows in drawn.items():
        scale = max(1, 256 // size)
        with open(os.path.join(folder, "icon_%d.png" % size), "wb") as f:
            f.write(png_bytes(preview_rows(rows, scale, None)))
    # All sizes at their real size on a light and on a dark strip.
    width = sum(drawn) + 10 * (len(drawn) + 1)
    for name, bg in (("light", (255, 255, 255)), ("dark", (40, 44, 52))):
        sheet = [[bg + (255,)] * width for _ in range(276)]
        x = 10
        for size, rows in drawn.items():
            flat = preview_rows(rows, 1, bg)
            for y in range(size):
                sheet[10 + y][x:x + size] = flat[y]
            x += size + 10
        with open(os.path.join(folder, "icon_sheet_%s.png" % name), "wb") as f:
            f.write(png_bytes(sheet))


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    drawn = {size: draw_icon(size) for size in BITMAP_SIZES + (PNG_SIZE,)}
    images = [(size, dib_bytes(drawn[size])) for size in BITMAP_SIZES]
    images.append((PNG_SIZE, png_bytes(drawn[PNG_SIZE])))
    target = os.path.join(here, "app.ico")
    with open(target, "wb") as f:
        f.write(ico_bytes(images))
    print("wrote %s" % target)
    if len(argv) == 3 and argv[1] == "--preview":
        write_previews(argv[2], drawn)
        print("previews in %s" % argv[2])
    elif len(argv) != 1:
        print("usage: make_icon.py [--preview DIR]", file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
