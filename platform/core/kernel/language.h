// SPDX-License-Identifier: MIT
// The user's language, as the host's locale variables name it, and the order resources are looked up in.
#pragma once

#include <win/types.h>

#include <string_view>

namespace plat {

// The language a locale name gives ("de_DE.UTF-8", "pt_BR", "ru"): the primary language with the country's
// sublanguage where it has one, else the neutral sublanguage; English (United States) for "C", "POSIX", an
// empty name or a language the table does not know.
WORD LanguageFromLocale(std::string_view locale);
// The user's language: the first set and non-empty of LC_ALL, LC_MESSAGES and LANG, as POSIX orders them,
// through LanguageFromLocale; English without any. Read at each call, so it needs no generated locales.
WORD UserLanguage();
// How well a resource in `language` serves one asked for in `wanted` (0 = the user's), best 0: the very
// language, its neutral sublanguage, another sublanguage of it, English (United States), other English, the
// neutral language; kNoRank for any other.
constexpr int kNoRank = 6;
int LanguageRank(WORD language, WORD wanted);

}  // namespace plat
