// SPDX-License-Identifier: MIT
// The idle time-outs and the idle countdown: registry overrides, the headless answer, and the X server's
// screen saver (on a private Xvfb when one is installed); and the real program keeping that X server awake
// through a game.
#include "registry/registry.h"
#include "x11/x11.h"

#include <win/platform.h>

#include <SDL.h>
#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool, Status) would clash with names inside it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/saver.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr char16_t kPowerKey[] = u"Software\\Pendrall\\Platform\\Power";

void SetValue(LPCWSTR keyPath, LPCWSTR name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, 0, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
}

void SetOverride(LPCWSTR name, DWORD type, const void* data, DWORD size) { SetValue(kPowerKey, name, type, data, size); }
void SetOverride(LPCWSTR name, DWORD seconds) { SetOverride(name, REG_DWORD, &seconds, sizeof seconds); }

struct Answer {
    BOOL ok;
    DWORD value;
};

Answer Query(UINT action) {
    DWORD value = 0xDEADBEEF;
    BOOL ok = SystemParametersInfoW(action, 0, &value, 0);
    return {ok, value};
}

// Every case starts from an empty registry, also when all of them run in one process.
class PowerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::error_code ignored;
        std::filesystem::remove(plat::RegistryFilePath(), ignored);
    }
};

// ---- Without an X server (SDL's dummy video driver) -------------------------------------------------------

TEST_F(PowerTest, HeadlessTimeOutsReportFailureAndNever) {
    EXPECT_EQ(plat::X11Display(), nullptr) << "the dummy driver has no X server";
    SetLastError(0);
    for (UINT action : {UINT(SPI_GETBATTERYIDLETIMEOUT), UINT(SPI_GETEXTERNALIDLETIMEOUT)}) {
        Answer a = Query(action);
        EXPECT_FALSE(a.ok) << action;
        EXPECT_EQ(a.value, 0u) << "a caller that ignores the result sees 'never'";
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
    }
    Answer wakeup = Query(SPI_GETWAKEUPIDLETIMEOUT);
    EXPECT_TRUE(wakeup.ok);
    EXPECT_EQ(wakeup.value, 0u);
    SystemIdleTimerReset();  // nothing to reset; must simply return
}

TEST_F(PowerTest, HeadlessReadingCreatesNoRegistryFile) {
    for (UINT action : {252u, 254u, 256u}) Query(action);
    EXPECT_FALSE(std::filesystem::exists(plat::RegistryFilePath()));
}

TEST_F(PowerTest, HeadlessOtherActionsAndNullOutputsAreRefused) {
    DWORD value = 77;
    EXPECT_FALSE(SystemParametersInfoW(253, 0, &value, 0));
    EXPECT_FALSE(SystemParametersInfoW(0, 0, &value, 0));
    EXPECT_EQ(value, 77u);
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETWAKEUPIDLETIMEOUT, 0, nullptr, 0));
}

// ---- Registry overrides -----------------------------------------------------------------------------------

TEST_F(PowerTest, OverrideEachValueOverridesItsTimeOut) {
    SetOverride(u"BatteryIdleTimeout", 180);
    SetOverride(u"ExternalIdleTimeout", 60);
    SetOverride(u"WakeupIdleTimeout", 30);
    const std::pair<UINT, DWORD> cases[] = {
        {SPI_GETBATTERYIDLETIMEOUT, 180}, {SPI_GETEXTERNALIDLETIMEOUT, 60}, {SPI_GETWAKEUPIDLETIMEOUT, 30}};
    for (auto [action, seconds] : cases) {
        Answer a = Query(action);
        EXPECT_TRUE(a.ok) << action;
        EXPECT_EQ(a.value, seconds) << action;
    }
}

