// SPDX-License-Identifier: MIT
// Opaque text drawn again over what an earlier text left: the composed result the text code keeps and amends
// between calls must give exactly the pixels of composing it anew. Two windows get the same draws; before each of
// the second window's, texts in other colours drawn elsewhere push out everything kept, so its text is always
// composed from nothing.
#include <gtest/gtest.h>

#include <win/testing.h>

#include "gdi/screen.h"
#include "paint_window.h"

#include <string>
#include <vector>

namespace {

constexpr COLORREF kSideA = RGB(218, 200, 126);
constexpr COLORREF kSideB = RGB(120, 170, 210);
constexpr COLORREF kText = RGB(20, 20, 20);

// One draw: DrawTextW of the time in the upper half, or ExtTextOutW of the status line's first `count`
// characters; `scribble` first paints a bar across the text's place, as another window part might.
struct Draw {
    bool status;
    std::u16string text;
    UINT count = 0;
    bool scribble = false;
};

class TextCompose : public ::testing::Test {
protected:
    void SetUp() override {
        platform_test::UseManualClock(1000);
        paint_test::RegisterQuietClass(u"TextComposeTest");
        for (HWND& w : windows) {
            w = CreateWindowExW(0, u"TextComposeTest", u"Compose", WS_POPUP | WS_VISIBLE, 0, 26, 240, 200, nullptr,
                                nullptr, nullptr, nullptr);
            ASSERT_NE(w, nullptr);
        }
        timeFont = MakeFont(-40, FW_BOLD, FIXED_PITCH, false, false);
        statusFont = MakeFont(-13, FW_NORMAL, VARIABLE_PITCH, false, false);
        slantedFont = MakeFont(-22, FW_NORMAL, VARIABLE_PITCH, true, true);
    }
    void TearDown() override {
        for (HFONT f : fonts) DeleteObject(f);
        platform_test::ResetPlatform();
    }

    HFONT MakeFont(LONG height, LONG weight, BYTE pitch, bool italic, bool underline) {
        LOGFONTW lf = {};
        lf.lfHeight = height;
        lf.lfWeight = weight;
        lf.lfPitchAndFamily = pitch;
        lf.lfItalic = italic;
        lf.lfUnderline = underline;
        lf.lfQuality = ANTIALIASED_QUALITY;
        HFONT f = CreateFontIndirectW(&lf);
        fonts.push_back(f);
        return f;
    }

    // The pixels in which the two windows differ.
    int Differing() {
        HDC a = GetDC(windows[0]), b = GetDC(windows[1]);
        int n = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 240; ++x) n += GetPixel(a, x, y) != GetPixel(b, x, y) ? 1 : 0;
        ReleaseDC(windows[0], a);
        ReleaseDC(windows[1], b);
        return n;
    }

    void Apply(HWND window, HFONT font, COLORREF background, const Draw& d) {
        HDC dc = GetDC(window);
        RECT half = {0, 0, 240, 100};
        RECT status = {70, 60, 234, 100};
        if (d.scribble) {
            HBRUSH b = CreateSolidBrush(RGB(200, 0, 0));
            RECT bar = {100, 30, 200, 75};
            FillRect(dc, &bar, b);
            DeleteObject(b);
        }
        SelectObject(dc, font);
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, background);
        SetTextColor(dc, kText);
        if (d.status)
            ExtTextOutW(dc, status.left, status.top, ETO_OPAQUE | ETO_CLIPPED, &status, d.text.c_str(), d.count,
                        nullptr);
        else
            DrawTextW(dc, d.text.c_str(), -1, &half, DT_RIGHT);
        ReleaseDC(window, dc);
    }

    // Texts in colours of their own, drawn into the third window: whatever was kept for the others is gone.
    void PushOutKept() {
        Apply(windows[2], statusFont, RGB(1, 2, 3), Draw{true, u"elsewhere", 9});
        Apply(windows[2], timeFont, RGB(4, 5, 6), Draw{false, u"9:99"});
        Apply(windows[2], statusFont, RGB(7, 8, 9), Draw{true, u"else", 4});
    }

    // Runs the draws in both windows and compares them after each.
    void Check(HFONT font, COLORREF background, const std::vector<Draw>& draws) {
        for (size_t i = 0; i < draws.size(); ++i) {
            Apply(windows[0], font, background, draws[i]);
            PushOutKept();
            Apply(windows[1], font, background, draws[i]);
            EXPECT_EQ(Differing(), 0) << "after draw " << i << " of \"" << std::string(draws[i].text.begin(),
                                                                                    draws[i].text.end())
                                    << "\"";
        }
    }

    HWND windows[3] = {};
    HFONT timeFont = nullptr, statusFont = nullptr, slantedFont = nullptr;
    std::vector<HFONT> fonts;
};

