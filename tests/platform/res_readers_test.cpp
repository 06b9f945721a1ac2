// SPDX-License-Identifier: MIT
// The resource readers against made-up and damaged data: the .res entry format, string blocks, DIBs, icon
// groups and accelerator tables. Damage of any kind must give the failure result, never a crash or a read
// outside the data (run these under the sanitizers too).
#include "formats/bmp.h"
#include "gdi/gdi_object.h"
#include "gdi/icon.h"
#include "kernel/language.h"
#include "kernel/module.h"
#include "formats/res_format.h"

#include <win/platform.h>

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

// The program's own compiled .res file, linked in as a byte array with its length in a separate
// variable. ProgramRes() joins the two into a span.
extern "C" const unsigned char pendrall_res_data[];
extern "C" const unsigned int pendrall_res_size;

using plat::res::ResId;
using Bytes = std::vector<uint8_t>;

namespace {

// ---- Building test data ----

void Put16(Bytes& b, uint32_t v) {
    // Low byte first, because .res files and DIBs are little-endian: 0x0409 goes out as 09 04. The
    // casts drop everything above bit 15, so a caller passing a wider value loses its upper half.
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
void Set32(Bytes& b, size_t at, uint32_t v) {
    // Overwrites four bytes in place and does not grow the buffer, so `at + 3` must already lie
    // inside it.
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
uint32_t Get32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}
void Set16(Bytes& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void Pad4(Bytes& b) {
    while (b.size() % 4) b.push_back(0);
}

// Only the field that isOrdinal selects is meaningful; the other one is left empty here and zero
// in Str().
ResId Ord(uint16_t n) { return ResId{true, n, {}}; }
ResId Str(std::u16string s) { return ResId{false, 0, std::move(s)}; }

void PutName(Bytes& b, const ResId& id) {
    // 0xFFFF in the first 16 bits marks an ordinal, which makes an ordinal id four bytes long. A
    // string id is its UTF-16 units plus a zero unit, so "WAVE" takes ten bytes.
    if (id.isOrdinal) {
        Put16(b, 0xFFFF);
        Put16(b, id.ordinal);
        return;
    }
    for (char16_t c : id.name) Put16(b, c);
    Put16(b, 0);
}

// One .res entry, aligned to 4 bytes.
Bytes Entry(const ResId& type, const ResId& name, const Bytes& data, uint16_t language = 0x0409) {
    // The two ids are built apart from the entry because the header size written ahead of them
    // depends on their padded length. The two size fields take 8 bytes, so padding this buffer on
    // its own also aligns it within the entry.
    Bytes header;
    PutName(header, type);
    PutName(header, name);
    Pad4(header);
    Bytes e;
    // The true data length, without the padding added at the end. Readers have to skip that
    // padding themselves to reach the next entry.
    Put32(e, uint32_t(data.size()));
    // The header size counts the two size fields (8), the padded ids and the 16 bytes of fixed
    // fields below. With two ordinals that is 8 + 8 + 16 = 32.
    Put32(e, uint32_t(8 + header.size() + 16));
    e.insert(e.end(), header.begin(), header.end());
    Put32(e, 0);       // data version
    Put16(e, 0x1030);  // memory flags
    Put16(e, language);
    Put32(e, 0);       // version
    Put32(e, 0);       // characteristics
    e.insert(e.end(), data.begin(), data.end());
    // Keeps the next entry on a 4-byte boundary, which holds as long as this one starts on such a
    // boundary too.
    Pad4(e);
    return e;
}

// Builds a .res file in memory by appending entries. `starts` records the offset of each added
// entry, not counting the empty one, so starts[1] is the second real entry; the damage tests patch
// the bytes from there.
struct Res {
    Bytes bytes = Entry(Ord(0), Ord(0), {});  // every .res file starts with an empty entry
    std::vector<size_t> starts;

    // Returns itself so that calls can be chained on a temporary. Because the result is an lvalue,
    // `Res().add(...).bytes` is copied when passed by value, before the temporary goes away.
    Res& add(const ResId& type, const ResId& name, const Bytes& data, uint16_t language = 0x0409) {
        starts.push_back(bytes.size());
        Bytes e = Entry(type, name, data, language);
        bytes.insert(bytes.end(), e.begin(), e.end());
        return *this;
    }
};

// Modules keep pointers into their bytes, so the bytes stay alive for the whole test process.
HINSTANCE Module(Bytes bytes) {
    // A deque's push_back leaves references to the elements already in it valid, so the buffers of
    // earlier modules stay put as later tests add theirs.
    static std::deque<Bytes> kept;
    kept.push_back(std::move(bytes));
    return plat::ModuleFromBytes(kept.back());
}

// Describes an image independently of its stored row order: `values` is listed from the top row
// down even for a bottom-up DIB, and Dib() does the reordering.
struct DibSpec {
    int width, height;  // negative height: top-down
    int bpp;
    std::vector<uint32_t> palette;  // 0x00RRGGBB
    std::vector<uint32_t> values;   // per pixel, top-down: palette index, or 0x00RRGGBB / 0xAARRGGBB
};

// Writes a 40-byte BITMAPINFOHEADER, the palette and the pixel rows. `stacked` multiplies only the
// height in the header, not the rows written: icons pass 2 because their height counts the colour
// rows and the mask together, and the caller then appends the mask.
Bytes Dib(const DibSpec& s, int stacked = 1) {
    Bytes b;
    int rows = std::abs(s.height);
    // Rows are rounded up to whole 32-bit words. Five pixels at 4 bits are 20 bits, (20 + 31) / 32
    // = 1 word, so 4 bytes; at 24 bits they are 120 bits, so 4 words or 16 bytes.
    size_t stride = (size_t(s.width) * s.bpp + 31) / 32 * 4;
    Put32(b, 40);
    Put32(b, uint32_t(s.width));
    Put32(b, uint32_t(s.height * stacked));
    Put16(b, 1);
    Put16(b, uint32_t(s.bpp));
    Put32(b, 0);
    Put32(b, uint32_t(stride * rows));
    Put32(b, 2835);
    Put32(b, 2835);
    // The palette count lands at offset 32, which is the field the malformed cases patch.
    Put32(b, uint32_t(s.palette.size()));
    Put32(b, 0);
    for (uint32_t c : s.palette) Put32(b, c);  // RGBQUAD: blue, green, red, 0
    for (int r = 0; r < rows; ++r) {
        // Bottom-up files store the last image row first: with 3 rows, file row 0 takes image row
        // 2.
        int y = s.height < 0 ? r : rows - 1 - r;
        Bytes row(stride, 0);
        for (int x = 0; x < s.width; ++x) {
            uint32_t v = s.values[size_t(y) * s.width + x];
            if (s.bpp <= 8) {
                int perByte = 8 / s.bpp;
                // The leftmost pixel goes into the highest bits: at 4 bits, x = 0 shifts by 4 and
                // x = 1 by 0. OR works because the row starts out as zeros, and a value must fit
                // in `bpp` bits or it would spill into the pixel to its left.
                row[x / perByte] |= uint8_t(v << (8 - s.bpp * (x % perByte + 1)));
            } else {
                // Low byte first gives blue, green, red. At 32 bits the fourth byte is the top
                // byte of the value, the alpha; at 24 bits that byte is dropped.
                for (int k = 0; k < s.bpp / 8; ++k) row[size_t(x) * (s.bpp / 8) + k] = uint8_t(v >> (8 * k));
            }
        }
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

// A 1-bit AND mask, bottom-up, 1 = transparent.
Bytes Mask(int width, int height, const std::vector<bool>& transparent) {
    // The mask has its own row length, worked out at one bit per pixel: a 4-pixel row uses 4 bits
    // of its 4 bytes.
    size_t stride = (size_t(width) + 31) / 32 * 4;
    Bytes b;
    for (int r = 0; r < height; ++r) {
        int y = height - 1 - r;
        Bytes row(stride, 0);
        // Pixel 0 is the top bit of the first byte (0x80), pixel 7 the lowest, and pixel 8 starts
        // the next byte.
        for (int x = 0; x < width; ++x)
            if (transparent[size_t(y) * width + x]) row[x / 8] |= uint8_t(0x80 >> (x % 8));
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

// ---- Names ----

struct NameCase {
    ResId id;
    const char16_t* wanted;  // null: the integer resource `ordinal`
    // Read only when `wanted` is null; the string cases leave it 0.
    uint16_t ordinal;
    bool matches;
};

class NameMatching : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameMatching, AsThePlatformCompares) {
    const NameCase& c = GetParam();
    // An LPCWSTR carries either a string pointer or a small integer in its place, so one parameter
    // type covers both kinds of request.
    LPCWSTR wanted = c.wanted ? c.wanted : MAKEINTRESOURCEW(c.ordinal);
    EXPECT_EQ(plat::res::IdMatches(c.id, wanted), c.matches);
}

// A wanted "#103" or "#0103" is read as the ordinal 103, so it matches Ord(103) but not an entry
// whose stored name is the text "#103". "#", "#1X" and "#70000" are not 16-bit numbers and stay
// plain strings. Letter case is ignored for A to Z, while the accented pair at the end must
// differ.
INSTANTIATE_TEST_SUITE_P(
    Cases, NameMatching,
    ::testing::Values(NameCase{Ord(110), nullptr, 110, true}, NameCase{Ord(110), nullptr, 111, false},
                      NameCase{Str(u"WAVE"), u"WAVE", 0, true}, NameCase{Str(u"WAVE"), u"wAvE", 0, true},
                      NameCase{Str(u"WAVE"), u"WAV", 0, false}, NameCase{Str(u"WAVE"), u"WAVES", 0, false},
                      NameCase{Str(u"WAVE"), nullptr, 0, false}, NameCase{Ord(0), u"WAVE", 0, false},
                      NameCase{Ord(103), u"#103", 0, true}, NameCase{Ord(103), u"#0103", 0, true},
                      NameCase{Ord(103), u"#104", 0, false}, NameCase{Str(u"#103"), u"#103", 0, false},
                      NameCase{Str(u"#"), u"#", 0, true}, NameCase{Str(u"#1X"), u"#1x", 0, true},
                      NameCase{Str(u"#70000"), u"#70000", 0, true}, NameCase{Str(u"\u00e9"), u"\u00c9", 0, false}));

// ---- The .res entry format ----

Res ThreeEntries() {
    // The data lengths 3 and 9 need padding and 4 does not, and the ids cover two ordinals, two
    // strings and a mix, so the parser has to get both the id forms and the alignment right to
    // reach the third entry.
    Res res;
    res.add(Ord(10), Ord(1), {1, 2, 3})
        .add(Str(u"WAVE"), Str(u"IDR_X"), Bytes(9, 7))
        .add(Ord(10), Str(u"ODD"), {5, 6, 7, 8});
    return res;
}

TEST(ResFormat, ReadsEntriesWithOrdinalAndStringNames) {
    Res res = ThreeEntries();
    auto file = plat::res::ParseRes(res.bytes);
    EXPECT_TRUE(file.complete);
    ASSERT_EQ(file.entries.size(), 3u) << "the leading empty entry is left out";
    EXPECT_EQ(file.entries[0].type, Ord(10));
    EXPECT_EQ(file.entries[0].name, Ord(1));
    // Three bytes and not four: the padding after the data must not show up as part of it.
    EXPECT_EQ(Bytes(file.entries[0].data.begin(), file.entries[0].data.end()), (Bytes{1, 2, 3}));
    EXPECT_EQ(file.entries[1].type, Str(u"WAVE"));
    EXPECT_EQ(file.entries[1].name, Str(u"IDR_X"));
    EXPECT_EQ(file.entries[1].data.size(), 9u);
    EXPECT_EQ(file.entries[1].language, 0x0409);
    EXPECT_EQ(file.entries[2].name, Str(u"ODD"));

    HINSTANCE m = Module(res.bytes);
    // ModuleFind takes the type before the name, while FindResourceW takes the name before the
    // type. The lower-case request must still find the upper-case entry.
    EXPECT_EQ(plat::ModuleFind(m, u"wave", u"idr_x").size(), 9u);
    EXPECT_EQ(plat::ModuleFind(m, RT_RCDATA, u"odd").size(), 4u);
    EXPECT_TRUE(plat::ModuleFind(m, RT_RCDATA, MAKEINTRESOURCEW(2)).empty());
}

// Cuts the file at each possible length. An entry counts as whole once its data is there, even if
// its padding is cut off: the first real entry starts at 32, has a 32-byte header and 3 data
// bytes, so it appears from length 67 on and not only from 68.
TEST(ResFormat, EveryTruncationKeepsExactlyTheWholeEntries) {
    Res res = ThreeEntries();
    auto whole = plat::res::ParseRes(res.bytes).entries;
    for (size_t length = 0; length <= res.bytes.size(); ++length) {
        // The prefix is a view of the same buffer that `whole` was parsed from. That makes the
        // pointer comparisons below possible, and they show that an entry's data points into the
        // input and is not a copy.
        auto prefix = std::span<const uint8_t>(res.bytes).first(length);
        auto file = plat::res::ParseRes(prefix);
        size_t expected = 0;
        for (const auto& e : whole)
            if (size_t(e.data.data() + e.data.size() - res.bytes.data()) <= length) ++expected;
        ASSERT_EQ(file.entries.size(), expected) << "length " << length;
        for (size_t i = 0; i < file.entries.size(); ++i) {
            EXPECT_EQ(file.entries[i].data.data(), whole[i].data.data());
            EXPECT_EQ(file.entries[i].data.size(), whole[i].data.size());
        }
    }
}

struct DamageCase {
    const char* what;
    void (*damage)(Bytes& bytes, size_t entry);  // `entry`: offset of the second entry
};

class ResDamage : public ::testing::TestWithParam<DamageCase> {};

// An entry's position is known only from the sizes of the one before it, so damage to the second
// entry also hides the intact third one. The first must stay usable, both in the parse result and
// through a module.
TEST_P(ResDamage, StopsAtTheDamagedEntryAndKeepsTheOnesBefore) {
    Res res = ThreeEntries();
    GetParam().damage(res.bytes, res.starts[1]);
    auto file = plat::res::ParseRes(res.bytes);
    EXPECT_FALSE(file.complete);
    ASSERT_EQ(file.entries.size(), 1u);
    HINSTANCE m = Module(res.bytes);
    EXPECT_EQ(plat::ModuleFind(m, RT_RCDATA, MAKEINTRESOURCEW(1)).size(), 3u);
    // Cleared first so that an error left by an earlier call cannot satisfy the check below.
    SetLastError(0);
    EXPECT_EQ(FindResourceW(m, u"IDR_X", u"WAVE"), nullptr);
    // The error names the type and not the name, because the only WAVE entry is the damaged one,
    // which leaves no entry of that type.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));
}

// In each entry the data size is at offset 0 and the header size at offset 4. A data size of
// 0xFFFFFFF0 would wrap round to a small offset if added in 32 bits. The "one past the end" case
// takes the bytes from the start of the data to the end of the file and adds 1. A header size of 8
// + 8 covers the size fields and the four letters of "WAVE", but not the zero that ends them.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResDamage,
    ::testing::Values(
        DamageCase{"header size below the two sizes", [](Bytes& b, size_t e) { Set32(b, e + 4, 4); }},
        DamageCase{"header size past the end", [](Bytes& b, size_t e) { Set32(b, e + 4, 0x7FFFFFF0); }},
        DamageCase{"header size too small for its fields", [](Bytes& b, size_t e) { Set32(b, e + 4, 20); }},
        DamageCase{"data size past the end", [](Bytes& b, size_t e) { Set32(b, e, 0xFFFFFFF0); }},
        DamageCase{"data size one past the end",
                   [](Bytes& b, size_t e) { Set32(b, e, uint32_t(b.size() - e - Get32(b, e + 4) + 1)); }},
        DamageCase{"type name without its terminator",
                   [](Bytes& b, size_t e) { Set32(b, e + 4, 8 + 8); }},  // the header ends right after "WAVE"
        DamageCase{"file ends inside the sizes", [](Bytes& b, size_t e) { b.resize(e + 6); }},
        DamageCase{"file ends inside the header", [](Bytes& b, size_t e) { b.resize(e + 20); }}));

// The module itself must still be valid with such input and simply find nothing. All zeros gives a
// header size of 0, which must not make the parser loop in place, and all 0xFF gives the largest
// sizes.
TEST(ResFormat, AModuleOverBytesThatAreNoResFileHasNoResources) {
    for (Bytes bytes : {Bytes{}, Bytes{1, 2, 3}, Bytes(64, 0xFF), Bytes(64, 0)}) {
        HINSTANCE m = Module(bytes);
        ASSERT_TRUE(plat::ModuleValid(m));
        EXPECT_EQ(FindResourceW(m, MAKEINTRESOURCEW(1), RT_RCDATA), nullptr);
        // Type 0 and name 0 are the key of the empty entry that opens a .res file, and it must not
        // turn up as a resource.
        EXPECT_EQ(FindResourceW(m, MAKEINTRESOURCEW(0), MAKEINTRESOURCEW(0)), nullptr);
        WCHAR buffer[4] = u"x";
        EXPECT_EQ(LoadStringW(m, 1, buffer, 4), 0);
        EXPECT_EQ(LoadBitmapW(m, MAKEINTRESOURCEW(1)), nullptr);
        EXPECT_EQ(LoadIconW(m, MAKEINTRESOURCEW(1)), nullptr);
        EXPECT_EQ(LoadAcceleratorsW(m, MAKEINTRESOURCEW(1)), nullptr);
    }
}

// Both modules hold identical bytes, so a handle that was only an offset or index would work in
// either. It has to be refused by the module it did not come from, with null and a size of 0.
TEST(ResFormat, AResourceHandleBelongsToItsOwnModule) {
    HINSTANCE a = Module(ThreeEntries().bytes);
    HINSTANCE b = Module(ThreeEntries().bytes);
    HRSRC inA = FindResourceW(a, MAKEINTRESOURCEW(1), RT_RCDATA);
    ASSERT_NE(inA, nullptr);
    EXPECT_NE(LoadResource(a, inA), nullptr);
    EXPECT_EQ(SizeofResource(a, inA), 3u);
    EXPECT_EQ(LoadResource(b, inA), nullptr);
    EXPECT_EQ(SizeofResource(b, inA), 0u);
}

// ---- String blocks ----

Bytes StringBlock(const std::vector<std::u16string>& strings) {
    // A block is 16 strings, each a 16-bit length followed by that many units and no terminator.
    // Slots beyond the given strings become zero lengths, and strings past the sixteenth are
    // ignored.
    Bytes b;
    for (size_t i = 0; i < 16; ++i) {
        std::u16string s = i < strings.size() ? strings[i] : u"";
        Put16(b, uint32_t(s.size()));
        for (char16_t c : s) Put16(b, c);
    }
    return b;
}

struct StringCase {
    const char* what;
    Bytes block;  // block 2: ids 16 to 31
    UINT id;
    // An empty string and a missing one cannot be told apart by the caller: both give 0.
    std::u16string expected;  // empty: not found
};

class StringBlocks : public ::testing::TestWithParam<StringCase> {};

TEST_P(StringBlocks, LoadOnlyWhatLiesInside) {
    const StringCase& c = GetParam();
    // Type 6 is RT_STRING. Block number and slot come from the id: 18 / 16 + 1 = 2 is the block,
    // and 18 % 16 = 2 is the slot, the third string.
    HINSTANCE m = Module(Res().add(Ord(6), Ord(2), c.block).bytes);
    WCHAR buffer[32];
    int n = LoadStringW(m, c.id, buffer, 32);
    EXPECT_EQ(n, int(c.expected.size())) << c.what;
    // The buffer is not initialised, so this also requires LoadStringW to write a terminator when
    // it returns 0.
    EXPECT_EQ(std::u16string(buffer), c.expected) << c.what;
}

Bytes Cut(Bytes b, size_t length) {
    b.resize(length);
    return b;
}
Bytes WithLength(Bytes b, size_t at, uint16_t length) {
    Set16(b, at, length);
    return b;
}

// Laid out as length 3 at offset 0, "abc" at 2, length 0 at 8, length 5 at 10, "hello" at 12, then
// 13 zero lengths, 48 bytes in all. The cuts and patches below rely on these offsets.
const Bytes kBlock = StringBlock({u"abc", u"", u"hello"});

// A reader has to walk the lengths from the start of the block to reach a slot, so a bad length
// spoils its own string but not the ones before it. Cutting at 22 keeps "hello" whole and leaves
// no length for the fourth slot; cutting at 17 leaves two and a half of its characters, and then
// nothing is returned, not a shortened string. A length of 0xFFFF asks for 131070 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringBlocks,
    ::testing::Values(StringCase{"first", kBlock, 16, u"abc"}, StringCase{"third", kBlock, 18, u"hello"},
                      StringCase{"empty string", kBlock, 17, u""}, StringCase{"last", kBlock, 31, u""},
                      StringCase{"block ends after the third", Cut(kBlock, 2 + 6 + 2 + 2 + 10), 18, u"hello"},
                      StringCase{"block ends before the fourth", Cut(kBlock, 2 + 6 + 2 + 2 + 10), 19, u""},
                      StringCase{"third cut in half", Cut(kBlock, 2 + 6 + 2 + 2 + 5), 18, u""},
                      StringCase{"length past the end", WithLength(kBlock, 10, 1000), 18, u""},
                      StringCase{"length past the end, earlier string", WithLength(kBlock, 10, 1000), 16, u"abc"},
                      StringCase{"longest length past the end", WithLength(kBlock, 0, 0xFFFF), 16, u""},
                      StringCase{"empty block", Bytes{}, 16, u""}, StringCase{"one byte", Bytes{3}, 16, u""}));

TEST(StringBlocksLimits, ASizeZeroRequestOnOddlyPlacedDataGivesNothing) {
    // A .res file that begins one byte into its buffer leaves the characters unaligned.
    Bytes shifted(1, 0);
    // String id 1 lies in block 1, slot 1, hence the empty string ahead of "xy".
    Bytes res = Res().add(Ord(6), Ord(1), StringBlock({u"", u"xy"})).bytes;
    shifted.insert(shifted.end(), res.begin(), res.end());
    // Module() hands over its buffer from the first byte on, so this test keeps its own buffer and
    // passes a view that starts at the second.
    static std::deque<Bytes> kept;
    kept.push_back(shifted);
    HINSTANCE m = plat::ModuleFromBytes(std::span<const uint8_t>(kept.back()).subspan(1));
    const WCHAR* pointer = nullptr;
    // With a size of 0, LoadStringW stores a pointer to the characters in the resource itself, not
    // a copy. Here they sit at an odd address, where a WCHAR pointer would be misaligned, so the
    // request has to give 0.
    EXPECT_EQ(LoadStringW(m, 1, reinterpret_cast<LPWSTR>(&pointer), 0), 0);
    WCHAR buffer[4];
    EXPECT_EQ(LoadStringW(m, 1, buffer, 4), 2) << "copying reads bytes and works anywhere";
    EXPECT_EQ(std::u16string(buffer), u"xy");
}

// ---- DIBs ----

std::vector<uint32_t> Pattern(int w, int h, uint32_t modulo) {
    // The value changes along both axes, so swapped or shifted rows and columns show up. At width
    // 5 with a large modulus, the first row is 1, 4, 7, 10, 13 and the second starts at 8.
    std::vector<uint32_t> v;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) v.push_back(uint32_t(x * 3 + y * 7 + 1) % modulo);
    return v;
}

std::vector<uint32_t> Palette(size_t n) {
    std::vector<uint32_t> p;
    // Each step adds 1 to red, 3 to green and 5 to blue, starting from 0x10, 0x20 and 0x30, so the
    // colours are distinct and swapped channels are noticed.
    for (size_t i = 0; i < n; ++i) p.push_back(uint32_t(i * 0x010305 + 0x102030) & 0xFFFFFF);
    return p;
}

struct DepthCase {
    int bpp;
    bool topDown;
};

class DibDepths : public ::testing::TestWithParam<DepthCase> {};

TEST_P(DibDepths, DecodeEveryPixel) {
    const int w = 5, h = 3;  // rows that do not fill whole bytes or words
    DibSpec s{w, GetParam().topDown ? -h : h, GetParam().bpp, {}, {}};
    std::vector<uint32_t> expected;
    if (s.bpp <= 8) {
        // At 8 bits the palette has 200 colours and not the full 256, so the decoder must use the
        // count in the header to find where the pixels begin.
        size_t colours = s.bpp == 8 ? 200 : size_t(1) << s.bpp;
        s.palette = Palette(colours);
        s.values = Pattern(w, h, uint32_t(colours));
        for (uint32_t i : s.values) expected.push_back(s.palette[i]);
    } else {
        // The factor spreads each value over all three channels. The largest pattern value is 27,
        // so the product stays below bit 24, and in the 32-bit case the top byte is exactly 0x80,
        // the alpha checked below.
        for (uint32_t v : Pattern(w, h, 1000)) s.values.push_back(v * 0x010307 | (s.bpp == 32 ? 0x80000000 : 0));
        for (uint32_t v : s.values) expected.push_back(v & 0xFFFFFF);
    }
    auto dib = plat::DecodeDib(Dib(s));
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->bitsPerPixel, s.bpp);
    EXPECT_EQ(dib->image.width, w);
    EXPECT_EQ(dib->image.height, h);
    EXPECT_EQ(dib->image.pixels, expected);
    // Alpha is reported only for 32-bit images; an empty vector means the format carries none.
    EXPECT_EQ(dib->alpha.size(), s.bpp == 32 ? size_t(w * h) : 0u);
    if (s.bpp == 32) {
        EXPECT_EQ(dib->alpha[0], 0x80);
    }
}

INSTANTIATE_TEST_SUITE_P(All, DibDepths,
                         ::testing::Values(DepthCase{1, false}, DepthCase{1, true}, DepthCase{4, false},
                                           DepthCase{4, true}, DepthCase{8, false}, DepthCase{8, true},
                                           DepthCase{24, false}, DepthCase{24, true}, DepthCase{32, false},
                                           DepthCase{32, true}),
                         [](const auto& info) {
                             // Gives names such as 4TopDown. gtest needs these to be unique and
                             // without spaces or punctuation.
                             return std::to_string(info.param.bpp) + (info.param.topDown ? "TopDown" : "BottomUp");
                         });

// A 5 x 3, 4-bit DIB with a palette of 16.
Bytes GoodDib() { return Dib(DibSpec{5, 3, 4, Palette(16), Pattern(5, 3, 16)}); }

struct DibDamage {
    const char* what;
    Bytes dib;
};

// For lengths up to the full 116 bytes: 40 of header, 64 of palette and 3 rows of 4. A larger
// length would add zeros instead of cutting.
Bytes GoodDibCut(size_t length) {
    Bytes b = GoodDib();
    b.resize(length);
    return b;
}
// Offsets used with the two patch helpers: 0 header size, 4 width, 8 height, 12 planes, 14 bits
// per pixel, 16 compression, 32 palette count.
Bytes Patched32(size_t at, uint32_t v) {
    Bytes b = GoodDib();
    Set32(b, at, v);
    return b;
}
Bytes Patched16(size_t at, uint32_t v) {
    Bytes b = GoodDib();
    Set16(b, at, v);
    return b;
}

class DibMalformed : public ::testing::TestWithParam<DibDamage> {};

// Each damaged DIB goes through the decoder directly and through LoadBitmapW, so a loader that
// ignored a decoding failure would be noticed.
TEST_P(DibMalformed, FailsToDecodeAndToLoad) {
    EXPECT_FALSE(plat::DecodeDib(GetParam().dib)) << GetParam().what;
    HINSTANCE m = Module(Res().add(Ord(2), Ord(1), GetParam().dib).bytes);
    EXPECT_EQ(LoadBitmapW(m, MAKEINTRESOURCEW(1)), nullptr) << GetParam().what;
}

// The size cases aim at arithmetic: 0x80000000 has no positive counterpart in 32 bits, and
// 0x7FFFFFFF rows of 4 bytes do not fit in a 32-bit size. Cutting at 40 + 64 keeps the header and
// palette only. In the palette of 3, the pattern modulo 4 contains the index 3, one past the last
// colour.
INSTANTIATE_TEST_SUITE_P(
    Cases, DibMalformed,
    ::testing::Values(
        DibDamage{"core header", Patched32(0, 12)}, DibDamage{"header past the end", Patched32(0, 4000)},
        DibDamage{"zero width", Patched32(4, 0)}, DibDamage{"negative width", Patched32(4, uint32_t(-5))},
        DibDamage{"huge width", Patched32(4, 100000)}, DibDamage{"zero height", Patched32(8, 0)},
        DibDamage{"most negative height", Patched32(8, 0x80000000u)},
        DibDamage{"huge height", Patched32(8, 0x7FFFFFFF)}, DibDamage{"two planes", Patched16(12, 2)},
        DibDamage{"2 bits per pixel", Patched16(14, 2)}, DibDamage{"16 bits per pixel", Patched16(14, 16)},
        DibDamage{"run-length compressed", Patched32(16, 2)}, DibDamage{"bit fields", Patched32(16, 3)},
        DibDamage{"palette of 17 for 4 bits", Patched32(32, 17)},
        DibDamage{"palette count huge", Patched32(32, 0xFFFFFFFF)},
        DibDamage{"pixels cut short", GoodDibCut(GoodDib().size() - 1)},
        DibDamage{"no pixels at all", GoodDibCut(40 + 64)},
        DibDamage{"index outside a palette of 3", Dib(DibSpec{5, 3, 4, Palette(3), Pattern(5, 3, 4)})},
        DibDamage{"true colour with a palette count beyond reason",
                  [] {
                      Bytes b = Dib(DibSpec{2, 2, 24, {}, {1, 2, 3, 4}});
                      // A 24-bit image needs no palette, but a count in its header still moves the
                      // pixels back. This one would put 64 MiB of entries ahead of them.
                      Set32(b, 32, 0x01000000);
                      return b;
                  }()},
        DibDamage{"empty", Bytes{}}));

TEST(Dib, EveryTruncationFails) {
    Bytes good = GoodDib();
    // The uncut DIB has to decode first, or the failures below would prove nothing.
    ASSERT_TRUE(plat::DecodeDib(good));
    for (size_t length = 0; length < good.size(); ++length)
        EXPECT_FALSE(plat::DecodeDib(std::span<const uint8_t>(good).first(length))) << length;
}

TEST(Dib, LoadBitmapKeepsTheStoredDepth) {
    HINSTANCE m = Module(Res().add(Ord(2), Ord(7), GoodDib()).bytes);
    HBITMAP h = LoadBitmapW(m, MAKEINTRESOURCEW(7));
    auto* b = plat::GdiGetAs<plat::BitmapObject>(h, OBJ_BITMAP);
    ASSERT_NE(b, nullptr);
    // The pixels are held as full colours, so the depth of 4 has to be remembered separately.
    EXPECT_EQ(b->bitsPerPixel, 4);
    EXPECT_EQ(b->image.pixels, plat::DecodeDib(GoodDib())->image.pixels);
    DeleteObject(h);
}

TEST(Dib, BmpFilesNeedTheirMagicAndAPixelOffsetInside) {
    Bytes dib = GoodDib();
    Bytes file = {'B', 'M'};
    Put32(file, uint32_t(14 + dib.size()));
    Put32(file, 0);
    // The file header is 14 bytes with the pixel offset at 10. The pixels follow it, the 40-byte
    // DIB header and the 64-byte palette, at 118.
    Put32(file, 14 + 40 + 64);
    file.insert(file.end(), dib.begin(), dib.end());
    ASSERT_TRUE(plat::DecodeBmpFile(file));
    EXPECT_EQ(plat::DecodeBmpFile(file)->image.pixels, plat::DecodeDib(dib)->image.pixels);
    Bytes badMagic = file;
    badMagic[0] = 'X';
    EXPECT_FALSE(plat::DecodeBmpFile(badMagic));
    Bytes farOffset = file;
    Set32(farOffset, 10, 100000);
    EXPECT_FALSE(plat::DecodeBmpFile(farOffset));
    // Correct magic, but the file ends before the pixel offset field.
    EXPECT_FALSE(plat::DecodeBmpFile(Bytes{'B', 'M', 0}));
}

// ---- Icons ----

// A group of icon images, each given as the id of its RT_ICON entry and its size.
Bytes Group(const std::vector<std::pair<uint16_t, int>>& images, uint16_t type = 1) {
    // The group header is three 16-bit fields: reserved, type (1 for icons, 2 for cursors) and the
    // image count at offset 4. Each image then takes 14 bytes. The byte count of each image is
    // written as 0, so a loader must take the length from the RT_ICON entry itself.
    Bytes b;
    Put16(b, 0);
    Put16(b, type);
    Put16(b, uint32_t(images.size()));
    for (auto [id, size] : images) {
        b.push_back(uint8_t(size));
        b.push_back(uint8_t(size));
        b.push_back(0);
        b.push_back(0);
        Put16(b, 1);
        Put16(b, 8);
        Put32(b, 0);
        Put16(b, id);
    }
    return b;
}

// A w x w 8-bit icon image whose left column is transparent.
Bytes IconDib(int w) {
    // The 2 makes the header claim twice the height; the mask appended below supplies the second
    // half. For w = 4 the whole image is 40 + 16 + 16 + 16 = 88 bytes.
    Bytes b = Dib(DibSpec{w, w, 8, Palette(4), Pattern(w, w, 4)}, 2);
    std::vector<bool> transparent;
    for (int y = 0; y < w; ++y)
        for (int x = 0; x < w; ++x) transparent.push_back(x == 0);
    Bytes mask = Mask(w, w, transparent);
    b.insert(b.end(), mask.begin(), mask.end());
    return b;
}

TEST(Icons, MaskGivesTheOpacity) {
    auto icon = plat::DecodeIconImage(IconDib(4));
    ASSERT_TRUE(icon);
    ASSERT_EQ(icon->image.width, 4);
    ASSERT_EQ(icon->image.height, 4) << "the header height covers colour and mask";
    // A set mask bit gives opacity 0 and a clear one 255, so the left column is 0 in each of the
    // four rows.
    EXPECT_EQ(icon->alpha, (std::vector<uint8_t>{0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255}));
    Bytes noMask = IconDib(4);
    // The removed byte is only padding in the last mask row, as 4 pixels need a single byte of the
    // row, yet the image must still be refused.
    noMask.resize(noMask.size() - 1);
    EXPECT_FALSE(plat::DecodeIconImage(noMask)) << "mask cut short";
}

TEST(Icons, ThirtyTwoBitImagesUseTheirAlphaUnlessItIsAllZero) {
    std::vector<uint32_t> values = {0xFF102030, 0x00405060, 0x80708090, 0xFFA0B0C0};
    Bytes withAlpha = Dib(DibSpec{2, 2, 32, {}, values}, 2);
    // The mask marks all four pixels transparent. If it were applied, each alpha would be 0, so
    // the expected values show that the stored alpha wins.
    Bytes mask = Mask(2, 2, {true, true, true, true});
    withAlpha.insert(withAlpha.end(), mask.begin(), mask.end());
    auto icon = plat::DecodeIconImage(withAlpha);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->alpha, (std::vector<uint8_t>{0xFF, 0x00, 0x80, 0xFF}));
    EXPECT_EQ(icon->image.pixels[2], 0x708090u);

    // Clears the alpha bytes. All zero would mean a fully invisible image, so it is taken as no
    // alpha at all and the mask decides: only pixel 1 is transparent.
    for (auto& v : values) v &= 0xFFFFFF;
    Bytes noAlpha = Dib(DibSpec{2, 2, 32, {}, values}, 2);
    Bytes mask2 = Mask(2, 2, {false, true, false, false});
    noAlpha.insert(noAlpha.end(), mask2.begin(), mask2.end());
    icon = plat::DecodeIconImage(noAlpha);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->alpha, (std::vector<uint8_t>{255, 0, 255, 255}));
}

