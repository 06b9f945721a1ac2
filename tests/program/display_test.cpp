// SPDX-License-Identifier: MIT
// The board: layout of the halves, colours, knights, time colours and fonts; the status line with its edges,
// turn marker, heart and texts.
#include <gtest/gtest.h>

#include "app_run.h"
#include "clock/game_state.h"
#include "display/display.h"
#include "shell/shell.h"

#include <cstdlib>
#include <string>

using namespace app_test;

namespace {

// Marks the pixels TransparentImage skipped. DrawReference paints it underneath, and
// PictureMismatches swaps each pixel still holding it for the expected background. A picture that
// contained this colour would have those pixels checked against the background instead.
constexpr COLORREF kMagenta = RGB(255, 0, 255);  // in none of the pictures

// ---- Windows of a chosen client size, and the program's drawing objects on them ----

HWND MakeWindow(int clientWidth, int clientHeight, int x = 0, int y = kClientTop) {
    // The flag lasts as long as the process, as the window class does. Registering the same name a
    // second time would fail, and DrawReference comes through here for each picture it draws.
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc = {};
        // With the default procedure the window has no painting of its own beyond the grey
        // background, so what a test draws through a device context is what it reads back.
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = plat::ModuleMain();
        wc.hbrBackground = (HBRUSH)GetStockObject(LTGRAY_BRUSH);
        wc.lpszClassName = u"DisplayTestWindow";
        RegisterClassW(&wc);
        registered = true;
    }
    // A popup has no frame, so its client area is the size given.
    return CreateWindowExW(0, u"DisplayTestWindow", u"", WS_POPUP | WS_VISIBLE, x, y, clientWidth, clientHeight,
                           nullptr, nullptr, plat::ModuleMain(), nullptr);
}

// What start-up and a game's set-up give the display, on a window of our own.
void SetUpDisplay(HWND window) {
    // Fills the display's globals: the four bitmaps, rectA and rectB, the side brushes and the two
    // fonts. PaintStatus and PaintBoard are called on the window only after this.
    HINSTANCE module = plat::ModuleMain();
    knightLightBitmap = LoadBitmapW(module, MAKEINTRESOURCEW(IDB_KNIGHT_LIGHT));
    knightDarkBitmap = LoadBitmapW(module, MAKEINTRESOURCEW(IDB_KNIGHT_DARK));
    turnMarkerBitmap = LoadBitmapW(module, MAKEINTRESOURCEW(IDB_TURN_MARKER));
    heartBitmap = LoadBitmapW(module, MAKEINTRESOURCEW(IDB_HEART));
    HDC dc = GetDC(window);
    LOGFONTW font = {};
    LayOutHalves(window);
    CreateSideBrushes();
    // Both font calls share one LOGFONTW, zeroed at first; the status font is built over what the
    // time font left in it.
    CreateTimeFont(dc, &font);
    CreateStatusFont(dc, &font);
    ReleaseDC(window, dc);
}

// An activeSide of 1 means side A is running, 0 means side B. Move numbers, remaining times, the
// reveal count and the heart's state are left alone, so a test sets those itself.
void SetGame(BYTE activeSide, BYTE awaitingStart, BYTE paused, BYTE gameOver) {
    gameState.activeSide = activeSide;
    gameState.awaitingStart = awaitingStart;
    gameState.paused = paused;
    gameState.gameOver = gameOver;
}

// Each call is one step of the animation as well as a drawing: it can advance
// gameState.revealCount and flip gameState.heartPhase, so tests count their calls with care.
void PaintStatusOn(HWND window) {
    HDC dc = GetDC(window);
    PaintStatus(dc);
    ReleaseDC(window, dc);
}

// The right and bottom edges of r are not filled, as usual with FillRect. The brush belongs to
// this call and is deleted once the fill is done.
void FillOn(HWND window, RECT r, COLORREF colour) {
    HDC dc = GetDC(window);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    ReleaseDC(window, dc);
}

