// SPDX-License-Identifier: MIT
// Fuzzes the PGN reader: whatever it reads must be written in the export form, which reads back as the same game;
// and the clock's times merged into it keep it so.
#include "clock/merge_clock.h"
#include "clock/pgn_game.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PgnGame game;
    PgnError error;
    BOOL more = FALSE;
    if (!ReadPgnGame(reinterpret_cast<const char*>(data), size, &game, &error, &more)) {
        if (error.line < 1 || error.column < 1 || error.what.empty()) std::abort();
        return 0;
    }
    RecordGame record;
    record.control = "300+2";
    record.result = size % 2 ? "1-0" : "*";
    for (int i = 0; i < 6; ++i)
        record.rows.push_back(RecordRow{i / 2 + 1, BYTE(i % 2 ? 0 : 1), PRESS_MOVE, 0, 1000 * i, 300000 - 900 * i});
    MergeClockTimes(game, record);
    std::string written = WritePgnGame(game);
    PgnGame again;
    if (!ReadPgnGame(written.data(), written.size(), &again, &error, &more) || more) std::abort();
    if (WritePgnGame(again) != written) std::abort();
    return 0;
}
