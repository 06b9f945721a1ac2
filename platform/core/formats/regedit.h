// SPDX-License-Identifier: MIT
// The registry file: a model of keys and values, and its REGEDIT4 text form (pure, no I/O).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace plat {

// Larger texts are refused by the parser and never produced by a write, which bounds memory.
inline constexpr size_t kRegistryFileLimit = 1u << 20;
// The platform's own name limits, in UTF-16 units.
inline constexpr size_t kRegistryKeyNameLimit = 255;      // one path component
inline constexpr size_t kRegistryValueNameLimit = 16383;  // a value name

// A value as the platform stores it: name (UTF-8, empty for the default value), type, raw data bytes.
struct RegistryValue {
    std::string name;
    uint32_t type = 0;
    std::vector<uint8_t> data;
};

// A key: its full path from the root ("HKEY_CURRENT_USER\Software\..."), UTF-8, and its values in file order.
struct RegistryKey {
    std::string path;
    std::vector<RegistryValue> values;
};

// Keys in file order. Paths and value names compare case-insensitively, as on the platform.
class RegistryModel {
public:
    const std::vector<RegistryKey>& keys() const { return keys_; }
    // The key written with exactly this path (any case), or null.
    const RegistryKey* FindKey(std::string_view path) const;
    // True when the key has a section of its own, is the parent of one, or is a root.
    bool KeyExists(std::string_view path) const;
    // Adds sections for the key and its missing ancestors below the root; true when the key did not exist.
    bool CreateKey(std::string_view path);
    // Gives the key a section of its own, as a [key] line of the file does; ancestors are left as they are.
    void AddKeySection(std::string_view path);
    // Null when the key or the value is missing.
    const RegistryValue* FindValue(std::string_view path, std::string_view name) const;
    // Replaces the value of that name in place (keeping the stored spelling), or appends it; creates the key.
    void SetValue(std::string_view path, RegistryValue value);
    void Clear();

private:
    size_t AddKey(std::string_view path);
    std::vector<RegistryKey> keys_;
    std::unordered_map<std::string, size_t> keyIndex_;    // folded path -> index in keys_
    std::unordered_map<std::string, size_t> valueIndex_;  // key index, NUL, folded name -> index in values
};

// Parses REGEDIT4 text (UTF-8; an empty text is an empty registry). On failure returns false, leaves `model`
// cleared and, when `error` is given, says what and on which line. Never reads beyond `text`.
bool ParseRegistryText(std::string_view text, RegistryModel& model, std::string* error);
// The REGEDIT4 text of `model`: REG_DWORD as dword:, plain REG_SZ as a quoted string, everything else as
// hex(N): (hex: for REG_BINARY), so that any value survives a rewrite byte for byte.
std::string SerializeRegistry(const RegistryModel& model);

// Case-insensitive equality of UTF-8 names (ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic letters fold).
bool RegistryNamesEqual(std::string_view a, std::string_view b);

}  // namespace plat