struct IconCase {
    const char* what;
    Res res;
    bool loads;
};

class IconGroups : public ::testing::TestWithParam<IconCase> {};

TEST_P(IconGroups, LoadOnlyWhenAnImageDecodes) {
    HINSTANCE m = Module(GetParam().res.bytes);
    // IconRes() stores the group under id 5, whatever ids its images have.
    HICON icon = LoadIconW(m, MAKEINTRESOURCEW(5));
    EXPECT_EQ(icon != nullptr, GetParam().loads) << GetParam().what;
    if (icon) {
        EXPECT_TRUE(DestroyIcon(icon));
    }
}

Res IconRes(const Bytes& group, const std::vector<std::pair<uint16_t, Bytes>>& images) {
    Res r;
    // Type 3 is RT_ICON, a single image, and type 14 is RT_GROUP_ICON, the directory that refers
    // to the images by id.
    for (auto& [id, dib] : images) r.add(Ord(3), Ord(id), dib);
    r.add(Ord(14), Ord(5), group);
    return r;
}

// Claims 65535 images but holds the record of one. That record and its image are intact, and the
// group must still be refused.
Bytes HugeCount() {
    Bytes g = Group({{1, 4}});
    Set16(g, 4, 0xFFFF);
    return g;
}

// One image that decodes is enough for the group to load, so a missing second image is tolerated.
// The group cut short has 4 bytes and ends before its count.
INSTANTIATE_TEST_SUITE_P(
    Cases, IconGroups,
    ::testing::Values(IconCase{"one good image", IconRes(Group({{1, 4}}), {{1, IconDib(4)}}), true},
                      IconCase{"one of two images missing", IconRes(Group({{1, 4}, {2, 8}}), {{1, IconDib(4)}}), true},
                      IconCase{"image missing", IconRes(Group({{1, 4}}), {{2, IconDib(4)}}), false},
                      IconCase{"image malformed", IconRes(Group({{1, 4}}), {{1, Bytes(30, 1)}}), false},
                      IconCase{"count past the end", IconRes(HugeCount(), {{1, IconDib(4)}}), false},
                      IconCase{"no images", IconRes(Group({}), {{1, IconDib(4)}}), false},
                      IconCase{"cursor group", IconRes(Group({{1, 4}}, 2), {{1, IconDib(4)}}), false},
                      IconCase{"group cut short", IconRes(Bytes{0, 0, 1, 0}, {{1, IconDib(4)}}), false}));

