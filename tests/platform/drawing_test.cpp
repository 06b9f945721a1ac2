// SPDX-License-Identifier: MIT
// The platform's drawing: device contexts and their clipping, fonts found through fontconfig, measuring, the
// two text calls with their flags and background modes, FillRect, DrawEdge, TransparentImage, GetObjectW, the
// glyph cache and the record of drawn texts. Pixels are read back from the window's own surface.
#include <gtest/gtest.h>

#include <win/testing.h>

#include "alloc_counter.h"
#include "paint_window.h"

#include "kernel/module.h"
#include "resource.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

// ---- Counting allocations: the glyph cache promises that text drawn before allocates nothing ----

// Allocations are counted by alloc_counter.h, on the drawing thread.

namespace {

// Pixels are compared with these values exactly, so a blended edge pixel counts as neither text
// nor background.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 160, 0);

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Gives a failed comparison of rectangles readable numbers, as RECT has no printer of its own.
std::string Describe(const RECT& r) {
    return "{" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + "}";
}

// Each test starts with a white client area of 240 by 200 pixels, a context on it in `dc` and an
// empty text record. Tests draw through `dc` and read the result back through it.
class Drawing : public ::testing::Test {
protected:
    void SetUp() override {
        platform_test::UseManualClock(1000);
        paint_test::RegisterQuietClass(u"DrawingTest");
        // A popup without caption or border, so its client area is the whole 240 by 200 and client
        // point (0, 0) is screen point (0, 26).
        window = Make(WS_POPUP | WS_VISIBLE, 0, 26, 240, 200);
        ASSERT_NE(window, nullptr);
        dc = GetDC(window);
        ASSERT_NE(dc, nullptr);
        Fill(RECT{0, 0, 240, 200}, kWhite);
        // Cleared last, so that the record a test reads holds only the texts it drew itself.
        platform_test::ClearTextRecord();
    }
    void TearDown() override {
        for (HFONT f : fonts) DeleteObject(f);
        ReleaseDC(window, dc);
        platform_test::ResetPlatform();
    }

    static HWND Make(DWORD style, int x, int y, int w, int h) {
        return CreateWindowExW(0, u"DrawingTest", u"Drawing", style, x, y, w, h, nullptr, nullptr, nullptr,
                               nullptr);
    }

    // The brush lives only for this call. The fill obeys the clipping in force on `dc`, which the
    // clipping tests rely on.
    void Fill(RECT r, COLORREF c) {
        HBRUSH b = CreateSolidBrush(c);
        FillRect(dc, &r, b);
        DeleteObject(b);
    }

    // Makes a font and keeps its handle in `fonts`, so TearDown deletes it and a test need not. It
    // does not select the font: the caller passes the result to SelectObject.
    HFONT Font(LONG height, LONG weight = FW_NORMAL, BYTE pitch = VARIABLE_PITCH, const char16_t* face = u"",
               BYTE quality = ANTIALIASED_QUALITY) {
        LOGFONTW lf = {};
        lf.lfHeight = height;
        lf.lfWeight = weight;
        lf.lfPitchAndFamily = pitch;
        lf.lfQuality = quality;
        // At most LF_FACESIZE - 1 units are copied, and the structure was zeroed, so the name
        // stays terminated even when it is cut short.
        for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
        HFONT f = CreateFontIndirectW(&lf);
        fonts.push_back(f);
        return f;
    }

    // Measures with whatever font is selected in `dc` at that moment, so select the font first.
    // The same goes for Metrics.
    SIZE Extent(const char16_t* text) {
        SIZE s = {};
        GetTextExtentPoint32W(dc, text, int(std::char_traits<char16_t>::length(text)), &s);
        return s;
    }

    TEXTMETRICW Metrics() {
        TEXTMETRICW m = {};
        GetTextMetricsW(dc, &m);
        return m;
    }

    // The box of the pixels in `area` that are not `background`, and how many there are.
    struct Ink {
        RECT box{0, 0, 0, 0};
        int pixels = 0;
        int partial = 0;  // neither the background nor `solid`
    };
    Ink InkIn(RECT area, COLORREF background, COLORREF solid = kBlack) {
        Ink ink;
        // The box starts inside out, with left at the area's right edge and so on, so the first
        // inked pixel sets all four sides. One pixel at (5, 7) gives {5, 7, 6, 8}: right and
        // bottom lie one past the ink.
        ink.box = RECT{area.right, area.bottom, area.left, area.top};
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) {
                COLORREF p = GetPixel(dc, x, y);
                if (p == background) continue;
                ++ink.pixels;
                if (p != solid) ++ink.partial;
                ink.box.left = std::min(ink.box.left, LONG(x));
                ink.box.top = std::min(ink.box.top, LONG(y));
                ink.box.right = std::max(ink.box.right, LONG(x + 1));
                ink.box.bottom = std::max(ink.box.bottom, LONG(y + 1));
            }
        // With no ink the box would still be inside out; callers get an empty one at the origin
        // instead.
        if (!ink.pixels) ink.box = RECT{0, 0, 0, 0};
        return ink;
    }
    // Counts exact matches only; an anti-aliased blend of the colour with another is left out.
    int CountColour(RECT area, COLORREF c) {
        int n = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) n += GetPixel(dc, x, y) == c ? 1 : 0;
        return n;
    }

    HWND window = nullptr;
    HDC dc = nullptr;
    // The fonts made by Font, owned here until TearDown.
    std::vector<HFONT> fonts;
};

// ---- Device contexts ----

TEST_F(Drawing, ContextsStartWithTheDefaultsAndSelectObjectHandsBackWhatItReplaces) {
    InvalidateRect(window, nullptr, FALSE);
    PAINTSTRUCT ps = {};
    HDC painting = BeginPaint(window, &ps);
    HDC fresh = GetDC(window);
    // Both contexts are open at once, and the painting one is changed before the fresh one is
    // looked at. The fresh one still showing the defaults proves that the two do not share their
    // state.
    for (HDC d : {painting, fresh}) {
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(GetTextColor(d), kBlack);
        EXPECT_EQ(GetBkColor(d), kWhite);
        EXPECT_EQ(GetBkMode(d), OPAQUE);
        HFONT mine = Font(-20);
        HGDIOBJ before = SelectObject(d, mine);
        EXPECT_EQ(before, GetStockObject(SYSTEM_FONT)) << "the default font";
        // Putting the old font back hands out the one just selected, which shows that the first
        // call had really taken effect.
        EXPECT_EQ(SelectObject(d, before), mine);
        HBRUSH brush = CreateSolidBrush(kBlue);
        HGDIOBJ oldBrush = SelectObject(d, brush);
        EXPECT_NE(oldBrush, nullptr);
        // The old brush goes back in before the new one is deleted, so no context is left holding
        // a deleted brush.
        EXPECT_EQ(SelectObject(d, oldBrush), brush);
        DeleteObject(brush);
        // The setters return the value they replace: the defaults here, and the new values in the
        // getters below.
        EXPECT_EQ(SetTextColor(d, kBlue), kBlack);
        EXPECT_EQ(SetBkColor(d, kGreen), kWhite);
        EXPECT_EQ(SetBkMode(d, TRANSPARENT), OPAQUE);
        EXPECT_EQ(GetTextColor(d), kBlue);
        EXPECT_EQ(GetBkColor(d), kGreen);
        EXPECT_EQ(GetBkMode(d), TRANSPARENT);
    }
    ReleaseDC(window, fresh);
    EndPaint(window, &ps);
    // A context taken again starts afresh.
    HDC again = GetDC(window);
    EXPECT_EQ(GetTextColor(again), kBlack);
    EXPECT_EQ(GetBkMode(again), OPAQUE);
    ReleaseDC(window, again);
    EXPECT_EQ(GetTextColor(fresh), CLR_INVALID) << "a released context no longer works";
}

