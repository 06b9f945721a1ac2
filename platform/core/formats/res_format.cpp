// SPDX-License-Identifier: MIT
// Reading the compiled resource format.
//
// A .res file is a run of entries, each aligned to 4 bytes: DataSize and HeaderSize (32-bit), then the
// type and name fields, padding to 4, DataVersion (32), MemoryFlags (16), LanguageId (16), Version (32),
// Characteristics (32); the data starts HeaderSize bytes after the entry.
#include "formats/res_format.h"

namespace plat::res {

std::optional<uint8_t> Reader::u8(size_t offset) const {
    if (!has(offset, 1)) return std::nullopt;
    return bytes[offset];
}

std::optional<uint16_t> Reader::u16(size_t offset) const {
    if (!has(offset, 2)) return std::nullopt;
    return uint16_t(bytes[offset] | (bytes[offset + 1] << 8));
}

std::optional<uint32_t> Reader::u32(size_t offset) const {
    if (!has(offset, 4)) return std::nullopt;
    // Each byte is widened to 32 unsigned bits before its shift; a plain byte promotes to signed
    // int, where a top byte of 0x80 or more would reach the sign bit.
    return uint32_t(bytes[offset]) | (uint32_t(bytes[offset + 1]) << 8) | (uint32_t(bytes[offset + 2]) << 16) |
           (uint32_t(bytes[offset + 3]) << 24);
}

std::optional<int32_t> Reader::i32(size_t offset) const {
    auto v = u32(offset);
    if (!v) return std::nullopt;
    return int32_t(*v);
}

std::optional<std::span<const uint8_t>> Reader::sub(size_t offset, size_t count) const {
    if (!has(offset, count)) return std::nullopt;
    return bytes.subspan(offset, count);
}

// Leaves `offset` alone on failure. An ordinal field takes 4 bytes; a string takes 2 per unit plus
// 2 for the terminator, so "AB" moves `offset` by 6.
std::optional<ResId> ReadNameField(const Reader& r, size_t& offset) {
    auto first = r.u16(offset);
    if (!first) return std::nullopt;
    ResId id;
    if (*first == 0xFFFF) {
        auto ordinal = r.u16(offset + 2);
        if (!ordinal) return std::nullopt;
        id.ordinal = *ordinal;
        offset += 4;
        return id;
    }
    id.isOrdinal = false;
    size_t at = offset;
    for (;;) {
        auto c = r.u16(at);
        if (!c) return std::nullopt;
        at += 2;
        if (*c == 0) break;
        id.name.push_back(char16_t(*c));
    }
    offset = at;
    return id;
}

namespace {

constexpr size_t Align4(size_t n) { return (n + 3) & ~size_t(3); }

char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c; }

// "#123" names the integer resource 123, as on the platform.
std::optional<uint16_t> HashNumber(LPCWSTR s) {
    if (s[0] != u'#' || s[1] == 0) return std::nullopt;
    uint32_t n = 0;
    for (LPCWSTR p = s + 1; *p; ++p) {
        if (*p < u'0' || *p > u'9') return std::nullopt;
        n = n * 10 + uint32_t(*p - u'0');
        // Testing after every digit keeps `n` at 65535 or less on entry to the next step, so the
        // multiplication cannot wrap however long the digits run.
        if (n > 0xFFFF) return std::nullopt;
    }
    return uint16_t(n);
}

// One entry at `offset`; nullopt when it is malformed. `next` receives the offset of the following entry.
std::optional<ResEntry> ReadEntry(const Reader& r, size_t offset, size_t& next) {
    auto dataSize = r.u32(offset);
    auto headerSize = r.u32(offset + 4);
    if (!dataSize || !headerSize || *headerSize < 8) return std::nullopt;
    if (!r.has(offset, *headerSize)) return std::nullopt;
    // The name fields and the fixed tail must lie inside the header itself.
    Reader header{r.bytes.subspan(offset, *headerSize)};
    // From here `at` counts from the start of the entry, just past the two size fields. With two
    // ordinals it goes 8, 12, 16, and the 16-byte tail then ends at 32, the smallest header that
    // passes.
    size_t at = 8;
    auto type = ReadNameField(header, at);
    if (!type) return std::nullopt;
    auto name = ReadNameField(header, at);
    if (!name) return std::nullopt;
    at = Align4(at);
    // The 4 bytes skipped are DataVersion. Version and Characteristics are not kept, but the
    // 16-byte check still requires them to be present.
    auto memoryFlags = header.u16(at + 4);
    auto language = header.u16(at + 6);
    if (!memoryFlags || !language || !header.has(at, 16)) return std::nullopt;
    auto data = r.sub(offset + *headerSize, *dataSize);
    if (!data) return std::nullopt;
    next = offset + *headerSize + *dataSize;
    // Padding after the data belongs to no size field: a 32-byte header with 5 data bytes ends at
    // 37, and the next entry starts at 40. When the last entry's padding is absent this lands past
    // the end, which the loop in ParseRes takes as the end of the file.
    next = next > r.bytes.size() ? r.bytes.size() : Align4(next);
    return ResEntry{std::move(*type), std::move(*name), *memoryFlags, *language, *data};
}

}  // namespace