TEST(Icons, NearestSizeGoesToTheLargerOnATie) {
    HINSTANCE m = Module(IconRes(Group({{1, 4}, {2, 8}}), {{1, IconDib(4)}, {2, IconDib(8)}}).bytes);
    HICON icon = LoadIconW(m, MAKEINTRESOURCEW(5));
    ASSERT_NE(icon, nullptr);
    // For 5 the distances to 4 and 8 are 1 and 3, so 4 wins. For 6 they are 2 and 2, and the tie
    // goes to 8. Sizes beyond the largest image get the largest.
    EXPECT_EQ(plat::IconImageNearest(icon, 5)->image.width, 4);
    EXPECT_EQ(plat::IconImageNearest(icon, 6)->image.width, 8);
    EXPECT_EQ(plat::IconImageNearest(icon, 100)->image.width, 8);
    EXPECT_EQ(plat::IconImageNearest(nullptr, 16), nullptr);
    EXPECT_FALSE(DestroyIcon(nullptr));
}

// ---- Accelerator tables ----

Bytes Accel(const std::vector<std::array<uint16_t, 3>>& entries) {
    Bytes b;
    // Each entry is 8 bytes: flags, key, command and a padding word. Flag 0x80 marks the last
    // entry of the table.
    for (auto [flags, key, cmd] : entries) {
        Put16(b, flags);
        Put16(b, key);
        Put16(b, cmd);
        Put16(b, 0);
    }
    return b;
}