TEST_F(Drawing, GetDcClipsToTheClientAreaAndBeginPaintToTheUpdateArea) {
    // A captioned window: its frame lies outside the client area.
    HWND framed = Make(WS_CAPTION | WS_VISIBLE, 20, 60, 120, 100);
    ASSERT_NE(framed, nullptr);
    RECT frame = {}, client = {};
    GetWindowRect(framed, &frame);
    GetClientRect(framed, &client);
    POINT origin = {0, 0};
    ClientToScreen(framed, &origin);
    ASSERT_GT(origin.y, frame.top) << "the window has a caption";
    // A pixel within the caption, read before the fill so that the same spot can be compared
    // afterwards.
    COLORREF captionBefore = platform_test::ScreenPixelColorref(frame.left + 10, frame.top + 2);

    HDC d = GetDC(framed);
    HBRUSH blue = CreateSolidBrush(kBlue);
    // Reaches past the client area on all four sides, so whatever stops the fill is the context's
    // clipping and not the rectangle.
    RECT huge = {-500, -500, 500, 500};
    FillRect(d, &huge, blue);
    ReleaseDC(framed, d);
    EXPECT_EQ(platform_test::ScreenPixelColorref(origin.x, origin.y), kBlue);
    EXPECT_EQ(platform_test::ScreenPixelColorref(origin.x + client.right - 1, origin.y + client.bottom - 1), kBlue);
    EXPECT_EQ(platform_test::ScreenPixelColorref(frame.left + 10, frame.top + 2), captionBefore)
        << "the caption is outside the client area";
    EXPECT_NE(platform_test::ScreenPixelColorref(origin.x + client.right + 1, origin.y + 5), kBlue);

    // Only the invalid part is painted by a BeginPaint context. The new window is wholly invalid until then.
    ValidateRect(framed, nullptr);
    // 20 pixels wide and 5 high, so 100 pixels should turn green below, although the fill asks for
    // the huge rectangle again.
    RECT part = {10, 20, 30, 25};
    InvalidateRect(framed, &part, FALSE);
    PAINTSTRUCT ps = {};
    d = BeginPaint(framed, &ps);
    EXPECT_TRUE(SameRect(ps.rcPaint, part)) << Describe(ps.rcPaint);
    HBRUSH green = CreateSolidBrush(kGreen);
    FillRect(d, &huge, green);
    EndPaint(framed, &ps);
    d = GetDC(framed);
    int green_ = 0, blue_ = 0;
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x) {
            COLORREF p = GetPixel(d, x, y);
            green_ += p == kGreen;
            blue_ += p == kBlue;
        }
    ReleaseDC(framed, d);
    EXPECT_EQ(green_, 20 * 5);
    // The rest keeps the blue of the first fill: InvalidateRect was told not to erase, and the
    // painting context clips to the invalid part.
    EXPECT_EQ(blue_, client.right * client.bottom - 20 * 5);
    DeleteObject(blue);
    DeleteObject(green);
}

TEST_F(Drawing, TheScreensContextMeasuresLikeAWindowsAndDrawsNowhere) {
    HFONT font = Font(-11);
    SelectObject(dc, font);
    SIZE inWindow = Extent(u"ABCxyz");
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
    // A context has its own selected font, so the one used in the window must be selected here too
    // before the two measures can agree.
    SelectObject(screen, font);
    SIZE onScreen = {};
    EXPECT_TRUE(GetTextExtentPoint32W(screen, u"ABCxyz", 6, &onScreen));
    EXPECT_EQ(onScreen.cx, inWindow.cx);
    EXPECT_EQ(onScreen.cy, inWindow.cy);
    TEXTMETRICW m = {};
    EXPECT_TRUE(GetTextMetricsW(screen, &m));
    EXPECT_EQ(m.tmHeight, inWindow.cy);
    RECT all = {-1000, -1000, 1000, 1000};
    HBRUSH blue = CreateSolidBrush(kBlue);
    FillRect(screen, &all, blue);
    DeleteObject(blue);
    // The blue fill covered far more than the screen, yet the window has none of it: the context
    // of no window serves for measuring.
    EXPECT_EQ(CountColour(RECT{0, 0, 240, 200}, kBlue), 0);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
}

TEST_F(Drawing, GetDeviceCapsGivesTheScreensDpi) {
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
    // These two give the size of the screen and not of the window, which is only 200 pixels high.
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 240);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 320);
}

// ---- Filling, edges and pictures ----

TEST_F(Drawing, FillRectLeavesTheRightAndBottomEdgesOut) {
    // Columns 10 to 19 and rows 10 to 14 are filled, 50 pixels; column 20 and row 15 stay white.
    Fill(RECT{10, 10, 20, 15}, kBlue);
    EXPECT_EQ(CountColour(RECT{0, 0, 40, 40}, kBlue), 10 * 5);
    EXPECT_EQ(GetPixel(dc, 10, 10), kBlue);
    EXPECT_EQ(GetPixel(dc, 19, 14), kBlue);
    EXPECT_EQ(GetPixel(dc, 20, 14), kWhite);
    EXPECT_EQ(GetPixel(dc, 19, 15), kWhite);
    // A system colour brush (index + 1) and the hollow brush.
    RECT r = {0, 30, 5, 35};
    // The one is added because colour index 0 would otherwise be the same as a null brush handle.
    EXPECT_TRUE(FillRect(dc, &r, (HBRUSH)(COLOR_BTNSHADOW + 1)));
    EXPECT_EQ(GetPixel(dc, 2, 32), GetSysColor(COLOR_BTNSHADOW));
    RECT hollow = {0, 40, 5, 45};
    FillRect(dc, &hollow, (HBRUSH)GetStockObject(NULL_BRUSH));
    EXPECT_EQ(GetPixel(dc, 2, 42), kWhite);
    // An empty or inverted rectangle paints nothing.
    Fill(RECT{50, 50, 50, 60}, kBlue);
    // Inverted across only: left is 70 and right is 60, while top and bottom are in order.
    Fill(RECT{70, 60, 60, 70}, kBlue);
    EXPECT_EQ(CountColour(RECT{40, 40, 80, 80}, kBlue), 0);
}

