// SPDX-License-Identifier: MIT
// Windows and messages of the platform core: creation, destruction, sent and posted messages, the order in which
// the queue hands out posted messages, WM_PAINT and WM_TIMER, input routing and focus.
#include "message_log.h"

#include "backend.h"
#include "gdi/screen.h"
#include "sdl_video.h"

#include <win/testing.h>

#include <gtest/gtest.h>

#include <functional>

using namespace test_support;

namespace {

// Each test starts with the logging window class set up and ends with the platform reset, so
// windows, timers and clock settings do not carry over to the next one.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartLoggedWindows();
    }
    void TearDown() override { platform_test::ResetPlatform(); }
    // The main window most tests use, at the default position and size. It is created visible, so
    // creation also leaves focus and paint messages behind; tests that count messages drain the
    // queue or clear the log first.
    HWND Main() {
        return CreateWindowExW(0, u"TestLog", u"Main", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    }
};

// Every paint fills its area white when `white()` says so, else black.
void PaintsFill(std::function<bool()> white) {
    // A hook sees each message before the usual handling, and returning true says that the message
    // is dealt with. The predicate is moved into the hook, and whatever it refers to must live as
    // long as windows can still paint.
    LogHook() = [white = std::move(white)](HWND w, UINT m, WPARAM, LPARAM) {
        if (m != WM_PAINT) return false;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        // Calls white() once per paint, which a predicate that flips its answer on each call
        // depends on. Filling only rcPaint keeps a small invalidation from touching pixels outside
        // it.
        FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(white() ? WHITE_BRUSH : BLACK_BRUSH)));
        // EndPaint closes the BeginPaint that validated the area; without that pair WM_PAINT would
        // be handed out again and again.
        EndPaint(w, &ps);
        return true;
    };
}

TEST_F(WindowTest, CreateSendsWmCreateInsideTheCallAndFillsTheScreenBelowTheTaskbar) {
    HWND seenInCreate = nullptr;
    LogHook() = [&](HWND w, UINT m, WPARAM, LPARAM lp) {
        if (m == WM_CREATE) {
            seenInCreate = w;
            // The string view on one side makes this compare the text and not two pointers.
            EXPECT_EQ(reinterpret_cast<CREATESTRUCTW*>(lp)->lpszName, std::u16string_view(u"Main"));
        }
        return false;
    };
    HWND w = Main();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(seenInCreate, w);
    RECT client, window;
    GetClientRect(w, &client);
    GetWindowRect(w, &window);
    // The screen is 240 x 320 and the taskbar takes the top 26 rows, which leaves 320 - 26 = 294
    // rows for the client area.
    EXPECT_EQ(client.right, 240);
    EXPECT_EQ(client.bottom, 294);
    EXPECT_EQ(window.top, 26);
    EXPECT_EQ(window.bottom, 320);
    EXPECT_EQ(FindWindowW(u"testlog", u"Main"), w) << "class and title compare without case";
    EXPECT_EQ(GetForegroundWindow(), w);
    auto order = MessagesOf(w);
    // The size is asserted first because order[0] is read next.
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], UINT(WM_CREATE));
    EXPECT_NE(std::find(order.begin(), order.end(), UINT(WM_SETFOCUS)), order.end()) << "showing gives the focus";
}