ResFile ParseRes(std::span<const uint8_t> bytes) {
    ResFile file;
    Reader r{bytes};
    size_t offset = 0;
    // Terminates because a successful ReadEntry moves at least the 8 bytes its header must have.
    while (offset < bytes.size()) {
        size_t next = offset;
        auto entry = ReadEntry(r, offset, next);
        if (!entry) {
            file.complete = false;
            break;
        }
        // All three conditions are needed: an entry with ordinal 0 for type and name but with data
        // is kept.
        bool leadingEmpty = entry->data.empty() && entry->type.isOrdinal && entry->type.ordinal == 0 &&
                            entry->name.isOrdinal && entry->name.ordinal == 0;
        if (!leadingEmpty) file.entries.push_back(std::move(*entry));
        offset = next;
    }
    return file;
}

bool IdMatches(const ResId& id, LPCWSTR wanted) {
    if (!wanted) return false;
    // Must come before anything that dereferences `wanted`, since an integer resource is a small
    // number in a pointer's place.
    if (IS_INTRESOURCE(wanted)) return id.isOrdinal && id.ordinal == uint16_t(uintptr_t(wanted));
    // A valid "#n" is compared with ordinals only, never with a string name spelled the same.
    // "#70000" or "#1a" is not a number here and goes on to the string comparison.
    if (auto number = HashNumber(wanted)) return id.isOrdinal && id.ordinal == *number;
    if (id.isOrdinal) return false;
    size_t i = 0;
    for (; wanted[i]; ++i) {
        if (i >= id.name.size() || AsciiUpper(wanted[i]) != AsciiUpper(id.name[i])) return false;
    }
    // Rejects a `wanted` that is only a prefix: "AB" against "ABC" stops with `i` at 2 while the
    // size is 3.
    return i == id.name.size();
}

}  // namespace plat::res

namespace plat::res {

// Strings vary in length, so the ones before `index` have to be walked. Damage after the wanted
// string goes unnoticed.
std::optional<std::span<const uint8_t>> StringInBlock(std::span<const uint8_t> block, unsigned index) {
    if (index > 15) return std::nullopt;
    Reader r{block};
    size_t at = 0;
    for (unsigned i = 0;; ++i) {
        auto length = r.u16(at);
        if (!length) return std::nullopt;
        auto chars = r.sub(at + 2, size_t(*length) * 2);
        if (!chars) return std::nullopt;
        if (i == index) return chars;
        at += 2 + size_t(*length) * 2;
    }
}

std::optional<std::vector<AccelEntry>> ParseAccelerators(std::span<const uint8_t> data) {
    Reader r{data};
    std::vector<AccelEntry> entries;
    for (size_t at = 0; r.has(at, 8); at += 8) {
        AccelEntry e{*r.u16(at), *r.u16(at + 2), *r.u16(at + 4)};
        entries.push_back(e);
        // Tested after the push, because the entry carrying the flag is itself a real accelerator.
        if (e.flags & kAccelLast) break;
    }
    if (entries.empty()) return std::nullopt;
    return entries;
}

std::optional<std::vector<GroupIconImage>> ParseGroupIcon(std::span<const uint8_t> data) {
    Reader r{data};
    auto reserved = r.u16(0);
    auto type = r.u16(2);
    auto count = r.u16(4);
    if (!reserved || !type || !count || *reserved != 0 || *type != 1 || *count == 0) return std::nullopt;
    // Checks the whole table at once, which makes the unchecked dereferences below valid and keeps
    // the reservation in proportion to the data. Two images need 6 + 28 = 34 bytes.
    if (!r.has(6, size_t(*count) * 14)) return std::nullopt;
    std::vector<GroupIconImage> images;
    images.reserve(*count);
    for (size_t i = 0; i < *count; ++i) {
        size_t at = 6 + i * 14;
        uint8_t w = *r.u8(at), h = *r.u8(at + 1);
        images.push_back(GroupIconImage{w ? w : 256, h ? h : 256, *r.u16(at + 6), *r.u32(at + 8), *r.u16(at + 12)});
    }
    return images;
}

}  // namespace plat::res
