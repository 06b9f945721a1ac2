// SPDX-License-Identifier: MIT
// The compiled resource format (.res) and bounds-checked reading of little-endian data.
// Pure functions over byte spans: nothing here allocates handles or touches platform state.
#pragma once

#include <win/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace plat::res {

// Little-endian reads that fail (nullopt) instead of reading past the end.
struct Reader {
    std::span<const uint8_t> bytes;

    bool has(size_t offset, size_t count) const { return offset <= bytes.size() && count <= bytes.size() - offset; }
    std::optional<uint8_t> u8(size_t offset) const;
    std::optional<uint16_t> u16(size_t offset) const;
    std::optional<uint32_t> u32(size_t offset) const;
    std::optional<int32_t> i32(size_t offset) const;
    // `count` bytes from `offset`, or nullopt when they do not all lie inside.
    std::optional<std::span<const uint8_t>> sub(size_t offset, size_t count) const;
};

// A resource type or name: an ordinal (integer resource) or a string.
struct ResId {
    bool isOrdinal = true;
    uint16_t ordinal = 0;  // 0 for strings
    std::u16string name;   // empty for ordinals
    friend bool operator==(const ResId&, const ResId&) = default;
};

// One entry of a .res file. `data` points into the bytes given to ParseRes.
struct ResEntry {
    ResId type;
    ResId name;
    uint16_t memoryFlags = 0;
    uint16_t language = 0;
    std::span<const uint8_t> data;
};

// The entries of a .res file in file order, up to the end or to the first malformed entry. The empty entry
// that leads every .res file is left out. `complete` is false when reading stopped at a malformed entry.
struct ResFile {
    std::vector<ResEntry> entries;
    bool complete = true;
};
ResFile ParseRes(std::span<const uint8_t> bytes);

// Reads a name field (0xFFFF then an ordinal, or a zero-terminated UTF-16 string) at `offset`; on success
// `offset` moves past it. Also the name fields of dialog templates and menus.
std::optional<ResId> ReadNameField(const Reader& r, size_t& offset);

// Whether `id` is what a caller's LPCWSTR names: MAKEINTRESOURCEW(n), "#n", or a string compared
// without regard to ASCII case (the platform upper-cases string names).
bool IdMatches(const ResId& id, LPCWSTR wanted);

// The characters (UTF-16 bytes) of string `index` (0-15) of a string-table block: 16 strings, each a 16-bit
// length and that many characters. Nullopt when the block ends early; an empty span for an empty string.
std::optional<std::span<const uint8_t>> StringInBlock(std::span<const uint8_t> block, unsigned index);

// An accelerator table: entries of four 16-bit words (flags, key, command, padding); 0x80 in the flags marks
// the last entry. Reading stops there or at the end of the data; nullopt when not even one entry is whole.
struct AccelEntry {
    uint16_t flags;
    uint16_t key;
    uint16_t command;
};
constexpr uint16_t kAccelLast = 0x80;
std::optional<std::vector<AccelEntry>> ParseAccelerators(std::span<const uint8_t> data);

// An icon group: a 6-byte header (0, type 1, count) and 14 bytes per image: width, height (0 = 256),
// colour count, reserved, planes, bits per pixel, byte size, and the id of its icon resource.
struct GroupIconImage {
    int width;
    int height;
    uint16_t bitCount;
    uint32_t bytes;
    uint16_t id;
};
std::optional<std::vector<GroupIconImage>> ParseGroupIcon(std::span<const uint8_t> data);

}  // namespace plat::res
