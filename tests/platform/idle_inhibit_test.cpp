// SPDX-License-Identifier: MIT
// The desktop's idle inhibit that SystemIdleTimerReset holds: from a reset until the timer making the resets
// is killed or its window destroyed, or until no reset came for the idle time-out, under the test's clock.
#include "user/power.h"
#include "registry/registry.h"

#include "message_log.h"

#include <win/testing.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace test_support;

namespace {

constexpr UINT_PTR kResetTimer = 98;
constexpr UINT_PTR kOtherTimer = 7;
constexpr UINT kPeriod = 2000;  // a keep-awake period for the 3 s time-out below
constexpr UINT kHold = 4000;    // that time-out and a second: how long one reset holds the inhibit

void CALLBACK ResetProc(HWND, UINT, UINT_PTR, DWORD) { SystemIdleTimerReset(); }
void CALLBACK OtherProc(HWND, UINT, UINT_PTR, DWORD) {}

class IdleInhibitTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::error_code ignored;
        std::filesystem::remove(plat::RegistryFilePath(), ignored);
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Pendrall\\Platform\\Power", 0, nullptr,
                                  REG_OPTION_NON_VOLATILE, 0, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        DWORD seconds = 3;
        RegSetValueExW(key, u"BatteryIdleTimeout", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&seconds),
                       sizeof seconds);
        RegCloseKey(key);
        StartLoggedWindows();
        window_ = CreateWindowExW(0, u"TestLog", u"Main", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override { platform_test::ResetPlatform(); }

    void Advance(UINT ms) {
        platform_test::AdvanceClock(ms);
        DrainMessages();
    }

    HWND window_ = nullptr;
};

TEST_F(IdleInhibitTest, HeldFromTheFirstTimerResetWhileTheResetsKeepComing) {
    ASSERT_NE(SetTimer(window_, kResetTimer, kPeriod, ResetProc), 0u);
    Advance(kPeriod - 1);
    EXPECT_FALSE(plat::PowerAwakeHeld()) << "held before the first reset";
    Advance(1);
    EXPECT_TRUE(plat::PowerAwakeHeld());
    for (int i = 0; i < 20; ++i) {
        Advance(kPeriod / 2);
        ASSERT_TRUE(plat::PowerAwakeHeld()) << "let go while resets came, after " << i << " half periods";
    }
}

// What ends a hold that a reset timer took, and what must not.
struct EndCase {
    const char* name;
    std::function<void(HWND window, HWND other)> act;
    bool released;
};

class IdleInhibitEnd : public IdleInhibitTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(IdleInhibitEnd, TheHoldEndsWithTheTimerThatMadeTheResets) {
    HWND other = CreateWindowExW(0, u"TestLog", u"Other", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    SetTimer(window_, kResetTimer, kPeriod, ResetProc);
    SetTimer(window_, kOtherTimer, 60000, OtherProc);
    SetTimer(other, kResetTimer, 60000, OtherProc);
    Advance(kPeriod);
    ASSERT_TRUE(plat::PowerAwakeHeld());
    GetParam().act(window_, other);
    EXPECT_EQ(plat::PowerAwakeHeld(), !GetParam().released);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, IdleInhibitEnd,
    ::testing::Values(
        EndCase{"ResetTimerKilled", [](HWND w, HWND) { KillTimer(w, kResetTimer); }, true},
        EndCase{"WindowDestroyed", [](HWND w, HWND) { DestroyWindow(w); }, true},
        EndCase{"PlatformReset", [](HWND, HWND) { platform_test::ResetPlatform(); }, true},
        EndCase{"ShutdownRelease", [](HWND, HWND) { plat::PowerReleaseAwake(); }, true},
        EndCase{"OtherTimerOfTheWindowKilled", [](HWND w, HWND) { KillTimer(w, kOtherTimer); }, false},
        EndCase{"SameIdOnAnotherWindowKilled", [](HWND, HWND o) { KillTimer(o, kResetTimer); }, false},
        EndCase{"AnotherWindowDestroyed", [](HWND, HWND o) { DestroyWindow(o); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IdleInhibitTest, ADirectResetHoldsUntilTheIdleTimeOutPassesWithoutAnother) {
    SystemIdleTimerReset();
    EXPECT_TRUE(plat::PowerAwakeHeld());
    Advance(kHold - 1000);
    SystemIdleTimerReset();  // a reset in time starts the hold's count again
    Advance(kHold - 1);
    EXPECT_TRUE(plat::PowerAwakeHeld());
    Advance(1);
    EXPECT_FALSE(plat::PowerAwakeHeld()) << "still held a whole idle time-out after the last reset";
    Advance(kHold * 3);
    EXPECT_FALSE(plat::PowerAwakeHeld());
}

TEST_F(IdleInhibitTest, ATimerThatStopsResettingWithoutBeingKilledLetsGoAfterTheTimeOut) {
    int calls = 0;
    static int* counter = nullptr;
    counter = &calls;
    // Resets only twice, then keeps firing without one (as a callback that changed its mind would).
    SetTimer(window_, kResetTimer, kPeriod, [](HWND, UINT, UINT_PTR, DWORD) {
        if (++*counter <= 2) SystemIdleTimerReset();
    });
    Advance(kPeriod);
    Advance(kPeriod);  // the last reset: held until kHold after it
    Advance(kHold - 1);
    EXPECT_TRUE(plat::PowerAwakeHeld());
    Advance(1);
    EXPECT_FALSE(plat::PowerAwakeHeld());
    EXPECT_EQ(calls, 3) << "the timer went on firing without a reset";
}

}  // namespace