// A picture as TransparentImage draws it at (0, 0) over magenta, read back pixel by pixel.
struct Picture {
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;
    // Rows are stored one after another from the top: in a picture 10 wide, at(3, 2) is element 2
    // * 10 + 3 = 23. There is no range check.
    COLORREF at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// Pixels in the key colour are skipped by TransparentImage and stay magenta, so the result records
// both the picture and its see-through parts. It opens and destroys a visible window at the
// screen's top left corner.
Picture DrawReference(HBITMAP bitmap, COLORREF key) {
    Picture p;
    BITMAP info = {};
    GetObjectW(bitmap, sizeof info, &info);
    p.width = info.bmWidth;
    p.height = info.bmHeight;
    HWND window = MakeWindow(p.width + 2, p.height + 2, 0, 0);
    HDC dc = GetDC(window);
    RECT all = {0, 0, p.width + 2, p.height + 2};
    HBRUSH brush = CreateSolidBrush(kMagenta);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    TransparentImage(dc, 0, 0, p.width, p.height, bitmap, 0, 0, p.width, p.height, key);
    // Rows on the outside, columns inside: the order Picture::at relies on.
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) p.pixels.push_back(GetPixel(dc, x, y));
    ReleaseDC(window, dc);
    DestroyWindow(window);
    return p;
}

// Pixels that differ between `read(x, y)` and the picture placed at (left, top) over `under`.
template <typename Read>
int PictureMismatches(const Picture& p, int left, int top, COLORREF under, Read read) {
    int wrong = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            // A see-through pixel is not ignored; it must show the background colour. The check
            // thus fails both when the picture is wrong and when its transparent parts were
            // painted over.
            COLORREF want = p.at(x, y) == kMagenta ? under : p.at(x, y);
            if (read(left + x, top + y) != want) ++wrong;
        }
    return wrong;
}

// Positions are in the window's client coordinates. GetPixel returns CLR_INVALID outside the
// drawable area, which equals no real colour, so a picture hanging over the edge counts as
// mismatches.
int WindowMismatches(HWND window, const Picture& p, int left, int top, COLORREF under) {
    HDC dc = GetDC(window);
    int wrong = PictureMismatches(p, left, top, under, [dc](int x, int y) { return GetPixel(dc, x, y); });
    ReleaseDC(window, dc);
    return wrong;
}

// The main window's client area as the screen shows it, taken before any window of ours covers it.
struct ScreenCapture {
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;
    COLORREF at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

ScreenCapture CaptureClient() {
    ScreenCapture c;
    c.width = platform_test::ScreenWidth();
    // Row 0 of the capture is screen row kClientTop, so captured positions are the same as client
    // positions and can be compared with rectA and rectB directly.
    c.height = platform_test::ScreenHeight() - kClientTop;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) c.pixels.push_back(platform_test::ScreenPixelColorref(x, y + kClientTop));
    return c;
}

// Unlike GetPixel, capture.at has no answer for a position outside the capture, so the placed
// picture must lie wholly within it.
int CaptureMismatches(const ScreenCapture& capture, const Picture& p, int left, int top, COLORREF under) {
    return PictureMismatches(p, left, top, under, [&capture](int x, int y) { return capture.at(x, y); });
}

// RECT has no equality operator of its own, so the four edges are compared one by one.
bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}


// ---- The whole program on the default screen ----

