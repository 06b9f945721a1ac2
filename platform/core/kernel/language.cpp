// SPDX-License-Identifier: MIT
// Locale names to language ids, read from the host's variables (no locale database is consulted).
#include "kernel/language.h"

#include "kernel/host.h"

#include <cstring>

namespace plat {

namespace {

// The sublanguage sits above the ten bits of the primary language: Make(0x09, 1) is 0x0400 | 0x09
// = 0x0409.
constexpr WORD Make(WORD primary, WORD sub) { return WORD(sub << 10 | primary); }
constexpr WORD kEnglishUs = Make(0x09, 1);

struct LanguageCode {
    const char* code;  // ISO 639-1
    WORD primary;
};

constexpr LanguageCode kLanguages[] = {
    {"cs", 0x05}, {"de", 0x07}, {"el", 0x08}, {"en", 0x09}, {"es", 0x0A}, {"fr", 0x0C}, {"hu", 0x0E},
    {"it", 0x10}, {"nl", 0x13}, {"pl", 0x15}, {"pt", 0x16}, {"ru", 0x19}, {"sv", 0x1D}, {"tr", 0x1F},
    {"uk", 0x22},
};

struct CountryCode {
    WORD primary;
    const char* country;  // ISO 3166-1
    WORD sub;
};

// The countries whose sublanguage differs from the first; any other country takes the neutral sublanguage.
constexpr CountryCode kCountries[] = {
    {0x07, "DE", 1}, {0x07, "CH", 2}, {0x07, "AT", 3}, {0x07, "LU", 4}, {0x07, "LI", 5},
    {0x09, "US", 1}, {0x09, "GB", 2}, {0x09, "AU", 3}, {0x09, "CA", 4}, {0x09, "NZ", 5}, {0x09, "IE", 6},
    {0x0A, "ES", 3}, {0x0A, "MX", 2}, {0x0A, "AR", 11},
    {0x0C, "FR", 1}, {0x0C, "BE", 2}, {0x0C, "CA", 3}, {0x0C, "CH", 4}, {0x0C, "LU", 5},
    {0x10, "IT", 1}, {0x10, "CH", 2}, {0x13, "NL", 1}, {0x13, "BE", 2},
    {0x16, "BR", 1}, {0x16, "PT", 2}, {0x1D, "SE", 1}, {0x1D, "FI", 2},
    {0x05, "CZ", 1}, {0x08, "GR", 1}, {0x0E, "HU", 1}, {0x15, "PL", 1}, {0x19, "RU", 1}, {0x1F, "TR", 1},
    {0x22, "UA", 1},
};

// Folds ASCII letters only, so the result does not depend on the process's C locale. Lengths must
// agree: "deu" is not "de", and an empty country matches no table row.
bool SameLetters(std::string_view text, const char* code) {
    size_t n = std::strlen(code);
    if (text.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        char d = code[i];
        if (d >= 'A' && d <= 'Z') d = char(d - 'A' + 'a');
        if (c != d) return false;
    }
    return true;
}

}  // namespace

// "de_CH.UTF-8" splits into "de" and "CH", which give Make(0x07, 2) = 0x0807. Codeset and modifier
// are dropped.
WORD LanguageFromLocale(std::string_view locale) {
    // language[_territory][.codeset][@modifier]
    size_t end = locale.find_first_of("_.@");
    std::string_view language = locale.substr(0, end);
    std::string_view country;
    // Only an underscore introduces a country; "de.UTF-8" and "de@euro" leave it empty.
    if (end != std::string_view::npos && locale[end] == '_') {
        std::string_view rest = locale.substr(end + 1);
        country = rest.substr(0, rest.find_first_of(".@"));
    }
    for (const LanguageCode& known : kLanguages) {
        if (!SameLetters(language, known.code)) continue;
        for (const CountryCode& c : kCountries)
            if (c.primary == known.primary && SameLetters(country, c.country)) return Make(known.primary, c.sub);
        // Bare "en" becomes 0x0409, while "en_ZA", whose country is not in the table, becomes the
        // neutral 0x0009 and bare "de" 0x0007.
        return known.primary == 0x09 && country.empty() ? kEnglishUs : Make(known.primary, 0);
    }
    return kEnglishUs;
}

WORD UserLanguage() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // The first non-empty variable decides even when its language is unknown: LC_ALL=C gives
        // English whatever LANG says.
        const char* value = HostVariable(name);
        if (value && *value) return LanguageFromLocale(value);
    }
    return kEnglishUs;
}

// The tests run from the narrowest match to the widest, so their order is the ranking. For wanted
// 0x0807: 0x0807 gives 0, 0x0007 gives 1, 0x0407 gives 2, 0x0409 gives 3, 0x0809 gives 4, 0 gives
// 5 and 0x040C gives kNoRank.
int LanguageRank(WORD language, WORD wanted) {
    if (wanted == 0) wanted = UserLanguage();
    if (language == wanted) return 0;
    if (language == (wanted & 0x3FF)) return 1;
    if ((language & 0x3FF) == (wanted & 0x3FF) && language != 0) return 2;
    if (language == kEnglishUs) return 3;
    if ((language & 0x3FF) == 0x09) return 4;
    if (language == 0) return 5;
    return kNoRank;
}

}  // namespace plat