TEST_F(PowerTest, OverrideMissingOrMistypedValuesFallBack) {
    SetOverride(u"BatteryIdleTimeout", 0);  // 0 is a value of its own: never
    SetOverride(u"ExternalIdleTimeout", REG_SZ, u"60", 6);
    uint16_t shortValue = 60;
    SetOverride(u"WakeupIdleTimeout", REG_DWORD, &shortValue, sizeof shortValue);
    Answer battery = Query(SPI_GETBATTERYIDLETIMEOUT);
    EXPECT_TRUE(battery.ok);
    EXPECT_EQ(battery.value, 0u);
    Answer external = Query(SPI_GETEXTERNALIDLETIMEOUT);
    EXPECT_FALSE(external.ok) << "a string is no override; no X server behind it";
    EXPECT_EQ(external.value, 0u);
    Answer wakeup = Query(SPI_GETWAKEUPIDLETIMEOUT);
    EXPECT_TRUE(wakeup.ok);
    EXPECT_EQ(wakeup.value, 0u) << "two bytes are no REG_DWORD";
}

TEST_F(PowerTest, OverrideValuesAreReadAtEachCall) {
    SetOverride(u"BatteryIdleTimeout", 120);
    EXPECT_EQ(Query(SPI_GETBATTERYIDLETIMEOUT).value, 120u);
    SetOverride(u"BatteryIdleTimeout", 45);
    EXPECT_EQ(Query(SPI_GETBATTERYIDLETIMEOUT).value, 45u);
}

// ---- On an X server ---------------------------------------------------------------------------------------

// Starts `argv` with no input or output but `keepFd`, tied to this process: it is killed when the test process
// ends, also when a crash or a time-out ends it before its tear-down. Exit status 127: it could not be run.
pid_t SpawnTied(char* const argv[], int keepFd = -1) {
    pid_t parent = getpid();
    pid_t child = fork();
    if (child != 0) return child;
    // Only async-signal-safe calls from here on.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
    int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
    for (int fd = 3; fd < 256; ++fd)
        if (fd != keepFd) close(fd);
    execvp(argv[0], argv);
    _exit(127);
}

// A private Xvfb from the suite's shared starter (tests/support/xvfb.py), ended by its process id.
class XvfbTest : public PowerTest {
protected:
    void SetUp() override {
        PowerTest::SetUp();
        std::string command = "python3 '" PENDRALL_SOURCE_DIR "/tests/support/xvfb.py' 320x240 /dev/null";
        FILE* starter = popen(command.c_str(), "r");
        ASSERT_NE(starter, nullptr);
        char line[64] = {};
        bool got = std::fgets(line, sizeof line, starter) != nullptr;
        int status = pclose(starter);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 127) GTEST_SKIP() << "Xvfb is not installed";
        int number = -1, pid = 0;
        ASSERT_TRUE(got && std::sscanf(line, ":%d %d", &number, &pid) == 2) << "Xvfb did not start";
        server_ = pid_t(pid);
        display_ = ":" + std::to_string(number);
        setenv("DISPLAY", display_.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
        probe_ = XOpenDisplay(display_.c_str());
        ASSERT_NE(probe_, nullptr);
    }
    void TearDown() override {
        plat::X11Close();
        if (probe_) XCloseDisplay(probe_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (server_ > 0) {
            kill(server_, SIGTERM);
            // Not our child (the starter left it in a session of its own): wait for it to be gone.
            for (int i = 0; i < 500 && kill(server_, 0) == 0; ++i) usleep(10000);
        }
    }

    pid_t server_ = 0;
    std::string display_;
    Display* probe_ = nullptr;  // the test's own connection, as another client of the server
};

TEST_F(XvfbTest, TimeOutsComeFromTheScreenSaver) {
    XSetScreenSaver(probe_, 600, 0, DefaultBlanking, DefaultExposures);
    XSync(probe_, False);
    ASSERT_NE(plat::X11Display(), nullptr);
    EXPECT_EQ(Query(SPI_GETBATTERYIDLETIMEOUT).value, 600u);
    EXPECT_EQ(Query(SPI_GETEXTERNALIDLETIMEOUT).value, 600u);
    EXPECT_TRUE(Query(SPI_GETEXTERNALIDLETIMEOUT).ok);
    Answer wakeup = Query(SPI_GETWAKEUPIDLETIMEOUT);
    EXPECT_TRUE(wakeup.ok);
    EXPECT_EQ(wakeup.value, 0u);

    XSetScreenSaver(probe_, 0, 0, DefaultBlanking, DefaultExposures);
    XSync(probe_, False);
    Answer off = Query(SPI_GETBATTERYIDLETIMEOUT);
    EXPECT_TRUE(off.ok);
    EXPECT_EQ(off.value, 0u) << "a disabled screen saver never idles off";
}

TEST_F(XvfbTest, RegistryOverridesWinOverTheScreenSaver) {
    XSetScreenSaver(probe_, 600, 0, DefaultBlanking, DefaultExposures);
    XSync(probe_, False);
    SetOverride(u"BatteryIdleTimeout", 42);
    EXPECT_EQ(Query(SPI_GETBATTERYIDLETIMEOUT).value, 42u);
    EXPECT_EQ(Query(SPI_GETEXTERNALIDLETIMEOUT).value, 600u);
}

// The MIT-SCREEN-SAVER extension tells whether the saver is on; libXss is loaded only for this check.
struct SaverInfo {
    Window window;
    int state;
    int kind;
    unsigned long tilOrSince;
    unsigned long idle;
    unsigned long eventMask;
};

TEST_F(XvfbTest, IdleTimerResetEndsARunningScreenSaver) {
    void* xss = dlopen("libXss.so.1", RTLD_NOW);
    if (!xss) GTEST_SKIP() << "libXss is not installed";
    auto query = reinterpret_cast<int (*)(Display*, Drawable, SaverInfo*)>(dlsym(xss, "XScreenSaverQueryInfo"));
    ASSERT_NE(query, nullptr);
    SaverInfo info{};
    XSetScreenSaver(probe_, 600, 0, DefaultBlanking, DefaultExposures);
    XForceScreenSaver(probe_, ScreenSaverActive);
    XSync(probe_, False);
    ASSERT_TRUE(query(probe_, DefaultRootWindow(probe_), &info));
    ASSERT_EQ(info.state, ScreenSaverOn);

    SystemIdleTimerReset();
    XSync(plat::X11Display(), False);  // a round trip on that connection: the server has acted on the reset
    ASSERT_TRUE(query(probe_, DefaultRootWindow(probe_), &info));
    EXPECT_EQ(info.state, ScreenSaverOff);
}

// ---- The real program on an X server ----------------------------------------------------------------------

// The program under test, on the fixture's Xvfb, ended by its process id.
class ProgramOnXvfb : public XvfbTest {
protected:
    using Clock = std::chrono::steady_clock;

