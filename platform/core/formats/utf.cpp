// SPDX-License-Identifier: MIT
// UTF-8 and UTF-16, with surrogate pairs: the one conversion every part of the platform uses.
#include "formats/utf.h"

namespace plat {

// Needs `i` below `s.size()`, since the lead byte is read before any length is checked. The lead's
// high bits give the length and its low bits start the code point; each continuation byte then
// adds six bits, so E2 82 AC goes 0x2, 0x82, 0x20AC.
long DecodeUtf8(std::string_view s, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    size_t length;
    long cp, minimum;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        return -1;
    }
    // Comparing what is left, rather than `i + length`, cannot overflow, and it keeps the loop
    // below inside `s`.
    if (s.size() - i < length) return -1;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // `minimum` is what refuses overlong forms: C0 80 decodes to 0, which is below the 0x80 a
    // two-byte form must reach.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    i += length;
    return cp;
}

void EncodeUtf8(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool Utf16ToUtf8(std::u16string_view in, std::string& out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        char32_t cp = in[i];
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 1 == in.size() || in[i + 1] < 0xDC00 || in[i + 1] > 0xDFFF) return false;
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The `++i` here consumes
            // the low half and the loop's own steps past it.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (in[++i] - 0xDC00);
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            // On failure `out` keeps what was converted before the bad unit.
            return false;
        }
        EncodeUtf8(cp, out);
    }
    return true;
}

std::string Utf16ToUtf8Lenient(std::u16string_view in) {
    std::string out;
    for (size_t i = 0; i < in.size(); ++i) {
        char32_t cp = in[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (in[++i] - 0xDC00);
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // Only the lone unit is replaced; the one after it is read on its own in the next
            // round.
            cp = 0xFFFD;
        }
        EncodeUtf8(cp, out);
    }
    return out;
}

std::u16string Utf8ToUtf16Lenient(std::string_view in) {
    std::u16string out;
    for (size_t i = 0; i < in.size();) {
        long cp = DecodeUtf8(in, i);
        if (cp < 0) {
            cp = 0xFFFD;
            // DecodeUtf8 leaves `i` in place on failure, so without this step the loop would never
            // end. A cut-off E2 82 becomes two U+FFFD.
            ++i;
        }
        if (cp >= 0x10000) {
            out += char16_t(0xD800 + ((cp - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    return out;
}

}  // namespace plat
