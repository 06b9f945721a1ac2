// SPDX-License-Identifier: MIT
// The speech service's text protocol (SSIP): its answers are lines "NNN-text" that go on and a last "NNN text",
// each ending in CRLF; texts to say are lines ended by a line holding a single dot.
#pragma once

#include <string>
#include <string_view>

namespace plat {

struct SsipLine {
    int code = 0;       // the three digits; 0 when the line has none
    bool last = false;  // "NNN " ends the answer
};

// Takes the first whole line off the front of `buffer` into `line`; false when no whole line is there yet.
bool TakeSsipLine(std::string& buffer, SsipLine* line);
// A text as one line of data with its end: line breaks made spaces, a leading dot doubled, at most `most`
// bytes of UTF-8 (never cut inside a character).
std::string SsipTextBody(std::string_view utf8, size_t most);

}  // namespace plat
