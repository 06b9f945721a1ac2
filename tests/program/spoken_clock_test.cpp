// SPDX-License-Identifier: MIT
// The words the clock says and a screen reader reads: durations, never clock times, and a half's description.
#include <gtest/gtest.h>

#include "app_run.h"
#include "clock/game_state.h"
#include "clock/spoken_clock.h"

#include <string>

using namespace app_test;

namespace {

TEST(SpokenClock, DurationsAreSaidAsAmountsOfTime) {
    struct Case {
        INT seconds;
        std::u16string said;
    };
    // 7322 is 2 * 3600 + 2 * 60 + 2, so it names all three units; 3600 and 300 show that a unit of
    // zero is left out, and 1 that a single one takes the singular. Zero and below have no unit to
    // name and give "no time".
    const Case cases[] = {
        {298, u"4 minutes 58 seconds"}, {300, u"5 minutes"},         {61, u"1 minute 1 second"},
        {1, u"1 second"},               {0, u"no time"},             {-3, u"no time"},
        {3600, u"1 hour"},              {7322, u"2 hours 2 minutes 2 seconds"},
    };
    std::vector<std::u16string> said;
    ProgramRun run;
    run.Step([&] {
        for (const Case& c : cases) {
            WCHAR text[100];
            SayDuration(c.seconds, text, 100);
            said.push_back(text);
        }
    });
    EXPECT_EQ(run.Run(), 0);
    // Stops the test here on a mismatch, since the loop below indexes both lists by the same i.
    ASSERT_EQ(said.size(), std::size(cases));
    for (size_t i = 0; i < said.size(); ++i) EXPECT_EQ(said[i], cases[i].said) << cases[i].seconds;
}

TEST(SpokenClock, AHalfIsDescribedWithItsSideColourTimeMoveAndState) {
    std::u16string armed, running, waiting, paused;
    ProgramRun run;
    run.Step([&] {
        WCHAR text[200];
        // FALSE asks for side B, TRUE for side A.
        DescribeHalf(FALSE, text, 200);
        armed = text;
        // This press on side B's half starts side A's clock, so A is at move 1 while B stays at
        // move 0.
        TapClient(120, 200);
    });
    // Two seconds off side A's 300 leave 298, said as 4 minutes 58 seconds.
    run.Advance(2000);
    run.Step([&] {
        WCHAR text[200];
        DescribeHalf(TRUE, text, 200);
        running = text;
        DescribeHalf(FALSE, text, 200);
        waiting = text;
        // Posted after both texts are taken; the paused text is read in the next step.
        PostCommand(IDM_PAUSE);
    });
    run.Step([&] {
        WCHAR text[200];
        DescribeHalf(TRUE, text, 200);
        paused = text;
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(armed, u"Side B, black, 5 minutes left, move 0, press to start");
    EXPECT_EQ(running, u"Side A, white, 4 minutes 58 seconds left, move 1, running");
    EXPECT_EQ(waiting, u"Side B, black, 5 minutes left, move 0, waiting");
    EXPECT_EQ(paused, u"Side A, white, 4 minutes 58 seconds left, move 1, paused");
}

}  // namespace