TEST_F(Drawing, IntersectClipRectNarrowsWhatIsDrawnUntilRestoreDCBringsTheStateBack) {
    HFONT big = Font(-20);
    SelectObject(dc, big);
    SetTextColor(dc, kBlue);
    int level = SaveDC(dc);
    EXPECT_EQ(level, 1);
    // Columns and rows 10 to 29 remain, so the 60 by 60 fill below changes only 400 pixels. The
    // colour and font are changed as well, to be brought back by the restore.
    EXPECT_EQ(IntersectClipRect(dc, 10, 10, 30, 30), SIMPLEREGION);
    SetTextColor(dc, kGreen);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    Fill(RECT{0, 0, 60, 60}, kBlack);
    EXPECT_EQ(CountColour(RECT{0, 0, 60, 60}, kBlack), 20 * 20);
    // Each narrowing is within the last; a nested level comes back to the one before it.
    EXPECT_EQ(SaveDC(dc), 2);
    // This rectangle does not meet the 10 to 30 square already in force, so nothing is left to
    // draw on and the call says NULLREGION.
    EXPECT_EQ(IntersectClipRect(dc, 40, 40, 50, 50), NULLREGION);
    // A negative number counts back from the newest save: -1 undoes the second level only, and the
    // first narrowing to 20 by 20 is in force again.
    EXPECT_TRUE(RestoreDC(dc, -1));
    Fill(RECT{0, 0, 60, 60}, kMagenta);
    EXPECT_EQ(CountColour(RECT{0, 0, 60, 60}, kMagenta), 20 * 20);
    // A positive number names the level itself. This removes the clipping, but pixels already
    // drawn stay, so (10, 15) is still magenta while its neighbour at 9 is white.
    EXPECT_TRUE(RestoreDC(dc, level));
    EXPECT_EQ(GetPixel(dc, 9, 15), kWhite);
    EXPECT_EQ(GetPixel(dc, 10, 15), kMagenta);
    EXPECT_EQ(GetPixel(dc, 30, 15), kWhite);
    EXPECT_EQ(GetTextColor(dc), kBlue);
    // SelectObject returns what was selected, so getting `big` back shows that the restore also
    // undid the change to the system font.
    EXPECT_EQ(SelectObject(dc, big), big);
    Fill(RECT{0, 0, 60, 60}, kGreen);
    EXPECT_EQ(CountColour(RECT{0, 0, 60, 60}, kGreen), 60 * 60);
    // Nothing saved is left to restore; the stack holds a few levels and says when it is full.
    EXPECT_FALSE(RestoreDC(dc, -1));
    EXPECT_FALSE(RestoreDC(dc, 1));
    int levels = 0;
    while (SaveDC(dc)) ++levels;
    EXPECT_GE(levels, 2);
    // Going back to level 1 drops the levels above it as well, so the next save is numbered 1
    // again.
    EXPECT_TRUE(RestoreDC(dc, 1));
    EXPECT_EQ(SaveDC(dc), 1);
}

// A fill drawn again as before is not read again while nothing touched it since; whatever drew over any of it
// in between, the second fill paints that part back.
struct RefillCase {
    const char* name;
    // A plain function pointer takes only lambdas that capture nothing, so a case works with the
    // context and window it is handed.
    void (*drawOver)(HDC dc, HWND window);
};

class Refill : public Drawing, public ::testing::WithParamInterface<RefillCase> {};

TEST_P(Refill, PaintsBackWhatWasDrawnOverSinceTheSameFill) {
    const RECT box{20, 20, 60, 50};
    Fill(box, kBlue);
    Fill(box, kBlue);  // held: nothing to do
    GetParam().drawOver(dc, window);
    // Taken anew because a case may have changed the context's colours or had the window's surface
    // remade. The handle goes back into `dc`, so TearDown releases the one in use.
    ReleaseDC(window, dc);
    dc = GetDC(window);
    // The box holds 1200 pixels. A case that missed it would let the last check pass without
    // testing a repaint; even the single pixel of the SetPixel case brings the count down to 1199.
    EXPECT_LT(CountColour(box, kBlue), 40 * 30) << "the case drew nothing over the fill";
    Fill(box, kBlue);
    EXPECT_EQ(CountColour(box, kBlue), 40 * 30);
}