TEST_F(WindowTest, CreateFailsForUnknownClassAndWhenWmCreateRefuses) {
    EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    WNDCLASSW wc{};
    wc.lpszClassName = u"Refuses";
    // Answering WM_CREATE with -1 makes the creation fail. The lambda captures nothing, so it
    // converts to the plain function pointer the class needs.
    wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        return m == WM_CREATE ? -1 : DefWindowProcW(w, m, wp, lp);
    };
    // Asserted, because an unregistered class would also make the last creation return null, for
    // the wrong reason.
    ASSERT_TRUE(RegisterClassW(&wc));
    EXPECT_FALSE(RegisterClassW(&wc)) << "a class name registers once";
    EXPECT_EQ(CreateWindowExW(0, u"Refuses", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(WindowTest, CloseDestroysThroughDefWindowProcAndDestroySendsWmDestroyOnce) {
    HWND w = Main();
    MessageLog().clear();
    // With no hook set, WM_CLOSE reaches DefWindowProcW, which destroys the window within the
    // send, so the handle is already dead on the next line.
    SendMessageW(w, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(w));
    auto order = MessagesOf(w);
    EXPECT_EQ(std::count(order.begin(), order.end(), UINT(WM_DESTROY)), 1);
    // A dead handle is refused without harm: destroying and posting report failure, and sending
    // returns 0.
    EXPECT_FALSE(DestroyWindow(w));
    EXPECT_FALSE(PostMessageW(w, WM_USER, 0, 0));
    EXPECT_EQ(SendMessageW(w, WM_USER, 0, 0), 0);
}

TEST_F(WindowTest, SendRunsTheProcedureBeforeItReturnsAndPostWaitsForTheLoop) {
    HWND w = Main();
    MessageLog().clear();
    // The hook takes WM_USER + 1 for itself; the log records it all the same.
    LogHook() = [](HWND, UINT m, WPARAM, LPARAM) { return m == WM_USER + 1; };
    SendMessageW(w, WM_USER + 1, 7, 8);
    // Exactly one entry: a send runs the procedure at once and brings no queued message along.
    ASSERT_EQ(MessageLog().size(), 1u);
    EXPECT_EQ(MessageLog()[0].wParam, 7u);
    PostMessageW(w, WM_USER + 2, 0, 0);
    EXPECT_EQ(MessageLog().size(), 1u);
    DrainMessages();
    auto msgs = MessagesOf(w);
    // Counted by message id, since the drain may also deliver paints left over from the creation.
    EXPECT_EQ(std::count(msgs.begin(), msgs.end(), UINT(WM_USER + 2)), 1);
}

TEST_F(WindowTest, QueueOrderIsPostedThenQuitThenPaintThenTimer) {
    HWND w = Main();
    // The timer is made due first and the posted message and the quit come last, so the order seen
    // below cannot be the order of the requests.
    SetTimer(w, 5, 100, nullptr);
    platform_test::AdvanceClock(100);
    InvalidateRect(w, nullptr, FALSE);
    PostMessageW(w, WM_USER, 0, 0);
    PostQuitMessage(3);
    std::vector<UINT> seen;
    MSG msg;
    // GetMessageW returns 0 for WM_QUIT, which ends the loop with the exit code 3 in msg.wParam.
    while (GetMessageW(&msg, nullptr, 0, 0)) {
        seen.push_back(msg.message);
        DispatchMessageW(&msg);
    }
    EXPECT_EQ(msg.wParam, 3u);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), UINT(WM_USER));
    // Everything before the quit: only the posted message; paint and timer come after a new loop starts.
    EXPECT_EQ(seen.size(), 1u);
    std::vector<UINT> later;
    // A second loop picks up what the quit left waiting. It stops at the first timer message, or
    // after nine messages, so that a paint that is never validated cannot hang the test.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        later.push_back(msg.message);
        DispatchMessageW(&msg);
        if (msg.message == WM_TIMER || later.size() > 8) break;
    }
    auto timer = std::find(later.begin(), later.end(), UINT(WM_TIMER));
    ASSERT_NE(timer, later.end());
    // A timer that came first would mean no paint before it; the last check then allows nothing
    // but paints in front of the timer.
    ASSERT_NE(timer, later.begin()) << "paint comes before the timer";
    EXPECT_TRUE(std::all_of(later.begin(), timer, [](UINT m) { return m == WM_PAINT; }));
}

TEST_F(WindowTest, TimersFireWhenDueAndCallbackTimersNeverReachTheProcedure) {
    HWND w = Main();
    // Static, because a timer callback is a plain function pointer and its lambda can capture
    // nothing. It is set back by hand in case the test runs more than once in a process.
    static int callbackRuns = 0;
    callbackRuns = 0;
    UINT_PTR plain = SetTimer(w, 99, 250, nullptr);
    UINT_PTR withCallback = SetTimer(w, 98, 1000, [](HWND, UINT, UINT_PTR id, DWORD) {
        EXPECT_EQ(id, 98u);
        ++callbackRuns;
    });
    EXPECT_EQ(plain, 99u);
    EXPECT_EQ(withCallback, 98u);
    DrainMessages();
    MessageLog().clear();
    // Eight steps of 250 ms make 2000 ms: the 250 ms timer fires in every step and the 1000 ms one
    // twice. The drain belongs inside the loop, since expiries that are not collected do not add
    // up.
    for (int i = 0; i < 8; ++i) {
        platform_test::AdvanceClock(250);
        DrainMessages();
    }
    auto msgs = MessagesOf(w);
    EXPECT_EQ(std::count(msgs.begin(), msgs.end(), UINT(WM_TIMER)), 8);
    EXPECT_EQ(callbackRuns, 2);
    for (const auto& m : MessageLog()) {
        if (m.message == WM_TIMER) {
            EXPECT_EQ(m.wParam, 99u);
        }
    }
    EXPECT_TRUE(KillTimer(w, 99));
    EXPECT_FALSE(KillTimer(w, 99));
    // One more second lets the callback timer fire a third time, while the window's log stays
    // empty because the other timer is gone.
    platform_test::AdvanceClock(1000);
    MessageLog().clear();
    DrainMessages();
    EXPECT_TRUE(MessagesOf(w).empty());
    EXPECT_EQ(callbackRuns, 3);
}