TEST(Board, TheDefaultScreenLaysOutTwoHalvesWithTheirKnights) {
    ProgramRun run;
    RECT a = {}, b = {};
    // Starting at -1 makes the test fail if the step never runs, since a match is a count of 0.
    int lightWrong = -1, darkWrong = -1;
    COLORREF fillA = 0, fillB = 0, strip = 0;
    run.Step([&] {
        // The program's globals are copied while it runs; the checks wait until Run has returned.
        a = rectA;
        b = rectB;
        ScreenCapture screen = CaptureClient();
        // One point well inside each half, clear of knight and bevel: row 80 lies in side A (0 to
        // 133), row 260 in side B (134 to 267).
        fillA = screen.at(120, 80);
        fillB = screen.at(50, 260);
        lightWrong = CaptureMismatches(screen, DrawReference(knightLightBitmap, KEY_RED), 4, 4, COLOR_SIDE_A);
        darkWrong = CaptureMismatches(screen, DrawReference(knightDarkBitmap, KEY_RED), 4, 138, COLOR_SIDE_B);
        // The menu bar covers the strip on the screen; the window's own pixels still hold it.
        HDC dc = GetDC(MainWindow());
        // Row 280 is below side B, whose bottom edge is 268, so neither half's brush should have
        // reached it.
        strip = GetPixel(dc, 10, 280);
        ReleaseDC(MainWindow(), dc);
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(SameRect(a, RECT{0, 0, 240, 134}));
    EXPECT_TRUE(SameRect(b, RECT{0, 134, 240, 268}));
    EXPECT_EQ(fillA, COLOR_SIDE_A);
    EXPECT_EQ(fillB, COLOR_SIDE_B);
    EXPECT_EQ(strip, RGB(192, 192, 192)) << "the strip below side B keeps the class brush";
    EXPECT_EQ(lightWrong, 0) << "the light knight stands at (4, 4)";
    EXPECT_EQ(darkWrong, 0) << "the dark knight stands at (4, 138)";
}

struct TimeLook {
    // The three device context settings in force at the moment a time is drawn, as the text record
    // reports them.
    COLORREF text;
    COLORREF background;
    int mode;
};

// The times' colours on a fresh device context: grey for the idle side, black for the running side.
// Fully covered pixels of a time's digits, counted by colour in the top strip of a half right of its knight.
struct TimeInk {
    int grey = 0, black = 0;
};

// The area is inset to miss everything but the digits. Two pixels at the top and right skip the
// bevel, whose colours could be mistaken for ink, and stopping at halfTop + 50 stays above the
// status text, which starts at 60.
TimeInk TimeInkIn(const ScreenCapture& screen, int halfTop) {
    TimeInk ink;
    for (int y = halfTop + 2; y < halfTop + 50; ++y)
        for (int x = 70; x < 238; ++x) {
            COLORREF p = screen.at(x, y);
            // A comparison adds 0 or 1. The smoothed edges of the digits are blends that match
            // neither colour, so they are not counted.
            ink.grey += p == COLOR_IDLE_TEXT;
            ink.black += p == COLOR_TEXT;
        }
    return ink;
}

TEST(Board, TheRunningTimeIsBlackAndTheIdleOneGrey) {
    ProgramRun run;
    std::vector<platform_test::DrawnText> beforeStart, afterStart;
    TimeInk beforeA, beforeB, afterA, afterB;
    // InvalidateRect only asks for a repaint, which happens after this step returns. That is why
    // the results are read in the next step, and why the record is emptied first: it then holds
    // that repaint alone.
    run.Step([] {
        platform_test::ClearTextRecord();
        InvalidateRect(MainWindow(), nullptr, TRUE);
    });
    run.Step([&] {
        beforeStart = DrawnTexts(true);
        ScreenCapture screen = CaptureClient();
        beforeA = TimeInkIn(screen, 0);
        beforeB = TimeInkIn(screen, 134);
        // Emptied again so that afterStart holds only what the tap causes. The tap at row 200
        // falls in side B's half, and from then on side A's time is the running one.
        platform_test::ClearTextRecord();
        TapClient(120, 200);
    });
    run.Step([&] {
        afterStart = DrawnTexts(true);
        ScreenCapture screen = CaptureClient();
        afterA = TimeInkIn(screen, 0);
        afterB = TimeInkIn(screen, 134);
    });
    EXPECT_EQ(run.Run(), 0);

    // On the screen: a time is drawn all in one colour, grey for the idle side and black for the running one.
    constexpr int kSomeInk = 200;
    // The floor of 200 merely proves that digits were drawn at all; the exact zeros beside it
    // prove that no digit was drawn in the other colour.
    EXPECT_GT(beforeA.grey, kSomeInk);
    EXPECT_EQ(beforeA.black, 0);
    EXPECT_GT(beforeB.black, kSomeInk);
    EXPECT_EQ(beforeB.grey, 0);
    EXPECT_GT(afterA.black, kSomeInk);
    EXPECT_EQ(afterA.grey, 0);
    EXPECT_GT(afterB.grey, kSomeInk);
    EXPECT_EQ(afterB.black, 0);

    struct Expected {
        const std::vector<platform_test::DrawnText>* texts;
        TimeLook sideA, sideB;
    };
    // Besides the colours, the background mode differs: the full repaint draws the times
    // TRANSPARENT, while after the tap they are drawn OPAQUE, the mode a device context starts
    // with.
    const Expected cases[] = {
        {&beforeStart, {COLOR_IDLE_TEXT, COLOR_SIDE_A, TRANSPARENT}, {COLOR_TEXT, COLOR_SIDE_B, TRANSPARENT}},
        {&afterStart, {COLOR_TEXT, COLOR_SIDE_A, OPAQUE}, {COLOR_IDLE_TEXT, COLOR_SIDE_B, OPAQUE}},
    };
    for (const Expected& c : cases) {
        // Fatal, because the two lines below index the vector. Side A's time is drawn before side
        // B's.
        ASSERT_EQ(c.texts->size(), 2u);
        const auto& a = (*c.texts)[0];
        const auto& b = (*c.texts)[1];
        EXPECT_EQ(a.text, u"0:05:00");
        EXPECT_TRUE(SameRect(a.rect, RECT{0, 0, 240, 134}));
        EXPECT_EQ(a.flags, UINT(DT_RIGHT));
        EXPECT_EQ(a.count, -1);
        EXPECT_EQ(a.textColor, c.sideA.text);
        EXPECT_EQ(a.bkColor, c.sideA.background);
        EXPECT_EQ(a.bkMode, c.sideA.mode);
        EXPECT_EQ(b.text, u"0:05:00");
        EXPECT_TRUE(SameRect(b.rect, RECT{0, 134, 240, 268}));
        EXPECT_EQ(b.textColor, c.sideB.text);
        EXPECT_EQ(b.bkColor, c.sideB.background);
        EXPECT_EQ(b.bkMode, c.sideB.mode);
    }
}

// ---- Layout on windows of other sizes ----

struct LayoutCase {
    // The bottom 26 rows are kept free. Side A ends at (height - 26) / 2 and side B runs from
    // there to height - 26. For a height of 295 that is 269 rows: A gets 134, B gets 134 to 269,
    // one row more.
    int width, height;
    RECT a, b;
};

class Layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, HalvesMeetAtTheTruncatedMiddle) {
    const LayoutCase& c = GetParam();
    HWND window = MakeWindow(c.width, c.height);
    ASSERT_NE(window, nullptr);
    LayOutHalves(window);
    EXPECT_TRUE(SameRect(rectA, c.a)) << rectA.top << " " << rectA.right << " " << rectA.bottom;
    EXPECT_TRUE(SameRect(rectB, c.b)) << rectB.top << " " << rectB.right << " " << rectB.bottom;
}

// The odd row goes to side B, 26 rows leave both halves empty, and smaller heights are not
// clamped: edges turn negative, and the division truncates towards zero.
INSTANTIATE_TEST_SUITE_P(
    Sizes, Layout,
    ::testing::Values(LayoutCase{240, 294, {0, 0, 240, 134}, {0, 134, 240, 268}},
                      LayoutCase{240, 295, {0, 0, 240, 134}, {0, 134, 240, 269}},
                      LayoutCase{200, 26, {0, 0, 200, 0}, {0, 0, 200, 0}},
                      LayoutCase{240, 25, {0, 0, 240, 0}, {0, 0, 240, -1}},    // -1 / 2 is 0
                      LayoutCase{240, 23, {0, 0, 240, -1}, {0, -1, 240, -3}}));  // -3 / 2 is -1

TEST(Board, OnATallerClientTheDarkKnightStillStandsAt138) {
    HWND window = MakeWindow(240, 295);
    SetUpDisplay(window);
    // PaintBoard draws both times as well as the pictures, so the clocks get a definite value
    // first.
    gameState.remainingA = gameState.remainingB = 300;
    SetGame(0, 1, 0, 0);
    HDC dc = GetDC(window);
    // Called directly, since this window's procedure would not paint the board when asked to.
    PaintBoard(dc);
    ReleaseDC(window, dc);
    EXPECT_TRUE(SameRect(rectB, RECT{0, 134, 240, 269}));
    // The extra row of a 295-row client is added at the bottom of side B. Its top stays at 134,
    // and the knight stays 4 below that.
    EXPECT_EQ(WindowMismatches(window, DrawReference(knightDarkBitmap, KEY_RED), 4, 138, COLOR_SIDE_B), 0);
    EXPECT_EQ(WindowMismatches(window, DrawReference(knightLightBitmap, KEY_RED), 4, 4, COLOR_SIDE_A), 0);
}

// ---- Fonts ----

struct FontCase {
    const char* screen;  // PENDRALL_SCREEN, or null for the default
    int dpi;
    // Negative heights ask for a character height rather than a cell height. The values agree with
    // 30 and 20 points truncated to whole pixels: 20 * 96 / 72 = 26.67 gives 26, and 20 * 192 / 72
    // = 53.33 gives 53, not twice 26.
    LONG timeHeight, statusHeight;
};

class Fonts : public ::testing::TestWithParam<FontCase> {};

TEST_P(Fonts, HeightsFollowTheScreenDpi) {
    const FontCase& c = GetParam();
    // This has to precede the first platform call, here MakeWindow. In a process where an earlier
    // test has already started the platform, the variable no longer has any effect.
    if (c.screen) setenv("PENDRALL_SCREEN", c.screen, 1);  // read once, when the platform starts
    HWND window = MakeWindow(100, 100);
    HDC dc = GetDC(window);
    // Confirms that the requested screen is really in use; otherwise the heights below would be
    // compared for the wrong dpi.
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), c.dpi);
    LOGFONTW font = {};
    CreateTimeFont(dc, &font);
    // Copied because the next call overwrites the same structure.
    LOGFONTW time = font;
    CreateStatusFont(dc, &font);
    ReleaseDC(window, dc);

    EXPECT_EQ(time.lfHeight, c.timeHeight);
    EXPECT_EQ(time.lfWeight, FW_BOLD);
    EXPECT_EQ(time.lfPitchAndFamily, FIXED_PITCH);
    EXPECT_EQ(time.lfOutPrecision, OUT_RASTER_PRECIS);
    EXPECT_EQ(time.lfQuality, ANTIALIASED_QUALITY);
    EXPECT_EQ(font.lfHeight, c.statusHeight);
    // The structure still held the time font's bold weight and fixed pitch, so CreateStatusFont
    // has to replace both explicitly.
    EXPECT_EQ(font.lfWeight, FW_NORMAL);
    EXPECT_EQ(font.lfPitchAndFamily, VARIABLE_PITCH);
    EXPECT_EQ(font.lfOutPrecision, OUT_RASTER_PRECIS);
    EXPECT_EQ(font.lfQuality, ANTIALIASED_QUALITY);
    // These fields keep the zeros the structure began with. With an empty face name the system
    // picks a font by the other attributes.
    EXPECT_EQ(font.lfWidth, 0);
    EXPECT_EQ(font.lfItalic, 0);
    EXPECT_EQ(font.lfCharSet, 0);
    EXPECT_EQ(font.lfFaceName[0], 0);
    EXPECT_NE(timeFont, nullptr);
    EXPECT_NE(statusFont, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Screens, Fonts,
                         ::testing::Values(FontCase{nullptr, 96, -40, -26}, FontCase{"480x640@192", 192, -80, -53}));