INSTANTIATE_TEST_SUITE_P(
    Drawings, Refill,
    ::testing::Values(
        RefillCase{"OverlappingFill",
                   [](HDC dc, HWND) {
                       // Overlaps the box only in its lower right corner, columns 50 to 59 and
                       // rows 40 to 49, so the second fill has 100 pixels to bring back.
                       RECT r{50, 40, 90, 80};
                       HBRUSH b = CreateSolidBrush(RGB(0, 160, 0));
                       FillRect(dc, &r, b);
                       DeleteObject(b);
                   }},
        RefillCase{"SetPixel", [](HDC dc, HWND) { SetPixel(dc, 59, 49, RGB(255, 0, 255)); }},
        RefillCase{"OpaqueText",
                   [](HDC dc, HWND) {
                       // The opaque background wipes rows 30 to 44 across the box's whole width,
                       // whatever the glyphs cover.
                       RECT r{0, 30, 100, 45};
                       SetBkColor(dc, RGB(255, 255, 255));
                       ExtTextOutW(dc, 0, 30, ETO_OPAQUE, &r, u"Wipe", 4, nullptr);
                   }},
        RefillCase{"Edge",
                   [](HDC dc, HWND) {
                       // Of this frame only the bottom and right sides, at 38 and 39, cross the
                       // box; its top and left lie outside.
                       RECT r{10, 10, 40, 40};
                       DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
                   }},
        RefillCase{"TurnedContext",
                   [](HDC dc, HWND) {
                       RECT area{0, 0, 80, 80};
                       // The drawing goes through a second context obtained from the first, so the
                       // fill made through `dc` has to notice changes that did not come through
                       // `dc`.
                       HDC turned = GetTurnedDC(dc, &area, 2);
                       ASSERT_NE(turned, nullptr);
                       RECT r{0, 0, 40, 40};
                       FillRect(turned, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
                       ReleaseTurnedDC(turned);
                   }},
        RefillCase{"ResizedWindow",
                   [](HDC, HWND window) {
                       // Its surface is made anew (perhaps where the old one was), with none of the fill.
                       SetWindowPos(window, nullptr, 0, 26, 200, 180, SWP_NOZORDER | SWP_NOMOVE);
                       // Back to the size of the start, so the window looks as before and only its
                       // surface has changed. SWP_NOMOVE makes both calls ignore the position
                       // given.
                       SetWindowPos(window, nullptr, 0, 26, 240, 200, SWP_NOZORDER | SWP_NOMOVE);
                   }}),
    [](const ::testing::TestParamInfo<RefillCase>& info) { return std::string(info.param.name); });

// The colours of the two rings of the bevel, each one pixel wide: the outer ring runs along the
// rectangle's edge, the inner one just within it.
struct EdgeCase {
    UINT edge;
    COLORREF outerTopLeft, innerTopLeft, innerBottomRight, outerBottomRight;
};

class Edges : public Drawing, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(Edges, ATwoPixelBevelInsideTheRectangleInTheThreeDColours) {
    const EdgeCase& c = GetParam();
    Fill(RECT{0, 0, 100, 100}, kGreen);
    // Right and bottom are exclusive, so the outer ring lies at columns 10 and 59 and rows 20 and
    // 49, and the inner one a pixel further in.
    RECT r = {10, 20, 60, 50};
    EXPECT_TRUE(DrawEdge(dc, &r, c.edge, BF_RECT));
    struct Probe {
        int x, y;
        COLORREF want;
        const char* what;
    };
    // The top-right and bottom-left corners are shared by two sides. The table gives both to the
    // bottom and right colour, so those sides own the corners where they meet the top and left.
    const Probe probes[] = {
        {30, 20, c.outerTopLeft, "top, outer"},         {30, 21, c.innerTopLeft, "top, inner"},
        {10, 35, c.outerTopLeft, "left, outer"},        {11, 35, c.innerTopLeft, "left, inner"},
        {30, 49, c.outerBottomRight, "bottom, outer"},  {30, 48, c.innerBottomRight, "bottom, inner"},
        {59, 35, c.outerBottomRight, "right, outer"},   {58, 35, c.innerBottomRight, "right, inner"},
        {10, 20, c.outerTopLeft, "top-left corner"},    {59, 49, c.outerBottomRight, "bottom-right corner"},
        {59, 20, c.outerBottomRight, "top-right corner"}, {10, 49, c.outerBottomRight, "bottom-left corner"},
        {30, 22, kGreen, "inside, below the top"},      {57, 35, kGreen, "inside, by the right"},
        {30, 19, kGreen, "outside, above"},             {60, 35, kGreen, "outside, right"},
        {30, 50, kGreen, "outside, below"},             {9, 35, kGreen, "outside, left"},
    };
    for (const Probe& p : probes) EXPECT_EQ(GetPixel(dc, p.x, p.y), p.want) << p.what;
    // The inside is untouched all over.
    EXPECT_EQ(CountColour(RECT{12, 22, 58, 48}, kGreen), 46 * 26);
    // Raised: lighter at the top and left than at the bottom and right; sunken the other way round.
    auto light = [](COLORREF x) { return GetRValue(x) + GetGValue(x) + GetBValue(x); };
    bool raised = c.edge == EDGE_RAISED;
    EXPECT_EQ(light(c.innerTopLeft) > light(c.innerBottomRight), raised);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Edges,
    ::testing::Values(EdgeCase{EDGE_RAISED, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_BTNHIGHLIGHT),
                               GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_3DDKSHADOW)},
                      EdgeCase{EDGE_SUNKEN, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_3DDKSHADOW),
                               GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_BTNHIGHLIGHT)}));

// What the resource should report about itself through GetObjectW, and the key colour that its
// background is painted in.
struct PictureCase {
    int id;
    int width, height, bits;
    COLORREF key;
};

class Pictures : public Drawing, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(Pictures, TransparentImageLeavesOutTheKeyColourOnly) {
    const PictureCase& c = GetParam();
    HBITMAP bitmap = LoadBitmapW(plat::ModuleMain(), MAKEINTRESOURCEW(c.id));
    ASSERT_NE(bitmap, nullptr);
    BITMAP info = {};
    // With no buffer the call answers how many bytes it needs; with one that is a byte too small
    // it returns 0.
    EXPECT_EQ(GetObjectW(bitmap, sizeof info, nullptr), int(sizeof info));
    EXPECT_EQ(GetObjectW(bitmap, sizeof info - 1, &info), 0) << "too small a buffer";
    ASSERT_EQ(GetObjectW(bitmap, sizeof info, &info), int(sizeof info));
    EXPECT_EQ(info.bmWidth, c.width);
    EXPECT_EQ(info.bmHeight, c.height);
    EXPECT_EQ(info.bmBitsPixel, c.bits);

    // The whole picture, with a key it does not contain, beside the picture drawn with its key over magenta.
    Fill(RECT{0, 0, 240, 200}, kMagenta);
    const int w = info.bmWidth, h = info.bmHeight;
    // The ten pixels between the copies stay magenta, so a copy drawn too wide would show there.
    // For a knight 61 wide the keyed copy runs from 71 to 131.
    const int keyedX = w + 10;
    // RGB(1, 2, 3) serves as a key that is not in the picture, so this copy shows the key colour
    // itself and tells where the keyed copy should let magenta through.
    EXPECT_TRUE(TransparentImage(dc, 0, 0, w, h, bitmap, 0, 0, w, h, RGB(1, 2, 3)));
    EXPECT_TRUE(TransparentImage(dc, keyedX, 0, w, h, bitmap, 0, 0, w, h, c.key));
    int keyPixels = 0, wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            COLORREF p = GetPixel(dc, x, y);
            keyPixels += p == c.key;
            // Where the left copy has the key colour the right one must show the magenta beneath;
            // elsewhere both must agree.
            if (GetPixel(dc, keyedX + x, y) != (p == c.key ? kMagenta : p)) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
    // Without this, a key that occurs nowhere in the picture would pass the comparison above
    // without leaving anything out.
    EXPECT_GT(keyPixels, 0) << "the picture's background is its key colour";
    EXPECT_EQ(GetPixel(dc, w, 0), kMagenta) << "drawn at its own size";
    EXPECT_EQ(GetPixel(dc, 0, h), kMagenta);