TEST_F(WindowTest, ALateTimerFiresOnceNotOncePerMissedPeriod) {
    HWND w = Main();
    SetTimer(w, 1, 250, nullptr);
    DrainMessages();
    MessageLog().clear();
    // 3400 ms span 13 full periods of 250 ms, yet a single message is due.
    platform_test::AdvanceClock(3400);
    DrainMessages();
    auto msgs = MessagesOf(w);
    EXPECT_EQ(std::count(msgs.begin(), msgs.end(), UINT(WM_TIMER)), 1);
}

TEST_F(WindowTest, TickCountIsTheLowThirtyTwoBitsAndWraps) {
    // Starts 100 ms short of 2^32. Adding 300 ms gives 2^32 + 200, whose low 32 bits are 200.
    platform_test::UseManualClock((uint64_t(1) << 32) - 100);
    DWORD before = GetTickCount();
    EXPECT_EQ(before, 0xFFFFFF9Cu);
    platform_test::AdvanceClock(300);
    EXPECT_EQ(GetTickCount(), 200u);
    EXPECT_EQ(DWORD(GetTickCount() - before), 300u) << "unsigned differences survive the wrap";
    HWND w = Main();
    // Set after the wrap, with the tick count at 200, to show that due times still work on a clock
    // beyond 32 bits.
    SetTimer(w, 1, 250, nullptr);
    DrainMessages();
    MessageLog().clear();
    platform_test::AdvanceClock(250);
    DrainMessages();
    auto msgs = MessagesOf(w);
    EXPECT_EQ(std::count(msgs.begin(), msgs.end(), UINT(WM_TIMER)), 1);
}

TEST_F(WindowTest, TapsReachTheTopmostEnabledWindowInClientCoordinates) {
    HWND main = Main();
    // Placed in screen coordinates and owned by the main window, above which it lies. It has no
    // caption, so its client area starts at its corner and a tap at (30, 110) arrives as (10, 10).
    HWND popup = CreateWindowExW(0, u"TestLog", u"Popup", WS_POPUP | WS_VISIBLE, 20, 100, 100, 50, main, nullptr,
                                 nullptr, nullptr);
    DrainMessages();
    MessageLog().clear();
    platform_test::Tap(30, 110);  // inside the popup
    platform_test::Tap(10, 60);   // only the main window
    DrainMessages();
    // Collects the positions of the button-down messages one window got, x in the low word and y
    // in the high word.
    auto downs = [&](HWND w) {
        std::vector<LPARAM> out;
        for (const auto& m : MessageLog())
            if (m.window == w && m.message == WM_LBUTTONDOWN) out.push_back(m.lParam);
        return out;
    };
    ASSERT_EQ(downs(popup).size(), 1u);
    EXPECT_EQ(LOWORD(downs(popup)[0]), 10);
    EXPECT_EQ(HIWORD(downs(popup)[0]), 10);
    ASSERT_EQ(downs(main).size(), 1u);
    // The main window's client area starts below the taskbar, so screen row 60 is client row 34.
    EXPECT_EQ(HIWORD(downs(main)[0]), 60 - 26);

    EnableWindow(main, FALSE);
    MessageLog().clear();
    platform_test::Tap(10, 60);
    DrainMessages();
    EXPECT_TRUE(downs(main).empty()) << "a disabled window takes no taps";
    EnableWindow(popup, FALSE);
    platform_test::Tap(30, 110);
    DrainMessages();
    EXPECT_TRUE(downs(popup).empty());
}

