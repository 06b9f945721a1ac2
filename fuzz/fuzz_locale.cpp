// SPDX-License-Identifier: MIT
// Fuzzes the reading of a locale name from LC_ALL, LC_MESSAGES or LANG: any bytes give a language the resources
// can be looked up in, and a resource in English serves every one of them.
#include "kernel/language.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view locale(reinterpret_cast<const char*>(data), size);
    WORD language = plat::LanguageFromLocale(locale);
    if ((language & 0x3FF) == 0) std::abort();  // never the neutral language: English stands in for the unknown
    if (plat::LanguageRank(language, language) != 0) std::abort();
    if (plat::LanguageRank(0x0409, language) >= plat::kNoRank) std::abort();
    return 0;
}
