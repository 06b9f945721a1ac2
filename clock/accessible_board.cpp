// SPDX-License-Identifier: MIT
// The halves for assistive technology, described in the string table's words (spoken_clock's DescribeHalf).
#include <win/platform.h>

#include "accessible_board.h"
#include "display.h"
#include "spoken_clock.h"

#define HALF_TEXT_SIZE 200
#define REPORT_PERIOD_MS 1000

struct HalfReport {
    WCHAR text[HALF_TEXT_SIZE];
    DWORD at;
    BYTE made;
};

// Zeroed at start, so `made` is 0 and each half's first report skips both the period and the
// comparison.
static HalfReport reports[2];

static BOOL SameText(LPCWSTR a, LPCWSTR b)
{
    INT i = 0;
    while (a[i] && a[i] == b[i]) {
        ++i;
    }
    // The loop also stops at a's end: "ab" against "abc" compares 0 with 'c' and differs.
    return a[i] == b[i];
}

static void PublishHalf(HWND window, BOOL sideA, BOOL now)
{
    HalfReport& report = reports[sideA ? 0 : 1];
    DWORD tick = GetTickCount();
    // Unsigned subtraction survives the tick count's wrap: from 0xFFFFFF00 to 0x100 is 512 ms,
    // still too soon.
    if (!now && report.made && tick - report.at < REPORT_PERIOD_MS) {
        return;
    }
    WCHAR text[HALF_TEXT_SIZE];
    DescribeHalf(sideA, text, HALF_TEXT_SIZE);
    // An unchanged text leaves `at` alone, so a later change needn't wait out a new period.
    if (report.made && SameText(text, report.text)) {
        return;
    }
    LONG part = sideA ? HALF_PART_A : HALF_PART_B;
    // The name is set before the event, as listeners may read it once told.
    SetAccessiblePart(window, part, sideA ? &rectA : &rectB, ROLE_SYSTEM_CLOCK, text);
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, window, OBJID_CLIENT, part);
    for (INT i = 0; i < HALF_TEXT_SIZE; ++i) {
        report.text[i] = text[i];
        if (!text[i]) {
            break;
        }
    }
    report.at = tick;
    report.made = 1;
}

void PublishHalves(HWND window, BOOL now)
{
    if (!AccessibilityActive()) {
        return;
    }
    PublishHalf(window, TRUE, now);
    PublishHalf(window, FALSE, now);
}
