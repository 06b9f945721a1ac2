// SPDX-License-Identifier: MIT
// The Speech and contrast dialog: it shows what is stored, says when no speech service answers, lets the moments
// be chosen only while the clock speaks, and on OK stores every value and redraws the board in its palette.
#include <gtest/gtest.h>

#include "app_run.h"
#include "clock/game_state.h"
#include "display/display.h"

#include <cstdlib>

using namespace app_test;

namespace {

// Looked up by caption on every call, so no step holds a stale handle. The result is null before
// the dialog opens and after it closes.
HWND SpeechDialog() { return FindCaption(u"Speech and contrast"); }

// GetWindowRect gives screen coordinates, and the tap goes to the middle: edges at 10 and 30 give
// 20. The control is thus worked through real input and must be visible and enabled to react.
void TapWindow(HWND window) {
    RECT r = {};
    GetWindowRect(window, &r);
    platform_test::Tap((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

bool Checked(int id) { return SendMessageW(GetDlgItem(SpeechDialog(), id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

TEST(SpeechContrastDialog, ShowsTheStoredValuesAndThatNoServiceAnswers) {
    // Points the speech client at a socket that does not exist, so the result does not depend on a
    // service running on the machine.
    setenv("SPEECHD_ADDRESS", "unix_socket:/nonexistent/pendrall/speechd.sock", 1);
    StoreSetting(u"Speech", 1);
    StoreSetting(u"SayLastTen", 1);
    StoreSetting(u"SayFlag", 2);  // only 1 counts
    // Each flag starts at the opposite of its expected value, so a step that never ran fails every
    // check.
    bool shown = false, contrast = true, speech = false, lastTen = false, flag = true, minutesEnabled = false;
    std::u16string status;
    ProgramRun run;
    run.Step([] { PostCommand(IDM_SPEECH_CONTRAST); }).Step([&] {
        shown = SpeechDialog() != nullptr;
        if (!shown) return;
        contrast = Checked(IDC_HIGH_CONTRAST);
        speech = Checked(IDC_SPEECH);
        lastTen = Checked(IDC_SAY_LAST_TEN);
        flag = Checked(IDC_SAY_FLAG);
        minutesEnabled = IsWindowEnabled(GetDlgItem(SpeechDialog(), IDC_SAY_MINUTES));
        status = WindowText(GetDlgItem(SpeechDialog(), IDC_SPEECH_STATUS));
        PostMessageW(SpeechDialog(), WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(run.Run(), 0);
    ASSERT_TRUE(shown);
    EXPECT_FALSE(contrast);
    EXPECT_TRUE(speech);
    EXPECT_TRUE(lastTen);
    EXPECT_FALSE(flag);
    // The moments follow the stored Speech setting, not the presence of a service: they are
    // enabled here although nothing answers.
    EXPECT_TRUE(minutesEnabled);
    EXPECT_EQ(status, u"No speech service (speech-dispatcher) found: the clock cannot speak.");
}

TEST(SpeechContrastDialog, OkStoresEveryValueAndTheBoardTurnsHighContrastAtOnce) {
    setenv("SPEECHD_ADDRESS", "unix_socket:/nonexistent/pendrall/speechd.sock", 1);
    bool momentsOffWithoutSpeech = false;
    COLORREF fillB = 0;
    ProgramRun run;
    // The order matters: the SayPause box is disabled until Speech is ticked, so its tap must come
    // after. The empty step after OK gives the program a turn to repaint before the pixel is read.
    run.Step([] { PostCommand(IDM_SPEECH_CONTRAST); })
        .Step([&] {
            momentsOffWithoutSpeech = !IsWindowEnabled(GetDlgItem(SpeechDialog(), IDC_SAY_PAUSE));
            TapWindow(GetDlgItem(SpeechDialog(), IDC_HIGH_CONTRAST));
        })
        .Step([] { TapWindow(GetDlgItem(SpeechDialog(), IDC_SPEECH)); })
        .Step([] { TapWindow(GetDlgItem(SpeechDialog(), IDC_SAY_PAUSE)); })
        .Step([] { PostMessageW(SpeechDialog(), WM_COMMAND, IDOK, 0); })
        .Step([] {})
        .Step([&] { fillB = platform_test::ScreenPixelColorref(120, kClientTop + 200); });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(momentsOffWithoutSpeech);
    struct Stored {
        LPCWSTR name;
        DWORD value;
    };
    // The three boxes tapped must be stored as 1 and the four left alone as 0.
    for (Stored s : {Stored{u"HighContrast", 1}, Stored{u"Speech", 1}, Stored{u"SayPause", 1},
                     Stored{u"SayMinutes", 0}, Stored{u"SayLastTen", 0}, Stored{u"SayFlag", 0}, Stored{u"SayStage", 0}}) {
        // No setting is expected to be 99, so a read that leaves `value` untouched fails.
        DWORD value = 99;
        EXPECT_TRUE(ReadSetting(s.name, &value));
        EXPECT_EQ(value, s.value) << s.value;
    }
    // Side B is armed: its half is the bright yellow of high contrast.
    EXPECT_EQ(fillB, RGB(255, 215, 0));
}

}  // namespace