// ---- The status line ----

class StatusTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = MakeWindow(240, 294);
        // A fatal failure in SetUp also keeps the test body from running, so no test draws on a
        // null window.
        ASSERT_NE(window, nullptr);
        SetUpDisplay(window);
        // gameState is global and outlives each test, so these fields are reset every time. The
        // side and state flags are not: each test calls SetGame before painting.
        gameState.moveNumberA = gameState.moveNumberB = 1;
        gameState.lowTime = 0;
        gameState.heartPhase = 0;
        gameState.revealCount = 0;
        platform_test::ClearTextRecord();
    }
    // Limited to the fixture's own window, so nothing drawn on another window can add to the
    // count.
    std::vector<platform_test::DrawnText> StatusTexts() const { return DrawnTexts(false, window); }
    HWND window = nullptr;
};

struct GeometryCase {
    // Side B's positions are side A's moved down by 134, the height of a half: the marker goes
    // from 116 to 250 and the text from 60 to 194.
    BYTE activeSide;
    int markerTop;
    RECT indicatorBox;
    RECT statusRect;
    COLORREF colour;
};

class StatusGeometry : public StatusTest, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(StatusGeometry, MarkerBoxAndTextSitInTheRunningHalf) {
    const GeometryCase& c = GetParam();
    SetGame(c.activeSide, 1, 0, 0);
    const RECT& box = c.indicatorBox;
    // Black around and inside the box, so that the erase shows exactly where it reaches.
    FillOn(window, RECT{box.left - 2, box.top - 2, box.right + 2, box.bottom + 1}, 0);
    PaintStatusOn(window);