TEST(Accelerators, TablesEndAtTheLastFlagOrAtTheData) {
    using plat::res::ParseAccelerators;
    EXPECT_FALSE(ParseAccelerators(Bytes(7, 0))) << "not one whole entry";
    EXPECT_FALSE(ParseAccelerators(Bytes{}));
    Bytes one = Accel({{0x01, 0x41, 100}});
    // One whole entry and half of another. No flag 0x80 is set, so the table ends where the whole
    // entries do.
    one.resize(12);
    ASSERT_TRUE(ParseAccelerators(one));
    EXPECT_EQ(ParseAccelerators(one)->size(), 1u) << "a partial entry after a whole one is ignored";
    EXPECT_EQ(ParseAccelerators(Accel({{0x01, 1, 1}, {0x01, 2, 2}, {0x01, 3, 3}}))->size(), 3u);
    // 0x81 is the last-entry flag together with the 0x01 used by the other entries.
    auto early = ParseAccelerators(Accel({{0x81, 1, 1}, {0x01, 2, 2}}));
    ASSERT_TRUE(early);
    EXPECT_EQ(early->size(), 1u) << "entries after the last flag are not part of the table";

    // Type 9 is RT_ACCELERATOR. The same two outcomes are checked through the loader: no whole
    // entry gives null, and a partial tail does no harm.
    HINSTANCE m = Module(Res().add(Ord(9), Ord(1), Bytes(7, 0)).add(Ord(9), Ord(2), one).bytes);
    EXPECT_EQ(LoadAcceleratorsW(m, MAKEINTRESOURCEW(1)), nullptr);
    EXPECT_NE(LoadAcceleratorsW(m, MAKEINTRESOURCEW(2)), nullptr);
}