    void SetUp() override {
        XvfbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(access(PENDRALL_BINARY, X_OK), 0) << "build the program first: " << PENDRALL_BINARY;
        xss_ = dlopen("libXss.so.1", RTLD_NOW);
        xtst_ = dlopen("libXtst.so.6", RTLD_NOW);
        if (!xss_ || !xtst_) GTEST_SKIP() << "libXss or libXtst is not installed";
        queryInfo_ = reinterpret_cast<QueryInfo>(dlsym(xss_, "XScreenSaverQueryInfo"));
        fakeMotion_ = reinterpret_cast<FakeMotion>(dlsym(xtst_, "XTestFakeMotionEvent"));
        fakeButton_ = reinterpret_cast<FakeButton>(dlsym(xtst_, "XTestFakeButtonEvent"));
        ASSERT_TRUE(queryInfo_ && fakeMotion_ && fakeButton_);
    }
    void TearDown() override {
        if (program_ > 0) {
            kill(program_, SIGKILL);
            waitpid(program_, nullptr, 0);
        }
        // The libraries stay loaded: the extensions leave hooks in the display that XCloseDisplay calls.
        XvfbTest::TearDown();
    }

    // Starts the program with its handheld screen unscaled, so that screen pixels are window pixels.
    void Start() {
        setenv("PENDRALL_SCALE", "1", 1);
        setenv("PENDRALL_SCREEN", "240x320@96", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        char* argv[] = {const_cast<char*>(PENDRALL_BINARY), nullptr};
        program_ = SpawnTied(argv);
        ASSERT_GT(program_, 0);
    }

    // Waits until the program's window shows side B's colour at the point a player would tap to start.
    bool WaitForBoard(int timeoutMs) {
        auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < deadline) {
            if (FindBoard()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // A stylus tap: the pointer moves there and the first button goes down and up, as real input the X server
    // counts against its idle time.
    void TapAt(int x, int y) {
        fakeMotion_(probe_, 0, x, y, 0);
        fakeButton_(probe_, 1, True, 0);
        fakeButton_(probe_, 1, False, 0);
        XSync(probe_, False);
    }

    // The X server's idle time, in milliseconds since the last input or reset.
    unsigned long IdleMs() {
        SaverInfo info{};
        if (!queryInfo_(probe_, DefaultRootWindow(probe_), &info)) return 0;
        return info.idle;
    }

    // The longest idle time seen while sampling for `ms`.
    unsigned long LongestIdleOver(int ms) {
        unsigned long longest = 0;
        auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            longest = std::max(longest, IdleMs());
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return longest;
    }

    int tapX_ = 0, tapY_ = 0;  // the start tap's screen point, inside side B's half

private:
    using QueryInfo = int (*)(Display*, Drawable, SaverInfo*);
    using FakeMotion = int (*)(Display*, int, int, int, unsigned long);
    using FakeButton = int (*)(Display*, unsigned int, Bool, unsigned long);

    // The mapped top-level window of 240 x 320, and side B's colour on it two thirds of the way down.
    bool FindBoard() {
        Window root = DefaultRootWindow(probe_), parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(probe_, root, &root, &parent, &children, &count)) return false;
        bool found = false;
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(probe_, children[i], &a) || a.map_state != IsViewable) continue;
            if (a.width != 240 || a.height != 320) continue;
            int x = a.x + 120, y = a.y + 213;
            XImage* image = XGetImage(probe_, root, x, y, 1, 1, AllPlanes, ZPixmap);
            if (!image) continue;
            unsigned long pixel = XGetPixel(image, 0, 0);
            XDestroyImage(image);
            found = (pixel & 0xFFFFFF) == 0xAC8536;  // side B's colour, 0x3685AC as a COLORREF
            tapX_ = x, tapY_ = y;
        }
        XFree(children);
        return found;
    }

