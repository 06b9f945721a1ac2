// SPDX-License-Identifier: MIT
// Fuzzes the time control's line of text (each byte one character, a zero byte read as '?'): whatever either reader takes
// is a valid control that its writer writes and the reader reads back as the same control; a refusal names a
// part inside the text.
#include <win/platform.h>

#include "control.h"
#include "control_text.h"

#include <cstdlib>
#include <vector>

static void CheckRead(BOOL ok, const ControlPlan& plan, const ControlTextError& error, size_t length, BOOL pgn)
{
    if (!ok) {
        if (error.reason == CONTROL_ERR_NONE || error.start < 0 || error.length < 0 ||
            (size_t)error.start + (size_t)error.length > length) {
            std::abort();
        }
        return;
    }
    if (!IsPlanValid(&plan)) std::abort();
    WCHAR text[CONTROL_LINE_SIZE];
    ControlPlan again{};
    if (pgn) {
        if (!FormatPgnControl(&plan, text, CONTROL_LINE_SIZE) || !ParsePgnControl(text, &again, nullptr)) std::abort();
    } else {
        if (!FormatControlText(&plan, text, CONTROL_LINE_SIZE) || !ParseControlText(text, &again, nullptr)) {
            std::abort();
        }
    }
    if (!PlansEqual(&plan, &again)) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<WCHAR> text;
    for (size_t i = 0; i < size; i++) text.push_back(data[i] ? data[i] : u'?');
    text.push_back(0);
    ControlPlan plan{};
    ControlTextError error{};
    BOOL ok = ParsePgnControl(text.data(), &plan, &error);
    CheckRead(ok, plan, error, size, TRUE);
    error = ControlTextError{};
    ok = ParseControlText(text.data(), &plan, &error);
    CheckRead(ok, plan, error, size, FALSE);
    return 0;
}