TEST_F(WindowTest, KeysBecomeKeyAndCharMessagesAndAltMakesThemSystemMessages) {
    HWND w = Main();
    DrainMessages();
    // The messages from creation are dropped, because the whole sequence is compared below and one
    // extra message would fail it.
    MessageLog().clear();
    platform_test::Key('A', u'a');
    platform_test::Key(0xBF, u'/', FALT);
    DrainMessages();
    std::vector<std::pair<UINT, WPARAM>> got;
    for (const auto& m : MessageLog())
        if (m.window == w) got.push_back({m.message, m.wParam});
    // A key press gives three messages, with the character between down and up. Down and up carry
    // the virtual key, the middle one the character.
    std::vector<std::pair<UINT, WPARAM>> want{{WM_KEYDOWN, 'A'},     {WM_CHAR, u'a'},     {WM_KEYUP, 'A'},
                                              {WM_SYSKEYDOWN, 0xBF}, {WM_SYSCHAR, u'/'}, {WM_SYSKEYUP, 0xBF}};
    EXPECT_EQ(got, want);
}

TEST_F(WindowTest, GeometryOfChildrenAndOwnedWindows) {
    HWND main = Main();
    HWND dialog = CreateWindowExW(0, u"TestLog", u"Dlg", WS_POPUP | WS_CAPTION, 0, 0, 100, 80, main, nullptr, nullptr,
                                  nullptr);
    // For a child window the menu argument is its id, read back below through GWL_ID. Its position
    // counts from the dialog's client area.
    HWND child = CreateWindowExW(0, u"TestLog", u"", WS_CHILD | WS_VISIBLE, 5, 6, 30, 20, dialog,
                                 reinterpret_cast<HMENU>(1005), nullptr, nullptr);
    EXPECT_EQ(GetParent(dialog), main) << "a top-level window's parent is its owner";
    EXPECT_EQ(GetParent(child), dialog);
    RECT dr, cr;
    GetWindowRect(dialog, &dr);
    GetWindowRect(child, &cr);
    RECT dc;
    GetClientRect(dialog, &dc);
    EXPECT_EQ(dr.right - dr.left, 100);
    EXPECT_LT(dc.bottom, 80) << "the caption takes part of the height";
    // SWP_NOSIZE makes the zero width and height ignored. The dialog goes from (0, 0) to (29, 50),
    // and the child's screen position must move by the same amount.
    SetWindowPos(dialog, nullptr, 29, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT moved;
    GetWindowRect(child, &moved);
    EXPECT_EQ(moved.left - cr.left, 29);
    EXPECT_EQ(moved.top - cr.top, 50);
    EXPECT_EQ(GetWindowLongW(child, GWL_ID), 1005);
    // The dialog goes because the main window owns it, and the child because it lies inside the
    // dialog.
    DestroyWindow(main);
    EXPECT_FALSE(IsWindow(dialog)) << "owned windows go with their owner";
    EXPECT_FALSE(IsWindow(child));
}

TEST_F(WindowTest, EraseFillsTheClassBrushAndTheTaskbarShowsTheTitle) {
    HWND w = Main();
    UpdateWindow(w);
    DrainMessages();
    EXPECT_EQ(platform_test::ScreenPixel(120, 200), 0xC0C0C0u) << "light grey class brush";
    EXPECT_NE(platform_test::ScreenPixel(120, 10), 0xC0C0C0u) << "the taskbar covers the top rows";
}

TEST_F(WindowTest, FullScreenStateShowsAndHidesTheTaskbarsParts) {
    HWND w = Main();
    DrainMessages();
    // Both lambdas read the screen anew on each call. They use the COLORREF form because RGB()
    // keeps red in the low byte, unlike the 0xRRGGBB values of ScreenPixel.
    auto startIcon = [] { return platform_test::ScreenPixelColorref(6, 6); };       // its red pane
    auto sipButton = [] { return platform_test::ScreenPixelColorref(240 - 25, 8); };  // its light key block
    EXPECT_EQ(startIcon(), RGB(230, 60, 40)) << "the Start icon shows by default";
    EXPECT_EQ(sipButton(), RGB(220, 220, 220));
    // The program's own state: taskbar and input-panel button shown, Start icon hidden.
    EXPECT_TRUE(SHFullScreen(w, SHFS_SHOWTASKBAR | SHFS_SHOWSIPBUTTON | SHFS_HIDESTARTICON));
    // The queue is drained before each look, so that any repaint the call asked for is on the
    // screen.
    DrainMessages();
    EXPECT_NE(startIcon(), RGB(230, 60, 40));
    EXPECT_EQ(sipButton(), RGB(220, 220, 220));
    EXPECT_NE(platform_test::ScreenPixel(120, 10), 0xC0C0C0u) << "the taskbar still covers the top rows";
    EXPECT_TRUE(SHFullScreen(w, SHFS_HIDESIPBUTTON));
    DrainMessages();
    EXPECT_NE(sipButton(), RGB(220, 220, 220));
    EXPECT_TRUE(SHFullScreen(w, SHFS_SHOWSTARTICON | SHFS_SHOWSIPBUTTON));
    DrainMessages();
    EXPECT_EQ(startIcon(), RGB(230, 60, 40));
    EXPECT_FALSE(SHFullScreen(nullptr, SHFS_SHOWTASKBAR));
}

TEST_F(WindowTest, OnlyWhatChangedIsPresented) {
    // Each paint fills its area with the other of black and white, so that every paint changes pixels.
    bool white = false;
    // The first paint is white and the second black. An even number of paints before the small
    // change would swap the colours expected below.
    PaintsFill([&white] { return white = !white; });
    HWND w = Main();
    DrainMessages();
    plat::ScreenPresent();
    // The counter only grows, so the tests take differences. At least 240 x 294 = 70560 pixels
    // went out with the first frame.
    uint64_t before = plat::ScreenPresentedPixels();
    EXPECT_GE(before, uint64_t(240 * 294)) << "the first frame shows the window whole";
    // A 10 x 10 change is presented as little more than itself.
    RECT small{20, 30, 30, 40};
    InvalidateRect(w, &small, FALSE);
    DrainMessages();
    plat::ScreenPresent();
    uint64_t changed = plat::ScreenPresentedPixels() - before;
    EXPECT_GE(changed, 100u);
    // The change is 100 pixels; the limit of 400 leaves room for a somewhat larger rectangle but
    // not for whole rows of the window.
    EXPECT_LE(changed, 400u);
    // Client rows 30 to 39 are screen rows 56 to 65, so row 61 is inside. Column 25 lies in the
    // changed area and column 35 outside it.
    EXPECT_EQ(platform_test::ScreenPixel(25, 26 + 35), 0u) << "the second paint's black";
    EXPECT_EQ(platform_test::ScreenPixel(35, 26 + 35), 0xFFFFFFu) << "outside it the first paint's white";
    // Nothing changed, nothing presented.
    before = plat::ScreenPresentedPixels();
    DrainMessages();
    plat::ScreenPresent();
    EXPECT_EQ(plat::ScreenPresentedPixels(), before);
}

// Whether the desktop window shows every screen pixel where its placement puts it, magnified as it says.
::testing::AssertionResult WindowShowsTheScreen() {
    // Presents first, so the window is compared with what has been drawn up to now. The surface is
    // fetched on each call because SDL replaces it when the window changes size.
    plat::ScreenPresent();
    SDL_Surface* s = SDL_GetWindowSurface(plat::SdlMainWindow());
    if (!s) return ::testing::AssertionFailure() << "no window surface";
    int x0 = 0, y0 = 0, scale = 1;
    plat::SdlScreenPlacement(&x0, &y0, &scale);
    // Walks window pixels and divides by the scale to find the screen pixel: at scale 2, columns 0
    // and 1 both show screen column 0.
    for (int y = 0; y < 320 * scale; ++y)
        for (int x = 0; x < 240 * scale; ++x) {
            // The pitch is in bytes, so the row is found on a byte pointer before the cast to
            // 32-bit pixels. The mask drops the top byte, which holds no colour.
            uint32_t shown = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                                                size_t(y0 + y) * size_t(s->pitch))[x0 + x] & 0xFFFFFF;
            uint32_t screen = platform_test::ScreenPixel(x / scale, y / scale);
            if (shown != screen)
                return ::testing::AssertionFailure() << "screen pixel " << x / scale << "," << y / scale << " is "
                                                     << std::hex << screen << ", the window shows " << shown;
        }
    return ::testing::AssertionSuccess();
}

