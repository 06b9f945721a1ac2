// SPDX-License-Identifier: MIT
// Fuzzes the speech service's answers and the text body: answers are taken line by line until none is whole,
// each taking bytes off the buffer; any text becomes exactly one data line and its end.
#include "formats/ssip.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string buffer(reinterpret_cast<const char*>(data), size);
    plat::SsipLine line;
    size_t before = buffer.size();
    while (plat::TakeSsipLine(buffer, &line)) {
        if (buffer.size() >= before || line.code < 0 || line.code > 999) std::abort();
        before = buffer.size();
    }
    if (buffer.find('\n') != std::string::npos) std::abort();
    std::string body = plat::SsipTextBody(std::string(reinterpret_cast<const char*>(data), size), 64);
    // One line, then the line holding the dot: the only line breaks are the two at the end.
    if (body.size() < 5 || body.compare(body.size() - 5, 5, "\r\n.\r\n") != 0) std::abort();
    std::string line1 = body.substr(0, body.size() - 5);
    if (line1.find('\n') != std::string::npos || line1.find('\r') != std::string::npos) std::abort();
    if (line1 == "." || line1.size() > 65) std::abort();
    return 0;
}
