// SPDX-License-Identifier: MIT
// The halves as accessible parts: their names, and when their changes are told: at once on the start tap, a
// press, a pause and the flag, at most once a second while a clock runs, and never while nothing listens.
#include <gtest/gtest.h>

#include "app_run.h"
#include "clock/accessible_board.h"
#include "user/accessible_parts.h"

#include <string>
#include <vector>

using namespace app_test;

namespace {

struct Told {
    uint64_t at;
    LONG child;
    std::u16string name;
};

class AccessibleBoard : public ::testing::Test {
protected:
    void SetUp() override {
        plat::SetAccessibleEventListener([this](DWORD event, HWND window, LONG object, LONG child) {
            if (event != EVENT_OBJECT_NAMECHANGE || object != OBJID_CLIENT) return;
            for (const auto& part : plat::AccessiblePartsOf(window))
                if (part.id == child) told.push_back({now, child, part.name});
        });
    }
    void TearDown() override {
        plat::SetAccessibleEventListener(nullptr);
        plat::SetAccessibilityActive(false);
    }
    std::vector<Told> Of(LONG child, uint64_t from, uint64_t to) const {
        std::vector<Told> found;
        for (const Told& t : told)
            if (t.child == child && t.at >= from && t.at < to) found.push_back(t);
        return found;
    }
    std::vector<Told> told;
    uint64_t now = 0;  // ms of the test's clock since the start tap, stepped with it
};

TEST_F(AccessibleBoard, NamesAreToldAtOnceOnPressesAndPausesAndAtMostOnceASecondWhileRunning) {
    plat::SetAccessibilityActive(true);
    std::vector<plat::AccessiblePart> atStart;
    ProgramRun run;
    run.Step([&] {
        atStart = plat::AccessiblePartsOf(MainWindow());
        now = 1;
        TapClient(120, 200);
    });
    for (int i = 0; i < 40; ++i) {  // 10 s of side A's clock in quarter seconds
        run.Step([&] {
            platform_test::AdvanceClock(250);
            now += 250;
        });
    }
    run.Step([&] {
        now = 20'000;
        PostCommand(IDM_PAUSE);
    });
    run.Step([] {});
    EXPECT_EQ(run.Run(), 0);

    ASSERT_EQ(atStart.size(), 2u);
    EXPECT_EQ(atStart[0].name, u"Side A, white, 5 minutes left, move 0, waiting");
    EXPECT_EQ(atStart[1].name, u"Side B, black, 5 minutes left, move 0, press to start");
    EXPECT_EQ(atStart[0].role, DWORD(ROLE_SYSTEM_CLOCK));
    EXPECT_EQ(atStart[1].rect.top, 134);

    // The start tap: both at once.
    auto tapA = Of(HALF_PART_A, 1, 2), tapB = Of(HALF_PART_B, 1, 2);
    ASSERT_EQ(tapA.size(), 1u);
    ASSERT_EQ(tapB.size(), 1u);
    EXPECT_EQ(tapA[0].name, u"Side A, white, 5 minutes left, move 1, running");
    EXPECT_EQ(tapB[0].name, u"Side B, black, 5 minutes left, move 0, waiting");
    // Running: side A's time told at most once a second, and told; side B's, which does not change, never.
    auto running = Of(HALF_PART_A, 2, 10'002);
    EXPECT_GE(running.size(), 8u);
    EXPECT_LE(running.size(), 10u);
    for (size_t i = 1; i < running.size(); ++i) EXPECT_GE(running[i].at - running[i - 1].at, 1000u);
    EXPECT_TRUE(Of(HALF_PART_B, 2, 10'002).empty());
    EXPECT_EQ(running.back().name.find(u"Side A, white, 4 minutes 5"), 0u);
    // The pause: at once.
    auto paused = Of(HALF_PART_A, 20'000, 20'001);
    ASSERT_EQ(paused.size(), 1u);
    EXPECT_NE(paused[0].name.find(u", paused"), std::u16string::npos);
}

// A press taken back and clocks set by hand change what both halves say: told at once, not at the next tick.
TEST_F(AccessibleBoard, UndoAndAdjustedClocksAreToldAtOnce) {
    plat::SetAccessibilityActive(true);
    ProgramRun run;
    run.Step([&] {
        now = 1;
        TapClient(120, 200);
    });
    run.Step([&] {
        platform_test::AdvanceClock(2000);
        now = 2000;
        TapClient(120, 60);  // side A's press: side B runs
    });
    run.Step([&] {
        platform_test::AdvanceClock(200);
        now = 3000;
        PostCommand(IDM_UNDO_PRESS);
    });
    run.Step([&] {
        platform_test::AdvanceClock(200);
        now = 4000;
        PostCommand(IDM_ADJUST_CLOCKS);
    });
    run.Step([] {
        HWND dialog = FindCaption(u"Adjust clocks");
        SetDlgItemTextW(dialog, IDC_MINUTES_LEFT_B, u"3");
        SetDlgItemTextW(dialog, IDC_SECONDS_LEFT_B, u"0");
        platform_test::Key(VK_RETURN, u'\r');
    });
    run.Step([] {});
    EXPECT_EQ(run.Run(), 0);

    auto undoneA = Of(HALF_PART_A, 3000, 3001), undoneB = Of(HALF_PART_B, 3000, 3001);
    ASSERT_EQ(undoneA.size(), 1u);
    ASSERT_EQ(undoneB.size(), 1u);
    EXPECT_NE(undoneA[0].name.find(u"move 1, running"), std::u16string::npos) << "side A runs again";
    EXPECT_NE(undoneB[0].name.find(u"move 0, waiting"), std::u16string::npos);
    auto adjustedB = Of(HALF_PART_B, 4000, 4001);
    ASSERT_FALSE(adjustedB.empty());
    EXPECT_EQ(adjustedB.back().name, u"Side B, black, 3 minutes left, move 0, waiting");
}

TEST_F(AccessibleBoard, NothingIsBuiltOrToldWhileNoneListens) {
    ProgramRun run;
    run.Step([] { TapClient(120, 200); }).Advance(3000).Step([&] {
        EXPECT_TRUE(plat::AccessiblePartsOf(MainWindow()).empty());
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(told.empty());
}

}  // namespace