// Whether the screen is composed straight into the window's own pixels.
bool ComposedInTheWindow() {
    // Compares addresses, not colours: the framebuffer must start at the window pixel where the
    // placement puts the screen's corner. The pitch is divided by 4 to count in 32-bit pixels, and
    // without a surface the answer is false.
    SDL_Surface* s = SDL_GetWindowSurface(plat::SdlMainWindow());
    int x0 = 0, y0 = 0, scale = 1;
    plat::SdlScreenPlacement(&x0, &y0, &scale);
    return s && plat::ScreenFramebuffer().first ==
                    static_cast<uint32_t*>(s->pixels) + size_t(y0) * size_t(s->pitch / 4) + size_t(x0);
}

TEST_F(WindowTest, UnmagnifiedTheScreenIsComposedInTheWindowsPixelsAndWhollyAgainWhereTheyAreMadeAnew) {
    bool white = true;
    PaintsFill([&white] { return white; });
    HWND w = Main();
    // Sizes the desktop may give the window whatever the scale it was opened at.
    SDL_SetWindowMinimumSize(plat::SdlMainWindow(), 1, 1);
    // Takes a new size through every stage: SDL collects its events, the platform acts on them,
    // and the message loop does the repainting. Skipping one would test a half-finished resize.
    auto resize = [](int width, int height) {
        SDL_SetWindowSize(plat::SdlMainWindow(), width, height);
        SDL_PumpEvents();
        plat::SdlPumpEvents();
        DrainMessages();
    };
    // Unmagnified with room around: composed in place, the dark fill around it.
    resize(300, 400);
    // A scale of 0 cannot be a real answer, so the assertion also shows that the call wrote its
    // outputs. In 300 x 400 only one whole 240 x 320 screen fits, hence scale 1.
    int x0 = 0, y0 = 0, scale = 0;
    plat::SdlScreenPlacement(&x0, &y0, &scale);
    ASSERT_EQ(scale, 1);
    EXPECT_TRUE(WindowShowsTheScreen());
    EXPECT_TRUE(ComposedInTheWindow());
    SDL_Surface* s = SDL_GetWindowSurface(plat::SdlMainWindow());
    // The window's first pixel lies outside the screen's area and shows the fill colour.
    EXPECT_EQ(static_cast<const uint32_t*>(s->pixels)[0] & 0xFFFFFF, 0x202020u);

    // A change is composed there and presented as itself.
    white = false;
    RECT small{20, 30, 30, 40};
    InvalidateRect(w, &small, FALSE);
    DrainMessages();
    // Read after the repaint but before WindowShowsTheScreen presents it, so the difference is
    // this change alone.
    uint64_t before = plat::ScreenPresentedPixels();
    EXPECT_TRUE(WindowShowsTheScreen());
    EXPECT_EQ(platform_test::ScreenPixel(25, 26 + 35), 0u);
    EXPECT_LE(plat::ScreenPresentedPixels() - before, 400u);

    // Another size: SDL makes the window's pixels anew, and the whole screen is composed into them.
    resize(260, 340);
    EXPECT_TRUE(WindowShowsTheScreen());
    EXPECT_TRUE(ComposedInTheWindow());
    EXPECT_EQ(platform_test::ScreenPixel(25, 26 + 35), 0u) << "the change survives the move";

    // Magnified, the screen keeps pixels of its own and the window shows them at twice the size.
    resize(480, 640);
    plat::SdlScreenPlacement(&x0, &y0, &scale);
    ASSERT_EQ(scale, 2);
    EXPECT_FALSE(ComposedInTheWindow());
    EXPECT_TRUE(WindowShowsTheScreen());
    resize(240, 320);
    EXPECT_TRUE(WindowShowsTheScreen());
    EXPECT_TRUE(ComposedInTheWindow());
}

