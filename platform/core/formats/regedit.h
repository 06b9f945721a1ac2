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

// The one size limit of the file, which bounds memory: a text is read only when both it and its rewrite fit,
// so that whatever loads can be written back, and a write never produces more.
inline constexpr size_t kRegistryFileLimit = 1u << 20;
// At most this many skipped lines are listed by a read (all of them are counted).
inline constexpr size_t kRegistryBadLinesListed = 10;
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
// The comment and blank lines of a text read in are kept with what follows them, so that a rewrite gives them
// back: `above` stands over the key's own line (when `fromText`), `aboveValue[i]` over values[i].
struct RegistryKey {
    std::string path;
    std::vector<RegistryValue> values;
    bool fromText = false;  // its [key] line came from a text; a key made since is set off by a blank line
    std::string above;
    std::vector<std::string> aboveValue;  // may be shorter than `values`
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
    // A new section keeps `linesAbove` and returns true; for a key that has one already it returns false.
    bool AddKeySection(std::string_view path, std::string linesAbove = {});
    // Null when the key or the value is missing.
    const RegistryValue* FindValue(std::string_view path, std::string_view name) const;
    // Replaces the value of that name in place (keeping the stored spelling), or appends it; creates the key.
    // `linesAbove` joins the lines kept over the value.
    void SetValue(std::string_view path, RegistryValue value, std::string linesAbove = {});
    // Removes the value of that name, keeping the lines above it over the value that follows; false when the key
    // or the value is missing.
    bool DeleteValue(std::string_view path, std::string_view name);
    // The comment and blank lines of a text above its REGEDIT4 line and below its last entry.
    void SetHeadAndTail(std::string head, std::string tail);
    const std::string& head() const { return head_; }
    // Null for a model that was not read from a text (its rewrite ends in one blank line).
    const std::string* tail() const { return fromText_ ? &tail_ : nullptr; }
    void Clear();

private:
    size_t AddKey(std::string_view path);
    std::string head_, tail_;
    bool fromText_ = false;
    std::vector<RegistryKey> keys_;
    std::unordered_map<std::string, size_t> keyIndex_;    // folded path -> index in keys_
    std::unordered_map<std::string, size_t> valueIndex_;  // key index, NUL, folded name -> index in values
};

// What a lenient read of a text found: why the text as a whole cannot be used (empty when it can), and the
// lines it skipped, each "line N: why" (the first kRegistryBadLinesListed of `badLineCount`).
struct RegistryTextReport {
    std::string fault;
    std::vector<std::string> badLines;
    size_t badLineCount = 0;
};

// Reads REGEDIT4 text (UTF-8; an empty text is an empty registry), skipping each bad line (a value over
// several lines is skipped whole) and keeping everything around it. The text as a whole is refused, with
// `model` left cleared, when it is larger than kRegistryFileLimit, has no REGEDIT4 line before its first entry,
// or would not be written back within the limit. Never reads beyond `text`.
bool ReadRegistryText(std::string_view text, RegistryModel& model, RegistryTextReport* report);
// The strict form: false, with `model` cleared and the first fault in `error` ("line N: why"), unless the
// whole text reads without skipping a line.
bool ParseRegistryText(std::string_view text, RegistryModel& model, std::string* error);
// The REGEDIT4 text of `model`: REG_DWORD as dword:, plain REG_SZ as a quoted string, everything else as
// hex(N): (hex: for REG_BINARY), so that any value survives a rewrite byte for byte; with the comment and
// blank lines kept from the text it was read from.
std::string SerializeRegistry(const RegistryModel& model);

// Case-insensitive equality of UTF-8 names (ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic letters fold).
bool RegistryNamesEqual(std::string_view a, std::string_view b);

}  // namespace plat