// ---- Damaged copies of the program's own resources ----

std::span<const uint8_t> ProgramRes() { return {pendrall_res_data, pendrall_res_size}; }

// Runs every reader over every resource of `m`; none may crash or read outside the data.
void ReadEverything(HINSTANCE m) {
    // Most results are not checked, since in damaged data any of these may rightly be missing. The
    // point is that the calls return and that the handles they give can be released.
    WCHAR buffer[64];
    for (UINT id : {1u, 3u, 40022u, 40039u}) LoadStringW(m, id, buffer, 64);
    for (int id : {140, 145, 146, 152, 156})
        if (HBITMAP h = LoadBitmapW(m, MAKEINTRESOURCEW(id))) DeleteObject(h);
    if (HICON icon = LoadIconW(m, MAKEINTRESOURCEW(131))) {
        plat::IconImageNearest(icon, 16);
        DestroyIcon(icon);
    }
    if (HACCEL a = LoadAcceleratorsW(m, MAKEINTRESOURCEW(3))) DestroyAcceleratorTable(a);
    for (const char16_t* name : {u"IDR_PUSH", u"IDR_POP", u"IDR_GAMEOVER"}) {
        HRSRC r = FindResourceW(m, name, u"WAVE");
        if (r) {
            auto* data = static_cast<const uint8_t*>(LoadResource(m, r));
            DWORD size = SizeofResource(m, r);
            // ASSERT_NE returns from the enclosing function on failure, which is why this helper
            // has to return void. The test that called it carries on.
            ASSERT_NE(data, nullptr);
            // volatile keeps the compiler from dropping the loop, so each byte really is read and
            // a sanitizer can object.
            volatile uint8_t sum = 0;
            for (DWORD i = 0; i < size; ++i) sum = uint8_t(sum + data[i]);  // the whole span is readable
        }
    }
}