    // Drawn again over a fill that wiped part of it, and again over a picture that took its place: each time the
    // picture is whole again (what it drew before is not taken to be still there).
    Fill(RECT{0, 0, w / 2, h / 2}, kMagenta);
    EXPECT_TRUE(TransparentImage(dc, 0, 0, w, h, bitmap, 0, 0, w, h, RGB(1, 2, 3)));
    // The keyed copy, which nothing has drawn over, tells what belongs at (0, 0): magenta there
    // means the key colour here, and anything else is the picture's own pixel.
    EXPECT_EQ(GetPixel(dc, 0, 0), GetPixel(dc, keyedX, 0) == kMagenta ? c.key : GetPixel(dc, keyedX, 0));
    // The picture that comes between must be a different one, so the light knight gets the dark
    // one and the others get the light knight.
    HBITMAP other = LoadBitmapW(plat::ModuleMain(), MAKEINTRESOURCEW(c.id == IDB_KNIGHT_LIGHT ? IDB_KNIGHT_DARK
                                                                                                : IDB_KNIGHT_LIGHT));
    ASSERT_NE(other, nullptr);
    // Uses the size of the first picture, so the area under test is covered exactly; for the heart
    // that is a 14 by 14 piece of the knight.
    EXPECT_TRUE(TransparentImage(dc, 0, 0, w, h, other, 0, 0, w, h, RGB(1, 2, 3)));
    EXPECT_TRUE(TransparentImage(dc, 0, 0, w, h, bitmap, 0, 0, w, h, RGB(1, 2, 3)));
    wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            COLORREF keyed = GetPixel(dc, keyedX + x, y);
            // Places where the keyed copy shows magenta are passed over; the rest must match it
            // again.
            if (keyed != kMagenta && GetPixel(dc, x, y) != keyed) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
    DeleteObject(other);

    // Partly outside the client area: the part inside is drawn, nothing else breaks.
    EXPECT_TRUE(TransparentImage(dc, 240 - w / 2, 200 - h / 2, w, h, bitmap, 0, 0, w, h, RGB(1, 2, 3)));
    EXPECT_EQ(GetPixel(dc, 239, 199), GetPixel(dc, w / 2 - 1 + (w % 2), h / 2 - 1 + (h % 2)));
    DeleteObject(bitmap);
}

INSTANTIATE_TEST_SUITE_P(Resources, Pictures,
                         ::testing::Values(PictureCase{IDB_KNIGHT_LIGHT, 61, 112, 4, RGB(255, 0, 0)},
                                           PictureCase{IDB_KNIGHT_DARK, 61, 112, 4, RGB(255, 0, 0)},
                                           PictureCase{IDB_HEART, 14, 14, 8, RGB(255, 255, 255)}));

// ---- Fonts ----

TEST_F(Drawing, ANegativeHeightIsTheCharacterHeightAndAPositiveOneTheCell) {
    // The two fonts differ only in the sign of the height. The character height leaves out the
    // internal leading, while the cell height takes it in.
    SelectObject(dc, Font(-40));
    TEXTMETRICW character = Metrics();
    SIZE characterH = Extent(u"H");
    SelectObject(dc, Font(40));
    TEXTMETRICW cell = Metrics();

    // The cell less its internal leading is the height asked for by a negative lfHeight, so the
    // whole cell comes out taller than 40.
    EXPECT_EQ(character.tmHeight - character.tmInternalLeading, 40);
    EXPECT_GT(character.tmHeight, 40) << "the cell holds more than the character";
    EXPECT_EQ(character.tmHeight, character.tmAscent + character.tmDescent);
    EXPECT_LE(cell.tmHeight, 40);
    EXPECT_GE(cell.tmHeight, 37) << "the cell comes as close to the height asked as the face allows";
    EXPECT_LT(cell.tmHeight - cell.tmInternalLeading, 40);

    // The capital H of a 40-pixel character height stands about 29 pixels tall.
    SelectObject(dc, Font(-40));
    ExtTextOutW(dc, 10, 10, 0, nullptr, u"H", 1, nullptr);
    Ink ink = InkIn(RECT{0, 0, 240, 200}, kWhite);
    EXPECT_GE(ink.box.bottom - ink.box.top, 26);
    EXPECT_LE(ink.box.bottom - ink.box.top, 32);
    EXPECT_GE(ink.box.top, 10) << "the reference point is the top-left of the cell";
    // The baseline lies tmAscent below the reference point; the extra pixel allows for a blended
    // edge.
    EXPECT_LE(ink.box.bottom, 10 + character.tmAscent + 1) << "the H sits on the baseline";
    EXPECT_GE(ink.box.left, 10);
    EXPECT_LE(ink.box.right, 10 + characterH.cx + 1);
}

TEST_F(Drawing, WeightPitchQualityAndFaceNamePickTheFace) {
    // Each text is drawn on a freshly whitened window, so the ink counted is its own. The
    // context's background is white as well, so the opaque box behind the text adds none.
    auto inkOf = [&](HFONT font, const char16_t* text) {
        Fill(RECT{0, 0, 240, 200}, kWhite);
        SelectObject(dc, font);
        ExtTextOutW(dc, 4, 4, 0, nullptr, text, UINT(std::char_traits<char16_t>::length(text)), nullptr);
        return InkIn(RECT{0, 0, 240, 200}, kWhite);
    };
    // Bold lays on more ink.
    EXPECT_GT(inkOf(Font(-30, FW_BOLD), u"Hello").pixels, inkOf(Font(-30, FW_NORMAL), u"Hello").pixels * 6 / 5);
    SelectObject(dc, Font(-30, FW_BOLD));
    EXPECT_EQ(Metrics().tmWeight, FW_BOLD);

    // Fixed pitch: every character as wide as the next; variable pitch and the default are proportional.
    SelectObject(dc, Font(-20, FW_NORMAL, FIXED_PITCH));
    EXPECT_EQ(Extent(u"iiii").cx, Extent(u"WWWW").cx);
    // The text has seven characters, and in a fixed pitch the colons are as wide as the digits.
    EXPECT_EQ(Extent(u"0:05:00").cx, 7 * Extent(u"0").cx);
    EXPECT_EQ(Metrics().tmPitchAndFamily & 1, 0) << "the low bit clear means fixed pitch";
    for (BYTE pitch : {BYTE(VARIABLE_PITCH), BYTE(DEFAULT_PITCH)}) {
        SelectObject(dc, Font(-20, FW_NORMAL, pitch));
        // Asking for less than half the width, and not merely less, leaves no doubt that the face
        // is proportional.
        EXPECT_LT(Extent(u"iiii").cx * 2, Extent(u"WWWW").cx) << int(pitch);
        EXPECT_EQ(Metrics().tmPitchAndFamily & 1, 1);
    }

    // A face found by name; a name the system lacks falls back to the face of the pitch.
    SelectObject(dc, Font(-20));
    // The width in the face chosen without a name. It is the yardstick for the named face, which
    // must differ, and for the unknown name, which must come out the same.
    LONG sans = Extent(u"The quick brown fox").cx;
    SelectObject(dc, Font(-20, FW_NORMAL, VARIABLE_PITCH, u"DejaVu Serif"));
    LONG serif = Extent(u"The quick brown fox").cx;
    EXPECT_NE(serif, sans);
    SelectObject(dc, Font(-20, FW_NORMAL, VARIABLE_PITCH, u"No Such Face Anywhere"));
    EXPECT_EQ(Extent(u"The quick brown fox").cx, sans);
    SelectObject(dc, Font(-20, FW_NORMAL, FIXED_PITCH, u"No Such Face Anywhere"));
    EXPECT_EQ(Extent(u"iiii").cx, Extent(u"WWWW").cx);

    // Anti-aliased text has partly covered pixels at its edges; non-anti-aliased text has none.
    EXPECT_GT(inkOf(Font(-20, FW_NORMAL, VARIABLE_PITCH, u"", ANTIALIASED_QUALITY), u"Sow").partial, 10);
    // `partial` counts pixels that are neither white nor pure black, so hard-edged text must leave
    // it at 0. The check on the number of pixels makes sure that something was drawn at all.
    Ink hard = inkOf(Font(-20, FW_NORMAL, VARIABLE_PITCH, u"", NONANTIALIASED_QUALITY), u"Sow");
    EXPECT_GT(hard.pixels, 20);
    EXPECT_EQ(hard.partial, 0);
}

