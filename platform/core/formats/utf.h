// SPDX-License-Identifier: MIT
// UTF-8 and UTF-16 conversions, with surrogate pairs.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// Decodes one code point at `i`, advancing it; -1 (leaving `i`) on a malformed, overlong or surrogate sequence.
long DecodeUtf8(std::string_view s, size_t& i);
// Appends the UTF-8 form of a code point (at most U+10FFFF).
void EncodeUtf8(char32_t cp, std::string& out);
// UTF-16 to UTF-8; false on an unpaired surrogate.
bool Utf16ToUtf8(std::u16string_view in, std::string& out);
// UTF-16 to UTF-8 for display, an unpaired surrogate becoming U+FFFD.
std::string Utf16ToUtf8Lenient(std::u16string_view in);
// UTF-8 to UTF-16 for display, each malformed byte becoming U+FFFD.
std::u16string Utf8ToUtf16Lenient(std::string_view in);

}  // namespace plat