TEST(DamagedProgramResources, EveryTruncationParses) {
    size_t previous = 0;
    for (size_t length = 0; length <= ProgramRes().size(); ++length) {
        size_t count = plat::res::ParseRes(ProgramRes().first(length)).entries.size();
        // A longer prefix may only add entries, so the count must not fall from one length to the
        // next.
        ASSERT_GE(count, previous) << length;
        previous = count;
    }
    EXPECT_EQ(previous, plat::res::ParseRes(ProgramRes()).entries.size());
    EXPECT_TRUE(plat::res::ParseRes(ProgramRes()).complete);
}

TEST(DamagedProgramResources, TruncatedCopiesReadCleanly) {
    const size_t size = ProgramRes().size();
    // A step of 97 is 1 more than a multiple of 4, so the cuts go through all four alignments. A
    // step is needed at all because Module() keeps each copy alive until the process ends.
    for (size_t length = 0; length < size; length += 97) {
        // Each prefix is copied into a buffer of its own length, so a sanitizer notices a read
        // past the cut. With a view into the full array, such a read would land in valid memory.
        ReadEverything(Module(Bytes(ProgramRes().begin(), ProgramRes().begin() + length)));
    }
}

TEST(DamagedProgramResources, CopiesWithChangedBytesReadCleanly) {
    std::mt19937 random(20240611);  // fixed: the same damage on every run
    // Both bounds are included, hence the - 1; it would wrap round if the program's data were
    // empty.
    std::uniform_int_distribution<size_t> position(0, ProgramRes().size() - 1);
    std::uniform_int_distribution<int> value(0, 255), count(1, 8);
    for (int round = 0; round < 300; ++round) {
        Bytes copy(ProgramRes().begin(), ProgramRes().end());
        // Changes 1 to 8 bytes. A position can be drawn twice, or get the value it already has, so
        // fewer bytes may really differ.
        for (int n = count(random); n > 0; --n) copy[position(random)] = uint8_t(value(random));
        ReadEverything(Module(std::move(copy)));
    }
}

}  // namespace