TEST_F(Drawing, MeasuringAgreesWithTheMetricsAndWithWhatIsDrawn) {
    SelectObject(dc, Font(-26));
    TEXTMETRICW m = Metrics();
    SIZE ab = Extent(u"ab"), a = Extent(u"a"), b = Extent(u"b"), none = Extent(u"");
    // The width of a text is the sum of its characters' widths here, with no adjustment between
    // this pair.
    EXPECT_EQ(ab.cx, a.cx + b.cx);
    EXPECT_EQ(ab.cy, m.tmHeight);
    EXPECT_EQ(none.cx, 0);
    // An empty text has no width but still the height of a line.
    EXPECT_EQ(none.cy, m.tmHeight);
    EXPECT_GT(m.tmAveCharWidth, 0);
    EXPECT_GE(m.tmMaxCharWidth, Extent(u"W").cx);
    SIZE part = {};
    EXPECT_TRUE(GetTextExtentPoint32W(dc, u"abcdef", 2, &part)) << "a count short of the text";
    EXPECT_EQ(part.cx, ab.cx);

    // The ink of a drawn text lies within its measured box.
    ExtTextOutW(dc, 20, 30, 0, nullptr, u"Wij", 3, nullptr);
    SIZE wij = Extent(u"Wij");
    Ink ink = InkIn(RECT{0, 0, 240, 200}, kWhite);
    // Glyphs may reach slightly past their advance widths, as a j often does to the left, so two
    // pixels are allowed at each side. The height gets no such allowance.
    EXPECT_GE(ink.box.left, 20 - 2);
    EXPECT_LE(ink.box.right, 20 + wij.cx + 2);
    EXPECT_GE(ink.box.top, 30);
    EXPECT_LE(ink.box.bottom, 30 + wij.cy);
    EXPECT_GT(ink.box.right - ink.box.left, wij.cx / 2);
}

// ---- ExtTextOutW ----

TEST_F(Drawing, ExtTextOutOpaqueFillsItsRectangleAlsoForNoCharacters) {
    SelectObject(dc, Font(-20));
    SetBkColor(dc, kBlue);
    RECT r = {10, 10, 90, 40};
    // An opaque call with no characters is a plain fill in the background colour: 80 by 30 pixels,
    // 2400 in all.
    EXPECT_TRUE(ExtTextOutW(dc, 10, 10, ETO_OPAQUE, &r, u"", 0, nullptr));
    EXPECT_EQ(CountColour(RECT{0, 0, 240, 200}, kBlue), 80 * 30);
    // Without ETO_OPAQUE the rectangle is not filled, and a count of 0 draws nothing.
    Fill(RECT{0, 0, 240, 200}, kWhite);
    EXPECT_TRUE(ExtTextOutW(dc, 10, 10, ETO_CLIPPED, &r, u"", 0, nullptr));
    EXPECT_EQ(CountColour(RECT{0, 0, 240, 200}, kWhite), 240 * 200);
}

TEST_F(Drawing, ExtTextOutClippedKeepsTheTextInsideItsRectangle) {
    SelectObject(dc, Font(-26));
    const char16_t* text = u"Move No. 12";
    SIZE full = Extent(text);
    // Half the text's width and half its height, so the clipping has to cut both at the right and
    // at the bottom.
    RECT r = {30, 40, 30 + full.cx / 2, 40 + full.cy / 2};
    SetBkMode(dc, TRANSPARENT);
    ExtTextOutW(dc, 30, 40, ETO_CLIPPED, &r, text, 11, nullptr);
    Ink clipped = InkIn(RECT{0, 0, 240, 200}, kWhite);
    EXPECT_GT(clipped.pixels, 0);
    EXPECT_GE(clipped.box.left, r.left);
    EXPECT_GE(clipped.box.top, r.top);
    EXPECT_LE(clipped.box.right, r.right);
    EXPECT_LE(clipped.box.bottom, r.bottom);
    // Unclipped, the same call reaches beyond the rectangle.
    Fill(RECT{0, 0, 240, 200}, kWhite);
    // The rectangle is still passed, but without ETO_CLIPPED it does not limit the text.
    ExtTextOutW(dc, 30, 40, 0, &r, text, 11, nullptr);
    Ink whole = InkIn(RECT{0, 0, 240, 200}, kWhite);
    EXPECT_GT(whole.box.right, r.right);
    EXPECT_GT(whole.box.bottom, r.bottom);
}

TEST_F(Drawing, OpaqueModeFillsEachTextsBoxAndTransparentModeDoesNot) {
    SelectObject(dc, Font(-20));
    SetBkColor(dc, kBlue);
    SIZE s = Extent(u"Paused!");
    struct Case {
        int mode;
        // The count of blue pixels expected, where -1 stands for a filled box whose size is
        // checked against the measured text instead.
        int bluePixels;
    };
    for (Case c : {Case{OPAQUE, -1}, Case{TRANSPARENT, 0}}) {
        Fill(RECT{0, 0, 240, 200}, kWhite);
        SetBkMode(dc, c.mode);
        ExtTextOutW(dc, 10, 20, 0, nullptr, u"Paused!", 7, nullptr);
        // Only 50 pixels wide and starting where the first text starts, so this second drawing
        // falls on the same place.
        RECT drawnR = {10, 20, 60, 100};
        DrawTextW(dc, u"Paused!", -1, &drawnR, DT_LEFT | DT_TOP | DT_SINGLELINE);
        int blue = CountColour(RECT{0, 0, 240, 200}, kBlue);
        if (c.bluePixels == 0) {
            EXPECT_EQ(blue, 0);
        } else {
            // The box of the text, less its ink; DrawTextW's box is clipped to its rectangle.
            EXPECT_GT(blue, s.cx * s.cy / 2);
            EXPECT_EQ(GetPixel(dc, 10, 20), kBlue);
            // The last pixel inside the measured box; the next check looks one further each way,
            // where the fill must have ended.
            EXPECT_EQ(GetPixel(dc, 10 + s.cx - 1, 20 + s.cy - 1), kBlue);
            EXPECT_NE(GetPixel(dc, 10 + s.cx, 20 + s.cy), kBlue) << "nothing beyond the box";
        }
    }
}