TEST_F(WindowTest, TheDesktopWindowCarriesTheMainTitleAndItsCloseButtonClosesTheMainWindow) {
    HWND w = Main();
    ASSERT_NE(plat::SdlMainWindow(), nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(plat::SdlMainWindow()), "Main");
    SetWindowTextW(w, u"Renamed");
    // The new title is expected at once, with no message loop in between.
    EXPECT_STREQ(SDL_GetWindowTitle(plat::SdlMainWindow()), "Renamed");
    DrainMessages();
    MessageLog().clear();
    // The desktop's close button, as SDL reports it.
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    // The event must carry the id of this very window. PushEvent returns 1 only when the event was
    // really queued.
    close.window.windowID = SDL_GetWindowID(plat::SdlMainWindow());
    ASSERT_EQ(SDL_PushEvent(&close), 1);
    // Pumping turns the SDL event into a message for the main window, and the drain after it lets
    // the window act on that.
    plat::ActiveBackend().video->pump();
    DrainMessages();
    auto msgs = MessagesOf(w);
    EXPECT_NE(std::find(msgs.begin(), msgs.end(), UINT(WM_CLOSE)), msgs.end());
    EXPECT_FALSE(IsWindow(w)) << "the default WM_CLOSE destroys it";
}

}  // namespace