    pid_t program_ = 0;
    void* xss_ = nullptr;
    void* xtst_ = nullptr;
    QueryInfo queryInfo_ = nullptr;
    FakeMotion fakeMotion_ = nullptr;
    FakeButton fakeButton_ = nullptr;
};

// A 3 s screen-saver time-out gives a keep-awake period of 2 s. Real time: each case runs for some seconds.
constexpr int kSaverSeconds = 3;

TEST_F(ProgramOnXvfb, KeepAwakeHoldsTheIdleTimeBelowTheScreenSaverTimeOut) {
    DWORD on = 1;
    SetValue(u"Software\\Orvane\\Pendrall", u"DisablePowerSave", REG_DWORD, &on, sizeof on);
    XSetScreenSaver(probe_, kSaverSeconds, 0, DefaultBlanking, DefaultExposures);
    XSync(probe_, False);
    Start();
    ASSERT_TRUE(WaitForBoard(20000)) << "the program's board did not appear";
    TapAt(tapX_, tapY_);
    unsigned long longest = LongestIdleOver(3 * kSaverSeconds * 1000);
    EXPECT_LT(longest, unsigned(kSaverSeconds * 1000)) << "the screen saver would have started";
    EXPECT_GT(longest, 1000u) << "only the keep-awake timer, a second short of the time-out, resets the count";
}

TEST_F(ProgramOnXvfb, WithoutKeepAwakeTheIdleTimeGrows) {
    DWORD off = 0;
    SetValue(u"Software\\Orvane\\Pendrall", u"DisablePowerSave", REG_DWORD, &off, sizeof off);
    XSetScreenSaver(probe_, kSaverSeconds, 0, DefaultBlanking, DefaultExposures);
    XSync(probe_, False);
    Start();
    ASSERT_TRUE(WaitForBoard(20000)) << "the program's board did not appear";
    TapAt(tapX_, tapY_);
    EXPECT_GT(LongestIdleOver(kSaverSeconds * 1000 + 1500), unsigned(kSaverSeconds * 1000 + 500));
}

}  // namespace
