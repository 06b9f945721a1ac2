// SPDX-License-Identifier: MIT
// wsprintfW: the platform's small formatter. No floating point, no allocation; the output stops at the
// platform's buffer limit of 1024 characters, the terminator included.
#include <win/kernel.h>

#include <cstdarg>
#include <cstdint>
#include <type_traits>

namespace {

// Formats into the caller's buffer in one pass over the format string. For each '%' the main loop
// fills a Conversion with flags, width, precision and size, fetches the matching argument and
// hands it to Number, Text or Character, which do the padding. They all write through Output,
// which counts the characters and enforces the limit.
constexpr int kLimit = 1024;

class Output {
public:
    explicit Output(LPWSTR buffer) : buffer_(buffer) {}
    void Put(char16_t c) {
        // Characters past the limit are dropped without an error; one place is kept back so that
        // Finish can always write the terminator.
        if (count_ < kLimit - 1) buffer_[count_++] = c;
    }
    void Repeat(char16_t c, int times) {
        for (int i = 0; i < times; ++i) Put(c);
    }
    int Finish() {
        buffer_[count_] = 0;
        return count_;
    }

private:
    LPWSTR buffer_;
    int count_ = 0;
};

struct Conversion {
    bool left = false;      // '-'
    bool zero = false;      // '0'
    bool alternate = false; // '#': 0x before hex
    int width = 0;
    // -1 means no precision was given, which differs from an explicit 0.
    int precision = -1;
    char size = 0;  // 'h' (short, or narrow text), 'l'/'w' (long, or wide text)
};

// Lays out spaces, sign or prefix, zeros and digits. For -42 with "%08d" the length is 3 and the
// pad 5, and the pad turns into zeros: -0000042. For 255 with "%#6x" two spaces come before 0xff.
void Number(Output& out, const Conversion& conv, uint32_t magnitude, bool negative, unsigned base, bool upper) {
    const char* digitSet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Digits are gathered lowest first and put out from the end; a 32-bit value needs at most 10.
    char16_t digits[12];
    int count = 0;
    // Zero with an explicit precision of 0 has no digits at all.
    if (magnitude != 0 || conv.precision != 0) {
        do {
            digits[count++] = char16_t(digitSet[magnitude % base]);
            magnitude /= base;
        } while (magnitude != 0);
    }
    int zeros = conv.precision > count ? conv.precision - count : 0;
    const char16_t* prefix = negative ? u"-" : (conv.alternate && base == 16) ? (upper ? u"0X" : u"0x") : u"";
    int prefixLength = negative ? 1 : (conv.alternate && base == 16) ? 2 : 0;
    int length = prefixLength + zeros + count;
    int pad = conv.width > length ? conv.width - length : 0;
    // A precision switches the '0' flag off, and so does '-'.
    if (conv.zero && !conv.left && conv.precision < 0) {
        zeros += pad;  // zeros go between the sign and the digits
        pad = 0;
    }
    if (!conv.left) out.Repeat(u' ', pad);
    for (int i = 0; i < prefixLength; ++i) out.Put(prefix[i]);
    out.Repeat(u'0', zeros);
    while (count > 0) out.Put(digits[--count]);
    if (conv.left) out.Repeat(u' ', pad);
}

// The precision is tested after the character at each position is read, and it caps the length. A
// null text shows as "(null)", cut the same way: "%.3s" gives "(nu".
template <typename Char>
void Text(Output& out, const Conversion& conv, const Char* text) {
    static const char kNull[] = "(null)";
    int length = 0;
    if (text) {
        while (text[length] && (conv.precision < 0 || length < conv.precision)) ++length;
    } else {
        length = conv.precision >= 0 && conv.precision < 6 ? conv.precision : 6;
    }
    int pad = conv.width > length ? conv.width - length : 0;
    if (!conv.left) out.Repeat(conv.zero ? u'0' : u' ', pad);
    for (int i = 0; i < length; ++i) {
        // Narrow texts are taken as Latin-1, one character per byte.
        out.Put(text ? char16_t(static_cast<std::make_unsigned_t<Char>>(text[i])) : char16_t(kNull[i]));
    }
    if (conv.left) out.Repeat(u' ', pad);
}

// Puts exactly one character, even a zero one, which then counts in the result; precision plays no
// part.
void Character(Output& out, const Conversion& conv, char16_t c) {
    int pad = conv.width > 1 ? conv.width - 1 : 0;
    if (!conv.left) out.Repeat(conv.zero ? u'0' : u' ', pad);
    out.Put(c);
    if (conv.left) out.Repeat(u' ', pad);
}

// Moves `p` past all the digits but stops growing the value once it reaches 1024, so a long run
// cannot overflow: the largest result is 1023 * 10 + 9 = 10239. No digits give 0, so "%.d" means
// precision 0.
int ReadDecimal(const char16_t*& p) {
    int value = 0;
    while (*p >= u'0' && *p <= u'9') {
        if (value < kLimit) value = value * 10 + (*p - u'0');  // wider than any output anyway
        ++p;
    }
    return value;
}

}  // namespace

