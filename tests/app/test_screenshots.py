"""The pictures for the documents, taken as scripts/take_screenshots.py takes
them (the program on a host of a test network, a peer listed), and what
they show of the window frame: the caption buttons drawn as Windows draws
them, not as the letters "0" and "r" of a prefix without Marlett (the
caption_buttons_win_test checks the run's own prefix; this one a test
host's, copied from the network's template)."""
import importlib.util
import os
import shutil
import subprocess
import tempfile
import unittest

import ftharness as h

SCRIPT = os.path.join(h.SOURCE_DIR, "scripts", "take_screenshots.py")

# Darker than this (sum of red, green and blue) is the ink of a glyph.
INK_BELOW = 400


def load_script():
    spec = importlib.util.spec_from_file_location("take_screenshots", SCRIPT)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def read_picture(path):
    """(width, height, rows of (r, g, b)) of a picture file."""
    data = subprocess.run(["convert", path, "ppm:-"], stdout=subprocess.PIPE, check=True, timeout=60).stdout
    magic, width, height, _, pixels = data.split(maxsplit=4)
    assert magic == b"P6"
    width, height = int(width), int(height)
    return width, height, [[tuple(pixels[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)]
                           for y in range(height)]


def caption_buttons(info):
    """The close and minimize buttons' rectangles (left, top, right, bottom,
    right and bottom excluded) in a picture of the window, as Wine lays out
    a caption with a system menu and a minimize box: square buttons one
    pixel lower than the caption, at its right end inside the frame."""
    width, height = info["rect"][2:]
    client_width, client_height = info["client"][2:]
    frame = (width - client_width) // 2
    size = height - client_height - 2 * frame - 1
    close_right = width - frame
    minimize_right = close_right - size - (size - 2)
    return {name: (right - size, frame + 2, right - 2, frame + size - 2)
            for name, right in (("close", close_right), ("minimize", minimize_right))}


def ink(picture, box):
    """The dark pixels inside a button, its own edges (2 pixels) left out."""
    _, _, rows = picture
    left, top, right, bottom = box
    return {(x, y) for y in range(top + 2, bottom - 2) for x in range(left + 2, right - 2)
            if sum(rows[y][x]) < INK_BELOW}


def mirror_match(points, left_right):
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    mirrored = [((min(xs) + max(xs) - x, y) if left_right else (x, min(ys) + max(ys) - y)) for x, y in points]
    return sum(p in points for p in mirrored) / len(points)


def as_text(points, box):
    left, top, right, bottom = box
    return "\n" + "\n".join("".join("#" if (x, y) in points else "." for x in range(left, right))
                            for y in range(top, bottom))


class ScreenshotTest(unittest.TestCase):
    def setUp(self):
        self.out = tempfile.mkdtemp(prefix="ft-shots-test-")
        self.addCleanup(shutil.rmtree, self.out, ignore_errors=True)

    def test_readme_picture_shows_caption_buttons_as_windows_does(self):
        script = load_script()
        path = os.path.join(self.out, "screenshot.png")
        info = script.take_scene(script.SCENES["screenshot"], path, self.out)
        picture = read_picture(path)
        self.assertEqual(list(picture[:2]), info["rect"][2:], "the picture is the main window, frame and all")

        buttons = caption_buttons(info)
        close = ink(picture, buttons["close"])
        self.assertTrue(close, "no glyph on the close button")
        drawn = as_text(close, buttons["close"])
        # A cross: the same seen from left and right, from top and bottom
        # (a letter "r" is neither).
        self.assertGreaterEqual(mirror_match(close, True), 0.9, drawn)
        self.assertGreaterEqual(mirror_match(close, False), 0.9, drawn)

        minimize = ink(picture, buttons["minimize"])
        self.assertTrue(minimize, "no glyph on the minimize button")
        drawn = as_text(minimize, buttons["minimize"])
        # A flat bar in the lower half (a "0" is tall).
        xs, ys = [p[0] for p in minimize], [p[1] for p in minimize]
        self.assertGreaterEqual(max(xs) - min(xs) + 1, 3 * (max(ys) - min(ys) + 1), drawn)
        self.assertGreater(min(ys), (buttons["minimize"][1] + buttons["minimize"][3]) / 2, drawn)


if __name__ == "__main__":
    unittest.main()
