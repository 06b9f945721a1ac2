// SPDX-License-Identifier: MIT
// Fuzzes the REGEDIT4 reader: whatever it reads, strictly or skipping bad lines, must be written back within the
// file's limit, into text that reads the same without a skipped line.
#include "formats/regedit.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    plat::RegistryModel strict, lenient;
    bool strictRead = plat::ParseRegistryText(text, strict, nullptr);
    plat::RegistryTextReport report;
    bool lenientRead = plat::ReadRegistryText(text, lenient, &report);
    if (strictRead && (!lenientRead || report.badLineCount != 0)) std::abort();
    if (lenientRead != report.fault.empty() || report.badLines.size() > report.badLineCount) std::abort();
    if (!lenientRead) return 0;
    std::string again = plat::SerializeRegistry(lenient);
    if (again.size() > plat::kRegistryFileLimit) std::abort();
    if (strictRead && plat::SerializeRegistry(strict) != again) std::abort();
    plat::RegistryModel reread;
    if (!plat::ParseRegistryText(again, reread, nullptr)) std::abort();
    if (plat::SerializeRegistry(reread) != again) std::abort();
    return 0;
}