// The arguments must match the conversions in order and type, since va_arg cannot check them. The
// result counts the characters without the terminator.
int wsprintfW(LPWSTR buffer, LPCWSTR format, ...) {
    if (!buffer) return 0;
    Output out(buffer);
    if (!format) return out.Finish();
    va_list args;
    va_start(args, format);
    for (const char16_t* p = format; *p;) {
        if (*p != u'%') {
            out.Put(*p++);
            continue;
        }
        ++p;
        Conversion conv;
        // Flags may come in any order and repeat; a '0' is a flag only here, before the first
        // width digit.
        for (;; ++p) {
            if (*p == u'-') conv.left = true;
            else if (*p == u'0') conv.zero = true;
            else if (*p == u'#') conv.alternate = true;
            else break;
        }
        conv.width = ReadDecimal(p);
        if (*p == u'.') {
            ++p;
            conv.precision = ReadDecimal(p);
        }
        if (*p == u'h' || *p == u'l' || *p == u'w') conv.size = char(*p++);
        if (conv.size == 'w') conv.size = 'l';
        char16_t type = *p;
        // Leaving the loop, not the function, lets va_end and the terminator still follow.
        if (!type) break;  // a lone '%' at the end prints nothing
        ++p;
        switch (type) {
        case u'd':
        case u'i': {
            // Integer arguments are 32 bits with or without 'l': the platform's long is 32 bits wide.
            int32_t value = va_arg(args, int32_t);
            // With 'h' only the low 16 bits count: 65535 prints as -1.
            if (conv.size == 'h') value = int16_t(value);
            // Negating as unsigned keeps -2147483648 defined, with magnitude 2147483648.
            uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
            Number(out, conv, magnitude, value < 0, 10, false);
            break;
        }
        case u'u':
        case u'x':
        case u'X': {
            uint32_t value = va_arg(args, uint32_t);
            if (conv.size == 'h') value = uint16_t(value);
            Number(out, conv, value, false, type == u'u' ? 10 : 16, type == u'X');
            break;
        }
        case u'c':
        case u'C': {
            int value = va_arg(args, int);
            // Lower-case types are wide unless 'h' is given, upper-case ones narrow unless 'l' or
            // 'w' is given.
            bool narrow = type == u'C' ? conv.size != 'l' : conv.size == 'h';
            Character(out, conv, narrow ? char16_t(uint8_t(value)) : char16_t(value));
            break;
        }
        case u's':
        case u'S': {
            bool narrow = type == u'S' ? conv.size != 'l' : conv.size == 'h';
            if (narrow) Text(out, conv, va_arg(args, const char*));
            else Text(out, conv, va_arg(args, const char16_t*));
            break;
        }
        default:
            out.Put(type);  // "%%", and any unknown type, shows the character itself
            break;
        }
    }
    va_end(args);
    return out.Finish();
}