TEST_F(TextCompose, TheRunningTimeDrawnAgainEqualsItComposedAnew) {
    std::vector<Draw> draws;
    // The last digit, then the last two, change; then the text narrows and moves.
    for (const char16_t* t : {u"0:59:59", u"0:59:59", u"0:59:58", u"0:59:50", u"0:59:49", u"0:10:00", u"0:09:59",
                              u"1:00:00", u"0:9:59", u"0:9:59", u"10:00:00"})
        draws.push_back(Draw{false, t});
    draws.push_back(Draw{false, u"0:9:58", 0, true});  // painted over, then the same text again
    draws.push_back(Draw{false, u"0:9:58", 0, true});
    Check(timeFont, kSideA, draws);
}

TEST_F(TextCompose, TheStatusLineTypedOutEqualsItComposedAnew) {
    std::vector<Draw> draws;
    const std::u16string move = u"Move No. 12             ";
    for (UINT count = 0; count < 14; ++count) draws.push_back(Draw{true, move, count});
    draws.push_back(Draw{true, u"Move No. 13             ", 13});
    draws.push_back(Draw{true, u"Paused!", 7, true});
    draws.push_back(Draw{true, u" Game Over!", 11});
    Check(statusFont, kSideB, draws);
}

TEST_F(TextCompose, SlantedUnderlinedGlyphsThatOverlapEqualThemComposedAnew) {
    // Italic ink reaches into the next character's box, and the underline runs under all of them.
    std::vector<Draw> draws;
    for (const char16_t* t : {u"fff", u"ffff", u"ffl", u"//A", u"//V", u"W/V/", u"W/V"})
        draws.push_back(Draw{false, t});
    for (const char16_t* t : {u"ffff", u"fffl", u"ff"})
        draws.push_back(Draw{true, t, UINT(std::char_traits<char16_t>::length(t))});
    Check(slantedFont, kSideA, draws);
}

TEST_F(TextCompose, ATimeDrawnOverTheEdgeItCoversPresentsOnlyTheDigitsThatChange) {
    // As at every clock tick: the opaque time covers the half's top and right edge, which is drawn again after it.
    auto tick = [&](HWND w, const char16_t* time) {
        Apply(w, timeFont, kSideA, Draw{false, time});
        HDC dc = GetDC(w);
        RECT half = {0, 0, 240, 100};
        DrawEdge(dc, &half, EDGE_RAISED, BF_RECT);
        ReleaseDC(w, dc);
    };
    ShowWindow(windows[1], SW_HIDE);
    ShowWindow(windows[2], SW_HIDE);
    tick(windows[0], u"0:59:59");
    plat::ScreenPresent();
    uint64_t before = plat::ScreenPresentedPixels();
    tick(windows[0], u"0:59:59");
    plat::ScreenPresent();
    EXPECT_EQ(plat::ScreenPresentedPixels(), before) << "the same time and edge change nothing on screen";
    tick(windows[0], u"0:59:58");
    plat::ScreenPresent();
    uint64_t digit = plat::ScreenPresentedPixels() - before;
    EXPECT_GT(digit, 0u);
    EXPECT_LE(digit, 2400u) << "about the last digit's box, not the whole time's (about 170 x 47)";
    // What it shows is what a window that only ever showed the time shows: the text drawn again where it was
    // compares only what was drawn over it since, here the edge, a bar across it, or the digits it changes.
    auto bar = [&](HWND w) {
        HDC dc = GetDC(w);
        HBRUSH red = CreateSolidBrush(RGB(200, 0, 0));
        RECT across = {100, 30, 200, 75};  // over the time and below it, where it stays
        FillRect(dc, &across, red);
        DeleteObject(red);
        ReleaseDC(w, dc);
    };
    // The reference is drawn with nothing kept.
    auto reference = [&](const char16_t* time, bool withBar) {
        PushOutKept();
        if (withBar) bar(windows[1]);
        tick(windows[1], time);
    };
    reference(u"0:59:58", false);
    EXPECT_EQ(Differing(), 0) << "after a changed digit";
    tick(windows[0], u"0:59:58");  // kept again for this window
    bar(windows[0]);
    tick(windows[0], u"0:59:58");
    reference(u"0:59:58", true);
    EXPECT_EQ(Differing(), 0) << "after a bar across the time, and the same time again";
    tick(windows[0], u"0:59:58");
    bar(windows[0]);
    tick(windows[0], u"0:59:57");
    reference(u"0:59:57", true);
    EXPECT_EQ(Differing(), 0) << "after a bar across the time, and the next time";
}

}  // namespace