    Picture marker = DrawReference(turnMarkerBitmap, KEY_RED);
    // Magenta as the background means the marker may have no see-through pixels: any left in the
    // reference would have to be magenta on the window too, where nothing paints that colour.
    EXPECT_EQ(WindowMismatches(window, marker, 4, c.markerTop, kMagenta), 0);
    HDC dc = GetDC(window);
    int boxWrong = 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            if (GetPixel(dc, x, y) != c.colour) ++boxWrong;
    EXPECT_EQ(boxWrong, 0);
    // One pixel beyond each side of the box the black must survive. For side A these are columns
    // 21 and 37 and rows 115 and 131, so an erase one pixel too large is caught.
    EXPECT_EQ(GetPixel(dc, box.left - 1, box.top + 5), 0u);
    EXPECT_EQ(GetPixel(dc, box.right, box.top + 5), 0u);
    EXPECT_EQ(GetPixel(dc, box.left + 5, box.top - 1), 0u);
    EXPECT_EQ(GetPixel(dc, box.left + 5, box.bottom), 0u);
    ReleaseDC(window, dc);

    // The running half raised, the other sunken: the outer ring of each bevel, in the 3-D colours.
    const RECT& running = c.activeSide ? rectA : rectB;
    const RECT& idle = c.activeSide ? rectB : rectA;
    struct Probe {
        int x, y;
        COLORREF want;
        const char* what;
    };
    // Every edge is two pixels deep: the first eight or so entries sample the outer ring, those
    // marked inner the ring one pixel further in. Column 100 and row 40 keep clear of the corners,
    // where two edges meet.
    const Probe probes[] = {
        {100, running.top, GetSysColor(COLOR_3DLIGHT), "running, top"},
        {0, running.top + 40, GetSysColor(COLOR_3DLIGHT), "running, left"},
        {100, running.bottom - 1, GetSysColor(COLOR_3DDKSHADOW), "running, bottom"},
        {239, running.top + 40, GetSysColor(COLOR_3DDKSHADOW), "running, right"},
        {100, running.top + 1, GetSysColor(COLOR_BTNHIGHLIGHT), "running, top, inner"},
        {100, running.bottom - 2, GetSysColor(COLOR_BTNSHADOW), "running, bottom, inner"},
        {100, idle.top, GetSysColor(COLOR_BTNSHADOW), "idle, top"},
        {0, idle.top + 40, GetSysColor(COLOR_BTNSHADOW), "idle, left"},
        {100, idle.bottom - 1, GetSysColor(COLOR_BTNHIGHLIGHT), "idle, bottom"},
        {239, idle.top + 40, GetSysColor(COLOR_BTNHIGHLIGHT), "idle, right"},
        {100, idle.top + 1, GetSysColor(COLOR_3DDKSHADOW), "idle, top, inner"},
        {100, idle.bottom - 2, GetSysColor(COLOR_3DLIGHT), "idle, bottom, inner"},
    };
    dc = GetDC(window);
    for (const Probe& p : probes) EXPECT_EQ(GetPixel(dc, p.x, p.y), p.want) << p.what;
    ReleaseDC(window, dc);

