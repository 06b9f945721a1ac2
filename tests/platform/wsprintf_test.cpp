// SPDX-License-Identifier: MIT
// wsprintfW: the conversions, flags and widths the program and the platform use, and the output limit.
#include <gtest/gtest.h>

#include <win/platform.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

struct Formatted {
    std::u16string text;
    int result;
};

template <typename... Args>
Formatted Format(const char16_t* format, Args... args) {
    WCHAR buffer[1100];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    int n = wsprintfW(buffer, format, args...);
    return {std::u16string(buffer), n};
}

// Every row: what a format gives for its argument, and the count returned is the length written.
#define EXPECT_FORMAT(expected, ...)                                                   \
    do {                                                                               \
        Formatted f = Format(__VA_ARGS__);                                             \
        EXPECT_EQ(f.text, std::u16string(expected)) << #__VA_ARGS__;                   \
        EXPECT_EQ(f.result, int(std::u16string(expected).size())) << #__VA_ARGS__;    \
    } while (0)

TEST(Wsprintf, IntegersWithWidthAndFlags) {
    EXPECT_FORMAT(u"1:05:09", u"%1i:%02i:%02i", 1, 5, 9);  // the clock's time text
    EXPECT_FORMAT(u"10:00:00", u"%1i:%02i:%02i", 10, 0, 0);
    EXPECT_FORMAT(u"-7", u"%d", -7);
    EXPECT_FORMAT(u"-2147483648", u"%i", INT32_MIN);
    EXPECT_FORMAT(u"2147483647", u"%i", INT32_MAX);
    EXPECT_FORMAT(u"  42", u"%4d", 42);
    EXPECT_FORMAT(u"42  |", u"%-4d|", 42);
    EXPECT_FORMAT(u"-005", u"%04d", -5);
    EXPECT_FORMAT(u"-5  |", u"%-04d|", -5);  // '-' wins over '0'
    EXPECT_FORMAT(u"123", u"%2d", 123);      // a width never cuts
    EXPECT_FORMAT(u"0", u"%i", 0);
    EXPECT_FORMAT(u"007", u"%.3i", 7);
    EXPECT_FORMAT(u"4294967295", u"%u", uint32_t(0xFFFFFFFF));
    EXPECT_FORMAT(u"4294967295", u"%u", -1);
    EXPECT_FORMAT(u"ff|FF|0000beef", u"%x|%X|%08x", 255, 255, 0xBEEF);
    EXPECT_FORMAT(u"ffffffff", u"%x", -1);
    EXPECT_FORMAT(u"0x1f", u"%#x", 31);
}

TEST(Wsprintf, SizePrefixesReadThirtyTwoBitArguments) {
    // 'l' is the platform's 32-bit long: a DWORD and a LONG pass as themselves, and the next argument follows.
    EXPECT_FORMAT(u"4000000000 -3 7", u"%lu %li %d", DWORD(4000000000u), LONG(-3), 7);
    EXPECT_FORMAT(u"-1 65535 ffff", u"%hd %hu %hx", 0xFFFF, -1, 0x1FFFF);
}

TEST(Wsprintf, TextsAndCharacters) {
    EXPECT_FORMAT(u"[Pendrall]", u"[%s]", u"Pendrall");
    EXPECT_FORMAT(u"[  ab]", u"[%4s]", u"ab");
    EXPECT_FORMAT(u"[ab  ]", u"[%-4s]", u"ab");
    EXPECT_FORMAT(u"[Pen]", u"[%.3s]", u"Pendrall");
    EXPECT_FORMAT(u"[\u00e9t\u00e9 \u20ac]", u"[%s]", u"\u00e9t\u00e9 \u20ac");
    EXPECT_FORMAT(u"[narrow]", u"[%hs]", "narrow");
    EXPECT_FORMAT(u"[narrow]", u"[%S]", "narrow");
    EXPECT_FORMAT(u"[wide]", u"[%ls]", u"wide");
    EXPECT_FORMAT(u"(null)", u"%s", static_cast<const char16_t*>(nullptr));
    EXPECT_FORMAT(u"x\u20acy", u"x%cy", u'\u20ac');
    EXPECT_FORMAT(u"  z", u"%3c", u'z');
    EXPECT_FORMAT(u"\u00e9", u"%hc", 0xE9);
}

TEST(Wsprintf, PercentAndOddFormats) {
    EXPECT_FORMAT(u"100%", u"100%%");
    EXPECT_FORMAT(u"5%", u"%d%%", 5);
    EXPECT_FORMAT(u"a", u"a%");  // a lone '%' at the end prints nothing
    EXPECT_FORMAT(u"y1", u"%y%d", 1);  // an unknown type shows its character and takes no argument
    EXPECT_FORMAT(u"", u"");
}

TEST(Wsprintf, OutputStopsAtThePlatformLimit) {
    std::u16string longText(2000, u'a');
    Formatted f = Format(u"%s", longText.c_str());
    EXPECT_EQ(f.result, 1023);
    EXPECT_EQ(f.text, longText.substr(0, 1023)) << "zero-terminated after 1023 characters";

    std::u16string nearly(1020, u'b');
    f = Format(u"%s%d", nearly.c_str(), 123456);
    EXPECT_EQ(f.result, 1023);
    EXPECT_EQ(f.text, nearly + u"123");

    f = Format(u"%2000d", 1);
    EXPECT_EQ(f.result, 1023);
    EXPECT_EQ(f.text, std::u16string(1023, u' '));
}

TEST(Wsprintf, NullFormatGivesAnEmptyText) {
    WCHAR buffer[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_EQ(wsprintfW(buffer, nullptr), 0);
    EXPECT_EQ(buffer[0], 0);
}

}  // namespace
