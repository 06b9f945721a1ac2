// SPDX-License-Identifier: MIT
// SSIP's answer lines and the body of a SPEAK.
#include "formats/ssip.h"

namespace plat {

bool TakeSsipLine(std::string& buffer, SsipLine* line) {
    size_t end = buffer.find('\n');
    if (end == std::string::npos) return false;
    std::string_view text(buffer.data(), end);
    *line = SsipLine{};
    bool digits = text.size() >= 4;
    for (size_t i = 0; digits && i < 3; ++i) digits = text[i] >= '0' && text[i] <= '9';
    if (digits) {
        line->code = (text[0] - '0') * 100 + (text[1] - '0') * 10 + (text[2] - '0');
        line->last = text[3] == ' ';
    }
    buffer.erase(0, end + 1);
    return true;
}

std::string SsipTextBody(std::string_view utf8, size_t most) {
    if (utf8.size() > most) {
        size_t cut = most;
        // Back to the start of a character: continuation bytes are 10xxxxxx.
        while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
        utf8 = utf8.substr(0, cut);
    }
    std::string body(utf8);
    for (char& c : body)
        if (c == '\r' || c == '\n') c = ' ';
    if (!body.empty() && body[0] == '.') body.insert(body.begin(), '.');
    return body + "\r\n.\r\n";
}

}  // namespace plat
