// The caption buttons as the Wine prefix of the tests draws them. Windows
// paints minimize, maximize and close as the characters "0", "1" and "r" of
// its Marlett font; a prefix in which Wine finds no Marlett draws those
// letters instead, in every window and every screenshot (see CAPTION_FONT in
// tests/support/wine_env.sh). The buttons are drawn here the way the window
// frame draws them, and their glyphs are told by shape: a cross, a bar at
// the foot, a box, as Windows shows them.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The side of the square button drawn: large enough for a clear glyph.
constexpr int kButtonSide = 48;
// The push button's own edges, left out of the glyph.
constexpr int kEdge = 3;

// The face Windows (here Wine) picks when asked for Marlett, as the frame asks.
std::string FaceChosenForMarlett()
{
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontA(-kButtonSide, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SYMBOL_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_DONTCARE,
                             "Marlett");
    HGDIOBJ old = SelectObject(dc, font);
    char face[LF_FACESIZE] = {};
    GetTextFaceA(dc, sizeof face, face);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    return face;
}

// The glyph's pixels (button text colour) inside a caption button drawn by
// DrawFrameControl, row by row, edges left out.
struct Glyph {
    int side = 0;
    std::vector<bool> ink;  // side * side
    bool At(int x, int y) const { return ink[y * side + x]; }
};

Glyph DrawCaptionButton(UINT kind)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kButtonSide;
    info.bmiHeader.biHeight = -kButtonSide;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    Glyph glyph;
    if (dc == nullptr || bitmap == nullptr) {
        ADD_FAILURE() << "no bitmap to draw in";
        return glyph;
    }
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT button = {0, 0, kButtonSide, kButtonSide};
    EXPECT_TRUE(DrawFrameControl(dc, &button, DFC_CAPTION, kind));
    GdiFlush();
    const COLORREF text = GetSysColor(COLOR_BTNTEXT);
    const DWORD textPixel = (GetRValue(text) << 16) | (GetGValue(text) << 8) | GetBValue(text);
    const DWORD* pixels = static_cast<const DWORD*>(bits);
    glyph.side = kButtonSide - 2 * kEdge;
    for (int y = kEdge; y < kButtonSide - kEdge; ++y)
        for (int x = kEdge; x < kButtonSide - kEdge; ++x)
            glyph.ink.push_back((pixels[y * kButtonSide + x] & 0xFFFFFF) == textPixel);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return glyph;
}

// The glyph as text, for the message of a failed check.
std::string Picture(const Glyph& g)
{
    std::string text = "\n";
    for (int y = 0; y < g.side; ++y) {
        for (int x = 0; x < g.side; ++x) text += g.At(x, y) ? '#' : '.';
        text += '\n';
    }
    return text;
}

struct Box {
    int left, top, right, bottom;  // inclusive
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

Box InkBox(const Glyph& g)
{
    Box box = {g.side, g.side, -1, -1};
    for (int y = 0; y < g.side; ++y)
        for (int x = 0; x < g.side; ++x)
            if (g.At(x, y)) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

int InkCount(const Glyph& g)
{
    int count = 0;
    for (bool b : g.ink) count += b;
    return count;
}

// Share of the ink whose mirror image in the ink's box is ink as well.
double MirrorMatch(const Glyph& g, bool leftRight)
{
    const Box box = InkBox(g);
    int inked = 0, matched = 0;
    for (int y = box.top; y <= box.bottom; ++y)
        for (int x = box.left; x <= box.right; ++x) {
            if (!g.At(x, y)) continue;
            ++inked;
            const int mx = leftRight ? box.left + box.right - x : x;
            const int my = leftRight ? y : box.top + box.bottom - y;
            matched += g.At(mx, my);
        }
    return inked == 0 ? 0.0 : static_cast<double>(matched) / inked;
}

// Share of the points on a line across the box that are ink.
double LineInk(const Glyph& g, const Box& box, bool falling)
{
    int hits = 0;
    const int steps = std::min(box.Width(), box.Height());
    for (int i = 0; i < steps; ++i) {
        const int x = box.left + i * (box.Width() - 1) / std::max(1, steps - 1);
        int y = box.top + i * (box.Height() - 1) / std::max(1, steps - 1);
        if (!falling) y = box.top + box.bottom - y;
        // A one-pixel tolerance around the ideal line.
        bool touched = false;
        for (int dx = -1; dx <= 1 && !touched; ++dx)
            for (int dy = -1; dy <= 1 && !touched; ++dy) {
                const int px = x + dx, py = y + dy;
                touched = px >= 0 && py >= 0 && px < g.side && py < g.side && g.At(px, py);
            }
        hits += touched;
    }
    return static_cast<double>(hits) / steps;
}

TEST(CaptionButtons, MarlettIsTheFontOfTheButtons)
{
    EXPECT_EQ(FaceChosenForMarlett(), "Marlett")
        << "Wine finds no Marlett in this prefix and draws the caption buttons as the letters 0 1 r";
}

TEST(CaptionButtons, CloseIsACross)
{
    const Glyph g = DrawCaptionButton(DFCS_CAPTIONCLOSE);
    ASSERT_GT(InkCount(g), 0);
    SCOPED_TRACE(Picture(g));
    const Box box = InkBox(g);
    // Both diagonals drawn, the same seen from every side (a letter "r" is
    // neither).
    EXPECT_GT(LineInk(g, box, true), 0.9);
    EXPECT_GT(LineInk(g, box, false), 0.9);
    EXPECT_GT(MirrorMatch(g, true), 0.9);
    EXPECT_GT(MirrorMatch(g, false), 0.9);
    EXPECT_NEAR(box.Width(), box.Height(), 2);
}

TEST(CaptionButtons, MinimizeIsABarAtTheFoot)
{
    const Glyph g = DrawCaptionButton(DFCS_CAPTIONMIN);
    ASSERT_GT(InkCount(g), 0);
    SCOPED_TRACE(Picture(g));
    const Box box = InkBox(g);
    // Flat and wide, in the lower half, filled (a "0" is tall and hollow).
    EXPECT_GE(box.Width(), 3 * box.Height());
    EXPECT_GT(box.top, g.side / 2);
    EXPECT_EQ(InkCount(g), box.Width() * box.Height());
}

TEST(CaptionButtons, MaximizeIsABoxWithAThickTop)
{
    const Glyph g = DrawCaptionButton(DFCS_CAPTIONMAX);
    ASSERT_GT(InkCount(g), 0);
    SCOPED_TRACE(Picture(g));
    const Box box = InkBox(g);
    // Its four sides drawn, its middle empty (a "1" has no such outline).
    auto rowFull = [&](int y) {
        for (int x = box.left; x <= box.right; ++x)
            if (!g.At(x, y)) return false;
        return true;
    };
    auto columnFull = [&](int x) {
        for (int y = box.top; y <= box.bottom; ++y)
            if (!g.At(x, y)) return false;
        return true;
    };
    EXPECT_TRUE(rowFull(box.top) && rowFull(box.top + 1));
    EXPECT_TRUE(rowFull(box.bottom));
    EXPECT_TRUE(columnFull(box.left));
    EXPECT_TRUE(columnFull(box.right));
    EXPECT_FALSE(g.At((box.left + box.right) / 2, (box.top + box.bottom) / 2));
    EXPECT_GT(box.Width(), g.side / 3);
}

}  // namespace