    auto texts = StatusTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, u"Press to start");
    EXPECT_EQ(texts[0].count, 14);
    EXPECT_TRUE(SameRect(texts[0].rect, c.statusRect));
    EXPECT_EQ(texts[0].x, c.statusRect.left);
    EXPECT_EQ(texts[0].y, c.statusRect.top);
    // ETO_OPAQUE fills the whole rectangle with the background colour even where there is no text,
    // so a shorter text leaves nothing of a longer one. ETO_CLIPPED keeps the letters inside it.
    EXPECT_EQ(texts[0].flags, UINT(ETO_OPAQUE | ETO_CLIPPED));
    EXPECT_EQ(texts[0].bkColor, c.colour);
    EXPECT_EQ(texts[0].textColor, COLOR_TEXT);
}

INSTANTIATE_TEST_SUITE_P(Sides, StatusGeometry,
                         ::testing::Values(GeometryCase{1, 116, {22, 116, 37, 131}, {70, 60, 234, 104}, COLOR_SIDE_A},
                                           GeometryCase{0, 250, {22, 250, 37, 265}, {70, 194, 234, 238},
                                                        COLOR_SIDE_B}));

TEST_F(StatusTest, TheMoveTextIsTypedOutOverFourteenCalls) {
    SetGame(1, 0, 0, 0);
    gameState.moveNumberA = 7;
    // The padding lets the count run past the ten visible characters: counts 11 to 13 just draw
    // spaces.
    const std::u16string full = u"Move No. 7             ";
    // Sixteen calls go past the wrap. Calls 0 to 13 draw that many characters and leave the count
    // at 14; call 14 draws none and leaves 1, call 15 draws one.
    for (int call = 0; call < 16; ++call) {
        platform_test::ClearTextRecord();
        PaintStatusOn(window);
        int expected = call % 14;
        auto texts = StatusTexts();
        ASSERT_EQ(texts.size(), 1u) << "call " << call;
        EXPECT_EQ(texts[0].count, expected) << "call " << call;
        EXPECT_EQ(texts[0].text, full.substr(0, size_t(expected))) << "call " << call;
        EXPECT_EQ(gameState.revealCount, expected + 1);
    }
}

