// SPDX-License-Identifier: MIT
// The one UTF-8/UTF-16 conversion: surrogate pairs both ways, and what becomes of broken input.
#include "formats/utf.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    std::u16string utf16;
    std::string utf8;
};

TEST(Utf, ConvertsBothWaysWithSurrogatePairs) {
    const Case cases[] = {
        {u"", ""},
        {u"Pendrall", "Pendrall"},
        {u"\u00e9\u00df", "\xc3\xa9\xc3\x9f"},
        {u"\u20ac", "\xe2\x82\xac"},
        {u"\U0001F600", "\xf0\x9f\x98\x80"},  // a pair
        {u"a\U00010000z", "a\xf0\x90\x80\x80z"},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_TRUE(plat::Utf16ToUtf8(c.utf16, out));
        EXPECT_EQ(out, c.utf8);
        EXPECT_EQ(plat::Utf16ToUtf8Lenient(c.utf16), c.utf8);
        EXPECT_EQ(plat::Utf8ToUtf16Lenient(c.utf8), c.utf16);
    }
}

TEST(Utf, UnpairedSurrogatesAndMalformedBytes) {
    std::string out;
    EXPECT_FALSE(plat::Utf16ToUtf8(std::u16string(1, char16_t(0xD800)), out));
    EXPECT_FALSE(plat::Utf16ToUtf8(std::u16string(1, char16_t(0xDC00)), out));
    EXPECT_EQ(plat::Utf16ToUtf8Lenient(std::u16string{u'a', char16_t(0xD800), u'b'}), "a\xef\xbf\xbd" "b");
    // An overlong form, a lone continuation byte and a cut sequence each become one U+FFFD per byte.
    EXPECT_EQ(plat::Utf8ToUtf16Lenient("\xc0\xaf"), u"\uFFFD\uFFFD");
    EXPECT_EQ(plat::Utf8ToUtf16Lenient("x\x80y"), u"x\uFFFDy");
    EXPECT_EQ(plat::Utf8ToUtf16Lenient("\xe2\x82"), u"\uFFFD\uFFFD");
}

}  // namespace