// ---- The user's language ----

namespace {

struct LocaleCase {
    const char* locale;
    // A LANGID holds the primary language in the low 10 bits and the sublanguage above them:
    // 0x0C07 is sublanguage 3 of German, 0x07.
    WORD language;
};

class Locales : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(Locales, NameTheirLanguage) {
    EXPECT_EQ(plat::LanguageFromLocale(GetParam().locale), GetParam().language) << GetParam().locale;
}

// What follows the dot or the @ has no effect. A known language with a region that has no code of
// its own, such as de_BE, gives the neutral id 0x0007, but plain "en" gives US English, 0x0409.
// That is also the answer for C, POSIX, an empty string, unknown languages and codes that are not
// two letters long.
INSTANTIATE_TEST_SUITE_P(
    Table, Locales,
    ::testing::Values(LocaleCase{"de_DE.UTF-8", 0x0407}, LocaleCase{"de_AT.utf8", 0x0C07}, LocaleCase{"de", 0x0007},
                      LocaleCase{"de_BE", 0x0007}, LocaleCase{"ru_RU.KOI8-R", 0x0419}, LocaleCase{"uk_UA", 0x0422},
                      LocaleCase{"pt_BR.UTF-8", 0x0416}, LocaleCase{"pt_PT@euro", 0x0816},
                      LocaleCase{"fr_CA.UTF-8", 0x0C0C}, LocaleCase{"sv_SE.UTF-8", 0x041D},
                      LocaleCase{"tr_TR.UTF-8", 0x041F}, LocaleCase{"en_GB.UTF-8", 0x0809},
                      LocaleCase{"en_US.UTF-8", 0x0409}, LocaleCase{"en", 0x0409}, LocaleCase{"C", 0x0409},
                      LocaleCase{"C.UTF-8", 0x0409}, LocaleCase{"POSIX", 0x0409}, LocaleCase{"", 0x0409},
                      LocaleCase{"xx_YY.UTF-8", 0x0409}, LocaleCase{"d", 0x0409}, LocaleCase{"deu_DE", 0x0409}));

// Each case sets its own variables; cases run in processes of their own.
void SetLocale(const char* all, const char* messages, const char* lang) {
    // All three variables are written on each call, so nothing inherited from the environment or
    // left by an earlier call remains. Null removes a variable, while "" sets it to an empty
    // value; the last case below depends on that difference.
    for (auto [name, value] : {std::pair{"LC_ALL", all}, {"LC_MESSAGES", messages}, {"LANG", lang}}) {
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
}

// The variables change several times within one process, so GetUserDefaultUILanguage must read
// them at each call and not remember an earlier answer.
TEST(UserLanguage, TakesTheFirstSetVariableInPosixOrder) {
    SetLocale(nullptr, nullptr, nullptr);
    EXPECT_EQ(GetUserDefaultUILanguage(), 0x0409) << "nothing set";
    SetLocale(nullptr, nullptr, "ru_RU.UTF-8");
    EXPECT_EQ(GetUserDefaultUILanguage(), 0x0419);
    SetLocale(nullptr, "pl_PL.UTF-8", "ru_RU.UTF-8");
    EXPECT_EQ(GetUserDefaultUILanguage(), 0x0415) << "LC_MESSAGES before LANG";
    SetLocale("C", "pl_PL.UTF-8", "ru_RU.UTF-8");
    EXPECT_EQ(GetUserDefaultUILanguage(), 0x0409) << "LC_ALL=C before everything";
    SetLocale("", "", "cs_CZ.UTF-8");
    EXPECT_EQ(GetUserDefaultUILanguage(), 0x0405) << "an empty value counts as unset";
}

// One dialog in English, neutral German, Russian (Russia) and neutral Portuguese, German first in the file.
HINSTANCE FourLanguages() {
    // The four entries for dialog 7 differ only in language, and the one letter of data tells
    // which was chosen. With German first, a lookup that simply took the first match would answer
    // 'd' to an English user. Dialog 8 exists in English only.
    return Module(Res()
                      .add(Ord(5), Ord(7), {'d'}, 0x0007)
                      .add(Ord(5), Ord(7), {'e'}, 0x0409)
                      .add(Ord(5), Ord(7), {'r'}, 0x0419)
                      .add(Ord(5), Ord(7), {'p'}, 0x0016)
                      .add(Ord(5), Ord(8), {'E'}, 0x0409)
                      .bytes);
}

// Language 0 leaves the choice to the user's language. '-' is not the data of any entry, so it can
// only mean that nothing was found.
char Found(HINSTANCE m, WORD language = 0) {
    HRSRC r = FindResourceExW(m, RT_DIALOG, MAKEINTRESOURCEW(7), language);
    if (!r) return '-';
    return char(*static_cast<const uint8_t*>(LockResource(LoadResource(m, r))));
}

struct PickCase {
    const char* lang;
    char found;
};

class Picks : public ::testing::TestWithParam<PickCase> {};

TEST_P(Picks, TheUsersLanguageThenItsNeutralThenEnglish) {
    // The module is made before the locale is set, so the language has to be chosen at the lookup
    // and not when the module is created.
    HINSTANCE m = FourLanguages();
    SetLocale(nullptr, nullptr, GetParam().lang);
    EXPECT_EQ(Found(m), GetParam().found) << GetParam().lang;
    HRSRC r = FindResourceW(m, MAKEINTRESOURCEW(7), RT_DIALOG);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(char(*static_cast<const uint8_t*>(LoadResource(m, r))), GetParam().found) << "FindResourceW alike";
    // ModuleFind must make the same choice as the two platform calls, or readers built on it would
    // pick another language.
    EXPECT_EQ(plat::ModuleFind(m, RT_DIALOG, MAKEINTRESOURCEW(7))[0], uint8_t(GetParam().found));
}

// pt_BR finds the neutral Portuguese entry. ru_UA gets the Russian (Russia) entry although the
// file has no neutral Russian one, so another region of the same language is preferred to English.
// Finnish has no entry at all and gets English.
INSTANTIATE_TEST_SUITE_P(Table, Picks,
                         ::testing::Values(PickCase{"de_DE.UTF-8", 'd'}, PickCase{"de_CH", 'd'},
                                           PickCase{"ru_RU.UTF-8", 'r'}, PickCase{"ru_UA", 'r'},
                                           PickCase{"pt_BR.UTF-8", 'p'}, PickCase{"en_US.UTF-8", 'e'},
                                           PickCase{"en_AU", 'e'}, PickCase{"C", 'e'}, PickCase{"fi_FI", 'e'},
                                           PickCase{"", 'e'}));

TEST(Picks, AGivenLanguageAndAResourceInOneLanguageOnly) {
    HINSTANCE m = FourLanguages();
    // The user's language is German throughout, so the answers below show that a language passed
    // explicitly takes its place: a request for French gets English, not German.
    SetLocale(nullptr, nullptr, "de_DE.UTF-8");
    EXPECT_EQ(Found(m, 0x0419), 'r');
    EXPECT_EQ(Found(m, 0x0409), 'e');
    EXPECT_EQ(Found(m, 0x040C), 'e') << "French falls back to English";
    HRSRC only = FindResourceExW(m, RT_DIALOG, MAKEINTRESOURCEW(8), 0);
    ASSERT_NE(only, nullptr) << "the English entry serves a language that lacks the resource";
    EXPECT_EQ(*static_cast<const uint8_t*>(LoadResource(m, only)), 'E');
    EXPECT_EQ(FindResourceExW(m, RT_DIALOG, MAKEINTRESOURCEW(9), 0), nullptr);
}

TEST(Picks, AStringALanguageLeavesEmptyComesFromEnglish) {
    // The fallback works string by string, not block by block: a German block exists, but its slot
    // 1 is empty and slot 3 was not given, so ids 17 and 19 come from the English block while 16
    // and 18 stay German.
    HINSTANCE m = Module(Res()
                             .add(Ord(6), Ord(2), StringBlock({u"Hallo", u"", u"Zug"}), 0x0007)
                             .add(Ord(6), Ord(2), StringBlock({u"Hello", u"World", u"Move", u"New"}), 0x0409)
                             .bytes);
    WCHAR buffer[16];
    SetLocale(nullptr, nullptr, "de_DE.UTF-8");
    for (auto [id, text] : {std::pair{16u, u"Hallo"}, {17u, u"World"}, {18u, u"Zug"}, {19u, u"New"}}) {
        EXPECT_EQ(LoadStringW(m, id, buffer, 16), int(std::char_traits<char16_t>::length(text)));
        EXPECT_EQ(std::u16string(buffer), text);
    }
    EXPECT_EQ(LoadStringW(m, 20, buffer, 16), 0) << "missing in every language";
    // LC_ALL set to C overrides the German LANG, so id 16 now comes from the English block even
    // though the German one has it.
    SetLocale("C", nullptr, "de_DE.UTF-8");
    EXPECT_EQ(LoadStringW(m, 16, buffer, 16), 5);
    EXPECT_EQ(std::u16string(buffer), u"Hello");
}

}  // namespace