TEST_F(StatusTest, ACountOf14WrapsToNothingDrawn) {
    SetGame(1, 0, 0, 0);
    gameState.revealCount = 14;
    // What the line held before: a count of 0 still clears it to the running side's colour.
    const RECT statusRect = {70, 60, 234, 104};
    FillOn(window, statusRect, kMagenta);
    PaintStatusOn(window);
    auto texts = StatusTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].count, 0);
    // The 14 was taken as 0 and then advanced, the same result as starting from 0.
    EXPECT_EQ(gameState.revealCount, 1);
    HDC dc = GetDC(window);
    int notCleared = 0;
    for (int y = statusRect.top; y < statusRect.bottom; ++y)
        for (int x = statusRect.left; x < statusRect.right; ++x) notCleared += GetPixel(dc, x, y) != COLOR_SIDE_A;
    ReleaseDC(window, dc);
    EXPECT_EQ(notCleared, 0);
}

struct MoveTextCase {
    BYTE activeSide;
    INT moveA, moveB;
    INT reveal;
    const char16_t* drawn;
};

class MoveText : public StatusTest, public ::testing::WithParamInterface<MoveTextCase> {};

// The number shown is the running side's, but the form is chosen by moveNumberA whichever side
// runs. With A at 1000 and B at 999 and running, the line reads "No. 999", although 999 alone
// would fit the longer "Move No." form.
TEST_P(MoveText, FormatFollowsMoveNumberA) {
    const MoveTextCase& c = GetParam();
    SetGame(c.activeSide, 0, 0, 0);
    gameState.moveNumberA = c.moveA;
    gameState.moveNumberB = c.moveB;
    gameState.revealCount = c.reveal;
    PaintStatusOn(window);
    auto texts = StatusTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, std::u16string(c.drawn));
    EXPECT_EQ(texts[0].rect.top, (c.activeSide ? rectA : rectB).top + 60);
}

// Reveal counts are picked around the length of the text: "Move No. 999" has 12 characters, so 13
// shows the first padding space, and "No. 1000" has 8.
INSTANTIATE_TEST_SUITE_P(Numbers, MoveText,
                         ::testing::Values(MoveTextCase{1, 999, 998, 12, u"Move No. 999"},
                                           MoveTextCase{1, 999, 998, 13, u"Move No. 999 "},
                                           MoveTextCase{1, 1000, 999, 8, u"No. 1000"},
                                           MoveTextCase{1, 1000, 999, 13, u"No. 1000     "},
                                           MoveTextCase{0, 7, 7, 10, u"Move No. 7"},
                                           MoveTextCase{0, 1000, 999, 7, u"No. 999"}));

struct TextsCase {
    BYTE awaitingStart, paused, gameOver;
    INT revealBefore;
    std::vector<std::u16string> texts;
    INT revealAfter;
};

class StatusTextChoice : public StatusTest, public ::testing::WithParamInterface<TextsCase> {};