// ---- DrawTextW ----

enum class Place { Left, Centre, Right };

// The flags handed to DrawTextW and the side of the rectangle where the text should then stand.
struct AlignCase {
    UINT format;
    Place place;
};

class Align : public Drawing, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(Align, TheTextStandsWhereTheFlagsSay) {
    const AlignCase& c = GetParam();
    SelectObject(dc, Font(-40, FW_BOLD, FIXED_PITCH));
    SIZE s = Extent(u"0:05:00");
    RECT r = {0, 10, 240, 150};
    int height = DrawTextW(dc, u"0:05:00", -1, &r, c.format);
    EXPECT_EQ(height, s.cy);
    auto record = platform_test::TextRecord();
    ASSERT_EQ(record.size(), 1u);
    // Worked out from the measured width: a text 100 pixels wide in the 240 starts at 0, at 140
    // when set right and at 70 when centred.
    const int left = c.place == Place::Left ? 0 : c.place == Place::Right ? 240 - s.cx : (240 - s.cx) / 2;
    EXPECT_EQ(record[0].x, left);
    EXPECT_EQ(record[0].y, 10) << "at the top of the rectangle";
    // The record keeps the count as the caller passed it, so -1 stays -1 though the text itself is
    // complete.
    EXPECT_EQ(record[0].count, -1);
    EXPECT_EQ(record[0].text, u"0:05:00");
    Ink ink = InkIn(RECT{0, 0, 240, 200}, kWhite);
    EXPECT_GE(ink.box.left, left - 1);
    EXPECT_LE(ink.box.right, left + s.cx + 1);
    EXPECT_GE(ink.box.top, 10);
}

INSTANTIATE_TEST_SUITE_P(Flags, Align,
                         ::testing::Values(AlignCase{DT_LEFT, Place::Left}, AlignCase{DT_RIGHT, Place::Right},
                                           AlignCase{DT_CENTER, Place::Centre},
                                           AlignCase{DT_RIGHT | DT_TOP | DT_SINGLELINE, Place::Right}));

TEST_F(Drawing, LinesBreakAtLineBreaksAndWithWordBreakAtSpaces) {
    SelectObject(dc, Font(-16));
    const LONG line = Metrics().tmHeight;
    // A width of 0 is replaced by the width of "three" in the font in use, as that cannot be
    // written down beforehand.
    struct Case {
        const char16_t* text;
        UINT format;
        int width;
        int lines;
    };
    const Case cases[] = {
        {u"one\ntwo", DT_LEFT, 200, 2},
        {u"one\r\ntwo\nthree", DT_LEFT, 200, 3},
        {u"one\ntwo", DT_SINGLELINE, 200, 1},
        {u"one two three four", DT_LEFT, 40, 1},  // without word breaks the line runs on
        {u"one two three four", DT_WORDBREAK, 10000, 1},
        {u"one two three four", DT_WORDBREAK, 0, 4},  // every word on a line of its own, none split
    };
    for (const Case& c : cases) {
        int width = c.width ? c.width : Extent(u"three").cx;
        // One pixel high on purpose: the right bottom edge can only come from DT_CALCRECT setting
        // it, not from the rectangle passed in.
        RECT calc = {5, 7, 5 + width, 8};
        int height = DrawTextW(dc, c.text, -1, &calc, c.format | DT_CALCRECT);
        EXPECT_EQ(height, c.lines * line) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
        EXPECT_EQ(calc.top, 7);
        EXPECT_EQ(calc.bottom, 7 + c.lines * line);
        // Checked only with word breaks: without them a long line may run past the width given, as
        // in the 40-pixel case.
        if (c.format & DT_WORDBREAK) {
            EXPECT_LE(calc.right - calc.left, width);
        }
        // Drawn, it takes the height worked out.
        RECT r = {5, 7, 5 + width, 190};
        EXPECT_EQ(DrawTextW(dc, c.text, -1, &r, c.format), c.lines * line);
    }
    // "three" alone fits; each line of the broken text is a word.
    RECT r = {0, 0, Extent(u"three").cx, 200};
    RECT calc = r;
    DrawTextW(dc, u"one two three four", -1, &calc, DT_WORDBREAK | DT_CALCRECT);
    // The rectangle was already as wide as "three", the word that sets the width, so it must come
    // back with its right edge unchanged.
    EXPECT_EQ(calc.right, Extent(u"three").cx);
}

