// SPDX-License-Identifier: MIT
// Fuzzes the REGEDIT4 reader: what it accepts must be written back into text that reads the same.
#include "formats/regedit.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::RegistryModel model;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!plat::ParseRegistryText(text, model, nullptr)) return 0;
    std::string again = plat::SerializeRegistry(model);
    plat::RegistryModel reread;
    if (!plat::ParseRegistryText(again, reread, nullptr)) std::abort();
    if (plat::SerializeRegistry(reread) != again) std::abort();
    return 0;
}