// Paused wins over both awaiting start and game over. The reveal count does not advance then, yet
// outside awaiting start it is still wrapped: 17 becomes 17 - 14 = 3, while 5 stays 5 when
// awaiting start.
TEST_P(StatusTextChoice, PausedHidesEverythingElse) {
    const TextsCase& c = GetParam();
    SetGame(1, c.awaitingStart, c.paused, c.gameOver);
    gameState.moveNumberA = 3;
    gameState.revealCount = c.revealBefore;
    PaintStatusOn(window);
    // Kept in drawing order: after a game is over the move text is still typed out first, and "
    // Game Over!" follows as a second text.
    std::vector<std::u16string> drawn;
    for (auto& t : StatusTexts()) drawn.push_back(t.text);
    EXPECT_EQ(drawn, c.texts);
    EXPECT_EQ(gameState.revealCount, c.revealAfter);
}

INSTANTIATE_TEST_SUITE_P(
    States, StatusTextChoice,
    ::testing::Values(TextsCase{0, 1, 1, 17, {u"Paused!"}, 3}, TextsCase{1, 1, 0, 5, {u"Paused!"}, 5},
                      TextsCase{1, 0, 0, 5, {u"Press to start"}, 5},
                      TextsCase{0, 0, 1, 0, {u"", u" Game Over!"}, 1},
                      TextsCase{0, 0, 1, 4, {u"Move", u" Game Over!"}, 5}));

// The heart blinks in the running half's indicator box; its left edge follows the parity of the reveal count.
class Heart : public StatusTest, public ::testing::WithParamInterface<int> {};

TEST_P(Heart, DrawnThenErasedWithItsLeftEdgeByParity) {
    const int parity = GetParam();
    SetGame(1, 1, 0, 0);  // awaiting start: the reveal count holds still
    // This also lays down side A's colour in the box, which the heart's see-through pixels are
    // compared with below.
    PaintStatusOn(window);  // lowTime clear: the box is erased
    EXPECT_EQ(gameState.heartPhase, 0);

    gameState.lowTime = 1;
    gameState.revealCount = parity;
    // With lowTime set, a phase of 0 draws the heart and moves on to 1; the next call finds 1,
    // erases and goes back to 0.
    PaintStatusOn(window);
    EXPECT_EQ(gameState.heartPhase, 1);
    Picture heart = DrawReference(heartBitmap, KEY_WHITE);
    // An even count puts the heart's left edge at column 22, an odd one at 23.
    EXPECT_EQ(WindowMismatches(window, heart, 22 + parity, 116, COLOR_SIDE_A), 0);

    PaintStatusOn(window);
    EXPECT_EQ(gameState.heartPhase, 0);
    HDC dc = GetDC(window);
    int notErased = 0;
    // The whole 15 by 15 box is checked, so the erase must cover the heart at either position.
    for (int y = 116; y < 131; ++y)
        for (int x = 22; x < 37; ++x)
            if (GetPixel(dc, x, y) != COLOR_SIDE_A) ++notErased;
    ReleaseDC(window, dc);
    EXPECT_EQ(notErased, 0);
}

INSTANTIATE_TEST_SUITE_P(Parity, Heart, ::testing::Values(0, 1));

TEST_F(StatusTest, WithoutLowTimeTheHeartPhaseHolds) {
    SetGame(1, 1, 0, 0);
    // A phase of 1 would be turned to 0 by a call with lowTime set; here it must stay, so blinking
    // later resumes from where it stopped.
    gameState.heartPhase = 1;
    PaintStatusOn(window);
    EXPECT_EQ(gameState.heartPhase, 1);
}

// A full repaint converts side A first, so lowTime follows side B.
TEST_F(StatusTest, AfterAFullRepaintLowTimeDescribesSideB) {
    SetGame(1, 0, 0, 0);
    // 30 seconds counts as low and 300 does not. Side A's low time is converted first and side B's
    // result replaces it, leaving 0; with the values swapped below, the flag ends at 1.
    gameState.remainingA = 30;
    gameState.remainingB = 300;
    HDC dc = GetDC(window);
    PaintBoard(dc);
    ReleaseDC(window, dc);
    EXPECT_EQ(gameState.lowTime, 0);
    gameState.remainingA = 300;
    gameState.remainingB = 30;
    dc = GetDC(window);
    PaintBoard(dc);
    ReleaseDC(window, dc);
    EXPECT_EQ(gameState.lowTime, 1);
}

}  // namespace