TEST_F(Drawing, CalcRectMeasuresAndDrawsNothing) {
    SelectObject(dc, Font(-20));
    SIZE s = Extent(u"Pendrall");
    RECT r = {10, 10, 200, 190};
    int height = DrawTextW(dc, u"Pendrall", -1, &r, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(height, s.cy);
    // The top left corner stays, and the right and bottom edges are drawn in from 200 and 190 to
    // the text's own size.
    EXPECT_TRUE(SameRect(r, RECT{10, 10, 10 + s.cx, 10 + s.cy})) << Describe(r);
    EXPECT_EQ(CountColour(RECT{0, 0, 240, 200}, kWhite), 240 * 200);
    EXPECT_TRUE(platform_test::TextRecord().empty());
    // Prefixes do not count in the width.
    r = RECT{10, 10, 200, 190};
    // The ampersand marks the next letter and takes no room, so the width equals that of the text
    // without it.
    DrawTextW(dc, u"&Pendrall", -1, &r, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(r.right - r.left, s.cx);
}

struct PrefixCase {
    const char16_t* text;
    UINT format;
    const char16_t* drawn;
    int underlined;  // index of the underlined character in `drawn`, or -1
};

// Besides the single mark, the cases cover a doubled ampersand, which draws one and underlines
// nothing, and one at the end, which is dropped.
class Prefixes : public Drawing, public ::testing::WithParamInterface<PrefixCase> {};

TEST_P(Prefixes, AnAmpersandUnderlinesTheNextCharacterUnlessNoPrefix) {
    const PrefixCase& c = GetParam();
    SelectObject(dc, Font(-20));
    TEXTMETRICW m = Metrics();
    RECT r = {10, 10, 230, 190};
    DrawTextW(dc, c.text, -1, &r, c.format | DT_SINGLELINE);
    auto record = platform_test::TextRecord();
    ASSERT_EQ(record.size(), 1u);
    EXPECT_EQ(record[0].text, std::u16string(c.drawn));
    // The underline is a row of ink below the baseline, under the marked character only.
    std::u16string drawn(c.drawn);
    // The strip from just under the baseline to the bottom of the cell. With letters that have no
    // descenders, any ink in it is the underline.
    RECT below = {10, 10 + m.tmAscent + 1, 230, 10 + m.tmHeight};
    Ink line = InkIn(below, kWhite);
    if (c.underlined < 0) {
        // The characters of these texts have no descenders.
        EXPECT_EQ(line.pixels, 0);
        return;
    }
    // The underline's ends come from measuring the text up to the marked character and then
    // including it: for "Max" with index 2, the widths of "Ma" and "Max".
    SIZE before = Extent(drawn.substr(0, size_t(c.underlined)).c_str());
    SIZE with = Extent(drawn.substr(0, size_t(c.underlined) + 1).c_str());
    EXPECT_EQ(line.box.left, 10 + before.cx);
    EXPECT_EQ(line.box.right, 10 + with.cx);
    EXPECT_LE(line.box.bottom - line.box.top, 2);
}

INSTANTIATE_TEST_SUITE_P(Texts, Prefixes,
                         ::testing::Values(PrefixCase{u"&New", 0, u"New", 0}, PrefixCase{u"Ma&x", 0, u"Max", 2},
                                           PrefixCase{u"A&&B", 0, u"A&B", -1},
                                           PrefixCase{u"&New", DT_NOPREFIX, u"&New", -1},
                                           PrefixCase{u"End&", 0, u"End", -1}));

// ---- The record of drawn texts ----

TEST_F(Drawing, TheRecordKeepsWhereWhatAndInWhichColours) {
    SelectObject(dc, Font(-20));
    SetTextColor(dc, kBlue);
    SetBkColor(dc, kGreen);
    RECT r = {70, 60, 234, 104};
    // The count stops the text after six characters, so the record holds "Move N" and not the
    // string that was passed.
    ExtTextOutW(dc, 70, 60, ETO_OPAQUE | ETO_CLIPPED, &r, u"Move No. 3    ", 6, nullptr);
    // Changed between the two calls, so the record must have kept the mode as it was when each
    // text was drawn: OPAQUE for the first, TRANSPARENT for the second.
    SetBkMode(dc, TRANSPARENT);
    RECT t = {0, 0, 240, 134};
    DrawTextW(dc, u"0:05:00", 4, &t, DT_RIGHT);
    auto record = platform_test::TextRecord();
    ASSERT_EQ(record.size(), 2u);
    const auto& e = record[0];
    EXPECT_EQ(e.window, window);
    EXPECT_EQ(e.text, u"Move N");
    EXPECT_EQ(e.count, 6);
    EXPECT_TRUE(SameRect(e.rect, r));
    EXPECT_EQ(e.x, 70);
    EXPECT_EQ(e.y, 60);
    EXPECT_EQ(e.textColor, kBlue);
    EXPECT_EQ(e.bkColor, kGreen);
    EXPECT_EQ(e.bkMode, OPAQUE);
    EXPECT_EQ(e.flags, UINT(ETO_OPAQUE | ETO_CLIPPED));
    EXPECT_FALSE(e.viaDrawText);
    const auto& d = record[1];
    EXPECT_EQ(d.text, u"0:05");
    EXPECT_EQ(d.count, 4);
    // The rectangle is recorded as the caller gave it, not shrunk to the text.
    EXPECT_TRUE(SameRect(d.rect, t));
    EXPECT_EQ(d.bkMode, TRANSPARENT);
    EXPECT_EQ(d.flags, UINT(DT_RIGHT));
    EXPECT_TRUE(d.viaDrawText);
    platform_test::ClearTextRecord();
    EXPECT_TRUE(platform_test::TextRecord().empty());
}

// ---- The glyph cache ----

TEST_F(Drawing, DrawingCharactersDrawnBeforeAllocatesNothing) {
    // Kept in a variable because the same description is used again below to make a second and a
    // third font.
    LOGFONTW lf = {};
    lf.lfHeight = -40;
    lf.lfWeight = FW_BOLD;
    lf.lfPitchAndFamily = FIXED_PITCH;
    lf.lfQuality = ANTIALIASED_QUALITY;
    HFONT time = CreateFontIndirectW(&lf);
    RECT half = {0, 0, 240, 100};
    RECT status = {70, 60, 234, 104};
    // Goes through one whole round: take a context, draw by both text calls, measure and release.
    // The promise of no allocations covers the round and not just the glyphs. The status line must
    // hold at least 13 characters, as that count is fixed.
    auto draw = [&](HFONT font, const char16_t* clock, const char16_t* line) {
        HDC d = GetDC(window);
        SelectObject(d, font);
        SetBkMode(d, TRANSPARENT);
        DrawTextW(d, clock, -1, &half, DT_RIGHT);
        ExtTextOutW(d, 70, 60, ETO_OPAQUE | ETO_CLIPPED, &status, line, 13, nullptr);
        SIZE s = {};
        GetTextExtentPoint32W(d, line, 13, &s);
        ReleaseDC(window, d);
    };
    draw(time, u"0:05:00", u"Move No. 12  ");  // renders the glyphs

    alloc_counter::Start();
    // The clock's 1 and 2 were rendered earlier by the status line, and the 0 of "2021" by the
    // first clock, so both text calls have to draw from the same glyphs.
    draw(time, u"2:10:05", u"No. 2021 Move");  // the same characters in another order
    EXPECT_EQ(alloc_counter::Stop(), 0);

    // A font made again for the next game finds the glyphs of the first.
    DeleteObject(time);
    // A new handle with an equal description: the glyphs must outlive the font they were first
    // rendered for. It is made before counting starts, so its own allocations stay out of the
    // count.
    HFONT again = CreateFontIndirectW(&lf);
    alloc_counter::Start();
    draw(again, u"5:02:10", u"Move No. 21  ");
    EXPECT_EQ(alloc_counter::Stop(), 0);
    DeleteObject(again);

    // A character never drawn before is rendered, and so allocates.
    alloc_counter::Start();
    HFONT third = CreateFontIndirectW(&lf);
    draw(third, u"Q", u"Qqqqqqqqqqqqq");
    EXPECT_GT(alloc_counter::Stop(), 0);
    DeleteObject(third);
}

}  // namespace
