// SPDX-License-Identifier: MIT
// The REGEDIT4 text form of the registry, and the model it is read into.
#include "formats/regedit.h"

#include "formats/utf.h"

#include <cstdio>

namespace plat {

namespace {

// Reads registry text into a RegistryModel and writes the model back, keeping comment and blank
// lines beside the entries they stood over. Parser walks the lines once and files keys and values
// through AddKeySection and SetValue; what it cannot use goes to the report. The model holds keys
// in order, with two indexes from case-folded names to positions, which must be kept in step with
// every change. SerializeRegistry picks the quoted, dword or hex form by a value's type and bytes.
// ReadRegistryText runs it too, to learn whether an accepted text would fit the limit when
// written.
constexpr uint32_t kRegSz = 1;
constexpr uint32_t kRegBinary = 3;
constexpr uint32_t kRegDword = 4;

// ---- Case folding ----

// The platform compares names by their upper-case form; this covers the alphabets people are likely to type.
char32_t FoldUpper(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 0x20;
    if (c < 0x80) return c;
    // 0xF7 is the division sign; taking 0x20 off would fold it into 0xD7, the multiplication sign.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    if (c == 0xFF) return 0x178;
    bool evenUpper = (c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
    // In these ranges capitals are even and the small letter follows: 0x101 gives 0x100. The gaps
    // leave out letters that do not pair this way, such as the dotless i at 0x131.
    if (evenUpper) return c & ~char32_t{1};
    bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    // Here capitals are odd, so only even code points move: 0x13A gives 0x139.
    if (oddUpper && c % 2 == 0) return c - 1;
    // The final sigma, 0x3C2, has no capital 0x20 below it, so it stays as it is.
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 0x20;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    return c;
}

std::string Fold(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        size_t start = i;
        long cp = DecodeUtf8(s, i);
        // A byte that does not decode is copied unchanged and the scan resumes one byte on, so
        // malformed names still get a folded form.
        if (cp < 0) {
            out += s[start];
            i = start + 1;
        } else {
            EncodeUtf8(FoldUpper(static_cast<char32_t>(cp)), out);
        }
    }
    return out;
}

// Length in UTF-16 units of valid UTF-8.
size_t Utf16Length(std::string_view s) {
    size_t units = 0;
    for (size_t i = 0; i < s.size();) units += DecodeUtf8(s, i) >= 0x10000 ? 2 : 1;
    return units;
}

void AppendUtf16Le(std::string_view utf8, std::vector<uint8_t>& out) {
    auto unit = [&](char32_t u) {
        out.push_back(static_cast<uint8_t>(u & 0xFF));
        out.push_back(static_cast<uint8_t>(u >> 8));
    };
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = static_cast<char32_t>(DecodeUtf8(utf8, i));
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, which splits into 0xD83D and 0xDE00 and is stored as the
            // bytes 3D D8 00 DE.
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
    }
}

// ---- parsing ----

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Only s is lowered, so the prefix must be given in lower case.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
        if (c != prefix[i]) return false;
    }
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads 1 to `maxDigits` hex digits at the front of `s`.
bool TakeHex(std::string_view& s, size_t maxDigits, uint32_t& value) {
    size_t n = 0;
    value = 0;
    while (n < s.size() && n < maxDigits && HexDigit(s[n]) >= 0) value = value * 16 + HexDigit(s[n++]);
    // One more hex digit means the number is too long: with a limit of 8, nine digits fail rather
    // than leave the ninth behind. On failure s is not shortened.
    if (n == 0 || (n < s.size() && HexDigit(s[n]) >= 0)) return false;
    s.remove_prefix(n);
    return true;
}

// Reads a text line by line. A bad line is noted and skipped; what stands around it is kept. Comment and
// blank lines are collected and handed to the entry that follows them.
class Parser {
public:
    Parser(std::string_view text, RegistryModel& model, RegistryTextReport& report)
        : text_(text), model_(model), report_(report) {}

    // False when the text as a whole cannot be used (the report says why).
    bool Run() {
        if (text_.size() > kRegistryFileLimit) {
            return Fault("file too large (" + std::to_string(text_.size()) + " bytes; the limit is " +
                         std::to_string(kRegistryFileLimit) + ")");
        }
        // A leading UTF-8 byte order mark is dropped; left in place, it would keep a header on the
        // first line from matching.
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") text_.remove_prefix(3);
        bool header = false;
        std::string head;
        std::string_view line;
        while (NextLine(line)) {
            if (!lineFault_.empty()) {
                // Before the header an unreadable line ends the whole read; after it only that
                // line is lost.
                if (!header) return Fault(Here(lineFault_));
                Skip(Here(lineFault_));
                continue;
            }
            line = Trim(line);
            if (line.empty() || line.front() == ';') {
                // Pending lines survive a skipped entry, so comments over a bad line move to the
                // next accepted entry, or to the tail.
                pending_ += line;
                pending_ += '\n';
                continue;
            }
            if (!header) {
                if (line != "REGEDIT4") return Fault(Here("expected the REGEDIT4 header"));
                header = true;
                head = std::move(pending_);
                pending_.clear();
                continue;
            }
            bool ok;
            if (line.front() == '[') {
                ok = ParseSection(line);
            } else if (line.front() == '@' || line.front() == '"') {
                ok = ParseValue(line);
            } else {
                ok = FailHere("expected a [key] or a value");
            }
            if (!ok) Skip(error_);
        }
        // Text with nothing but blank and comment lines, or none at all, is accepted as an empty
        // registry. Its lines become the head, above the header that SerializeRegistry writes.
        if (!header) {
            head = std::move(pending_);
            pending_.clear();
        }
        model_.SetHeadAndTail(std::move(head), std::move(pending_));
        return true;
    }

private:
    bool Fault(std::string message) {
        report_.fault = std::move(message);
        return false;
    }
    void Skip(std::string message) {
        // The list stops at its limit while the count goes on, so the report stays small and the
        // total stays true.
        if (report_.badLines.size() < kRegistryBadLinesListed) report_.badLines.push_back(std::move(message));
        ++report_.badLineCount;
    }
    std::string Here(const std::string& message) const { return "line " + std::to_string(line_) + ": " + message; }
    bool FailHere(const std::string& message) {
        error_ = Here(message);
        return false;
    }

    // The next line, with `lineFault_` saying what makes it unreadable (a NUL byte, bad UTF-8), if anything.
    bool NextLine(std::string_view& line) {
        if (pos_ >= text_.size()) return false;
        size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos) end = text_.size();
        line = text_.substr(pos_, end - pos_);
        pos_ = end + 1;
        ++line_;
        lineFault_.clear();
        // Each line is checked here, continuation lines included, so later steps such as
        // Utf16Length may rely on valid UTF-8.
        for (size_t i = 0; i < line.size() && lineFault_.empty();) {
            if (line[i] == '\0') lineFault_ = "NUL byte";
            else if (DecodeUtf8(line, i) < 0) lineFault_ = "not valid UTF-8";
        }
        return true;
    }

    bool ParseSection(std::string_view line) {
        // Cleared before any check, so that values under a rejected key line are refused instead
        // of landing in the key before it.
        haveKey_ = false;
        skippedKeyLine_ = line_;
        if (line.back() != ']') return FailHere("a key line must end with ']'");
        std::string_view path = line.substr(1, line.size() - 2);
        if (!path.empty() && path.front() == '-') return FailHere("deleting keys is not supported here");
        if (path.empty()) return FailHere("empty key name");
        // The <= lets a trailing backslash show up as an empty last component: for "A\" the second
        // round starts at 2, the path's size, and fails.
        for (size_t start = 0; start <= path.size();) {
            size_t end = path.find('\\', start);
            if (end == std::string_view::npos) end = path.size();
            std::string_view part = path.substr(start, end - start);
            if (part.empty()) return FailHere("empty component in key name");
            if (Utf16Length(part) > kRegistryKeyNameLimit) return FailHere("key name component too long");
            for (char c : part) {
                if (static_cast<unsigned char>(c) < 0x20) return FailHere("control character in key name");
            }
            start = end + 1;
        }
        keyPath_ = std::string(path);
        // The lines above a repeated key line go to the next value, so that none is lost.
        if (model_.AddKeySection(keyPath_, pending_)) pending_.clear();
        haveKey_ = true;
        return true;
    }

    // A quoted text at the front of `s` (escapes \\ and \"), which is consumed.
    bool TakeQuoted(std::string_view& s, std::string& out) {
        // The caller has already seen the opening quote, so the scan starts behind it; s is
        // shortened only on success.
        out.clear();
        for (size_t i = 1; i < s.size(); ++i) {
            char c = s[i];
            if (c == '"') {
                s.remove_prefix(i + 1);
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20) return FailHere("control character in quoted text");
            if (c == '\\') {
                // The size test comes first, so a backslash as the last character fails without
                // reading past the end.
                if (++i == s.size() || (s[i] != '\\' && s[i] != '"')) return FailHere("unknown escape in quoted text");
                c = s[i];
            }
            out += c;
        }
        return FailHere("unterminated quoted text");
    }

    bool ParseValue(std::string_view line) {
        if (!haveKey_) {
            if (skippedKeyLine_ > 0)
                return FailHere("value of the key on line " + std::to_string(skippedKeyLine_) + ", which was skipped");
            return FailHere("value outside of any [key]");
        }
        RegistryValue value;
        std::string_view rest = line;
        if (rest.front() == '@') {
            // The name stays empty, as it does for "", so both spellings mean the key's default
            // value.
            rest.remove_prefix(1);
        } else if (!TakeQuoted(rest, value.name)) {
            return false;
        }
        if (Utf16Length(value.name) > kRegistryValueNameLimit) return FailHere("value name too long");
        rest = Trim(rest);
        if (rest.empty() || rest.front() != '=') return FailHere("expected '=' after the value name");
        rest = Trim(rest.substr(1));
        // Nothing reaches the model until the data has parsed whole, so a bad value leaves an
        // earlier one of the same name as it was.
        if (!ParseData(rest, value)) return false;
        model_.SetValue(keyPath_, std::move(value), std::move(pending_));
        pending_.clear();
        return true;
    }

    bool ParseData(std::string_view rest, RegistryValue& value) {
        if (!rest.empty() && rest.front() == '"') {
            std::string text;
            if (!TakeQuoted(rest, text)) return false;
            if (!Trim(rest).empty()) return FailHere("unexpected text after the quoted value");
            value.type = kRegSz;
            AppendUtf16Le(text, value.data);
            // The quoted form carries no terminator, so its two zero bytes are added here;
            // StringForm leaves them out again when writing.
            value.data.push_back(0);
            value.data.push_back(0);
            return true;
        }
        if (StartsWithNoCase(rest, "dword:")) {
            rest.remove_prefix(6);
            uint32_t number;
            if (!TakeHex(rest, 8, number) || !rest.empty()) return FailHere("a dword needs 1 to 8 hex digits");
            value.type = kRegDword;
            // Lowest byte first: dword:1 gives 01 00 00 00.
            for (int shift = 0; shift < 32; shift += 8) value.data.push_back(static_cast<uint8_t>(number >> shift));
            return true;
        }
        if (StartsWithNoCase(rest, "hex:")) {
            value.type = kRegBinary;
            rest.remove_prefix(4);
            return ParseHexBytes(rest, value.data);
        }
        if (StartsWithNoCase(rest, "hex(")) {
            rest.remove_prefix(4);
            // The type is itself in hex, so hex(a): means type 10; types without a form of their
            // own are kept by number.
            if (!TakeHex(rest, 8, value.type) || rest.substr(0, 2) != "):") return FailHere("expected hex(type):");
            rest.remove_prefix(2);
            return ParseHexBytes(rest, value.data);
        }
        if (rest == "-") return FailHere("deleting values is not supported here");
        return FailHere("expected a quoted text, dword: or hex:");
    }

    // Comma-separated byte pairs; a line may end in '\' after the ':' or a ',' to go on on the next line. A
    // next line that is no continuation (blank, a comment, a key or a value) is left to be read as itself.
    bool ParseHexBytes(std::string_view rest, std::vector<uint8_t>& data) {
        bool wantByte = false;
        for (;;) {
            rest = Trim(rest);
            // A backslash counts only where a byte may start: after a comma, or straight after the
            // prefix while no byte has been read. In "01 \" the comma is missing, so it falls
            // through and fails.
            if (rest == "\\" && (wantByte || data.empty())) {
                // Saved so that the next line can be handed back, and so that the error names the
                // line with the backslash.
                size_t pos = pos_;
                int line = line_;
                if (!NextLine(rest)) return FailHere("hex data continued past the end of the file");
                if (!lineFault_.empty()) return FailHere(lineFault_);
                std::string_view next = Trim(rest);
                if (next.empty() || std::string_view(";[@\"").find(next.front()) != std::string_view::npos) {
                    pos_ = pos;
                    line_ = line;
                    return FailHere("hex data continued, but the next line holds no bytes");
                }
                wantByte = true;
                continue;
            }
            // A bare "hex:" is valid and gives empty data; after a comma or a continuation a byte
            // is owed, and its absence is an error.
            if (rest.empty()) {
                if (wantByte) return FailHere("missing byte after ','");
                return true;
            }
            uint32_t byte;
            if (!TakeHex(rest, 2, byte)) return FailHere("expected a hex byte");
            data.push_back(static_cast<uint8_t>(byte));
            rest = Trim(rest);
            wantByte = !rest.empty() && rest.front() == ',';
            if (wantByte) {
                rest.remove_prefix(1);
            } else if (!rest.empty()) {
                return FailHere("expected ',' between hex bytes");
            }
        }
    }

    std::string_view text_;
    RegistryModel& model_;
    RegistryTextReport& report_;
    size_t pos_ = 0;
    int line_ = 0;
    std::string lineFault_;
    bool haveKey_ = false;
    int skippedKeyLine_ = 0;  // the last key line, while it was skipped
    std::string keyPath_;
    std::string pending_;  // comment and blank lines not yet given to an entry
    std::string error_;
};

// ---- writing ----

void AppendQuoted(std::string_view text, std::string& out) {
    out += '"';
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
}

// The text of REG_SZ data when the quoted form gives back exactly these bytes: UTF-16LE, one final NUL,
// no other NUL, no control characters, no unpaired surrogates.
bool StringForm(const std::vector<uint8_t>& data, std::string& text) {
    if (data.size() < 2 || data.size() % 2 != 0) return false;
    std::u16string units;
    // The last pair is left to the terminator test below, so two zero bytes alone give an empty
    // text. A zero pair earlier on fails as a control character.
    for (size_t i = 0; i + 2 < data.size(); i += 2) {
        char16_t u = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (u < 0x20) return false;
        units += u;
    }
    if (data[data.size() - 2] != 0 || data.back() != 0) return false;
    return Utf16ToUtf8(units, text);
}

// Appends `prefix` and the bytes to `out`, whose current line already holds `column` characters.
void AppendHex(std::string_view prefix, const std::vector<uint8_t>& data, size_t column, std::string& out) {
    static const char kDigits[] = "0123456789abcdef";
    out += prefix;
    column += prefix.size();
    for (size_t i = 0; i < data.size(); ++i) {
        size_t width = i + 1 < data.size() ? 3 : 2;
        // Wrapped as the desktop's registry editor does, to keep lines under 80 columns.
        if (column + width > 77) {
            // The limit of 77 leaves room for the backslash. After the two spaces 25 bytes with
            // their commas fit: 2 + 25 * 3 = 77. A long name can force the break before the first
            // byte, which ParseHexBytes accepts right after the colon.
            out += "\\\n  ";
            column = 2;
        }
        out += kDigits[data[i] >> 4];
        out += kDigits[data[i] & 15];
        if (width == 3) out += ',';
        column += width;
    }
}

void AppendValue(const RegistryValue& value, std::string& out) {
    if (value.name.empty()) {
        out += '@';
    } else {
        AppendQuoted(value.name, out);
    }
    out += '=';
    std::string text;
    char prefix[24];
    // A dword type whose data is not four bytes long goes out as hex(4): and text that StringForm
    // refuses as hex(1): so that no byte is lost.
    if (value.type == kRegDword && value.data.size() == 4) {
        uint32_t number = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                          (static_cast<uint32_t>(value.data[3]) << 24);
        std::snprintf(prefix, sizeof prefix, "dword:%08x", number);
        out += prefix;
    } else if (value.type == kRegSz && StringForm(value.data, text)) {
        AppendQuoted(text, out);
    } else {
        // With no newline in out, rfind gives npos and adding 1 wraps to 0, so the column is the
        // whole length.
        size_t column = out.size() - (out.rfind('\n') + 1);
        if (value.type == kRegBinary) {
            AppendHex("hex:", value.data, column, out);
        } else {
            std::snprintf(prefix, sizeof prefix, "hex(%x):", value.type);
            AppendHex(prefix, value.data, column, out);
        }
    }
}

}  // namespace

// ---- the model ----

const RegistryKey* RegistryModel::FindKey(std::string_view path) const {
    // Finds only keys with an entry of their own: a parent implied by a deeper path gives null
    // here, though KeyExists says true. The pointer leads into keys_, so it must not be used after
    // Clear.
    auto it = keyIndex_.find(Fold(path));
    return it == keyIndex_.end() ? nullptr : &keys_[it->second];
}

bool RegistryModel::KeyExists(std::string_view path) const {
    // A name without a backslash is a root, which counts as present even when no entry names it.
    if (path.find('\\') == std::string_view::npos) return true;
    std::string folded = Fold(path);
    if (keyIndex_.count(folded)) return true;
    // The added backslash keeps "HKCU\Soft" from matching "HKCU\Software". A match means the path
    // is implied by a key below it.
    folded += '\\';
    for (const auto& [other, index] : keyIndex_) {
        if (other.compare(0, folded.size(), folded) == 0) return true;
    }
    return false;
}

bool RegistryModel::AddKeySection(std::string_view path, std::string linesAbove) {
    RegistryKey& key = keys_[AddKey(path)];
    // A key the text has already named keeps its first lines, and false tells the caller that the
    // new ones were not stored.
    if (key.fromText) return false;
    key.fromText = true;
    key.above = std::move(linesAbove);
    return true;
}

size_t RegistryModel::AddKey(std::string_view path) {
    // An existing entry is left alone, so a path in another case finds the first key and that
    // key's spelling stays. For a new one, the size before the push is its position.
    auto [it, added] = keyIndex_.emplace(Fold(path), keys_.size());
    if (added) {
        keys_.emplace_back();
        keys_.back().path = std::string(path);
    }
    return it->second;
}

bool RegistryModel::CreateKey(std::string_view path) {
    if (KeyExists(path)) return false;
    // Parents are added before children, and the root gets no entry: "HKCU\Software\App" tries
    // "HKCU\Software", then the whole path. Parents that exist are passed over; the last step adds
    // the key asked for.
    for (size_t end = path.find('\\'); end != std::string_view::npos; end = path.find('\\', end + 1)) {
        size_t next = path.find('\\', end + 1);
        std::string_view ancestor = path.substr(0, next);
        if (next != std::string_view::npos && KeyExists(ancestor)) continue;
        AddKey(ancestor);
    }
    return true;
}

const RegistryValue* RegistryModel::FindValue(std::string_view path, std::string_view name) const {
    auto key = keyIndex_.find(Fold(path));
    if (key == keyIndex_.end()) return nullptr;
    // The zero byte ends the number, so key 1 with value "2x" cannot be taken for key 12 with
    // value "x".
    auto value = valueIndex_.find(std::to_string(key->second) + '\0' + Fold(name));
    return value == valueIndex_.end() ? nullptr : &keys_[key->second].values[value->second];
}

void RegistryModel::SetValue(std::string_view path, RegistryValue value, std::string linesAbove) {
    // CreateKey adds missing parents but does nothing for a root or a key merely implied by deeper
    // ones; AddKey then gives those an entry to hold the value.
    CreateKey(path);
    size_t keyAt = AddKey(path);
    RegistryKey& key = keys_[keyAt];
    auto& values = key.values;
    auto [it, added] = valueIndex_.emplace(std::to_string(keyAt) + '\0' + Fold(value.name), values.size());
    if (added) {
        values.push_back(std::move(value));
    } else {
        // A repeated value keeps its place and its name as first spelt; only type and data change.
        values[it->second].type = value.type;
        values[it->second].data = std::move(value.data);
    }
    if (linesAbove.empty()) return;
    // aboveValue may be shorter than values, a missing slot meaning no lines, so it grows only
    // when there are lines to store.
    if (key.aboveValue.size() <= it->second) key.aboveValue.resize(it->second + 1);
    key.aboveValue[it->second] += linesAbove;
}

bool RegistryModel::DeleteValue(std::string_view path, std::string_view name) {
    auto key = keyIndex_.find(Fold(path));
    if (key == keyIndex_.end()) return false;
    const std::string prefix = std::to_string(key->second) + '\0';
    auto found = valueIndex_.find(prefix + Fold(name));
    if (found == valueIndex_.end()) return false;
    size_t at = found->second;
    RegistryKey& k = keys_[key->second];
    // The comment lines kept over the value stay, over the value that now follows.
    if (at < k.aboveValue.size()) {
        std::string lines = std::move(k.aboveValue[at]);
        k.aboveValue.erase(k.aboveValue.begin() + std::ptrdiff_t(at));
        if (!lines.empty()) {
            // The erase above moved the next value's lines into this slot, so the deleted value's
            // lines go in front of them.
            if (at < k.aboveValue.size()) k.aboveValue[at] = lines + k.aboveValue[at];
            else if (at < k.values.size() - 1) {
                // Reached only when another value follows: the deleted one still counts in
                // values.size() at this point.
                k.aboveValue.resize(at + 1);
                k.aboveValue[at] = std::move(lines);
            }
        }
    }
    k.values.erase(k.values.begin() + std::ptrdiff_t(at));
    valueIndex_.erase(found);
    // Later values have moved down by one, so their index entries are rewritten; a stale one would
    // lead FindValue to a neighbour.
    for (size_t i = at; i < k.values.size(); ++i) valueIndex_[prefix + Fold(k.values[i].name)] = i;
    return true;
}

void RegistryModel::SetHeadAndTail(std::string head, std::string tail) {
    head_ = std::move(head);
    tail_ = std::move(tail);
    fromText_ = true;
}

void RegistryModel::Clear() {
    head_.clear();
    tail_.clear();
    fromText_ = false;
    keys_.clear();
    keyIndex_.clear();
    valueIndex_.clear();
}

// ---- entry points ----

bool ReadRegistryText(std::string_view text, RegistryModel& model, RegistryTextReport* report) {
    RegistryTextReport ignored;
    RegistryTextReport& out = report ? *report : ignored;
    out = RegistryTextReport{};
    model.Clear();
    Parser parser(text, model, out);
    if (parser.Run()) {
        // A rewrite can outgrow its source, as dword:1 comes back as dword:00000001, so a text
        // under the limit may still fail here.
        size_t rewrite = SerializeRegistry(model).size();
        if (rewrite <= kRegistryFileLimit) return true;
        out.fault = "its rewrite would be too large (" + std::to_string(rewrite) + " bytes; the limit is " +
                    std::to_string(kRegistryFileLimit) + ")";
    }
    model.Clear();
    return false;
}

bool ParseRegistryText(std::string_view text, RegistryModel& model, std::string* error) {
    RegistryTextReport report;
    // Strict reading is the lenient one with any bad line counted as failure, which also empties
    // the model.
    if (ReadRegistryText(text, model, &report) && report.badLineCount == 0) return true;
    model.Clear();
    // An empty fault here means that bad lines caused the failure, so the first of them is
    // reported.
    if (error) *error = report.fault.empty() ? report.badLines.front() : report.fault;
    return false;
}

std::string SerializeRegistry(const RegistryModel& model) {
    std::string out = model.head() + "REGEDIT4\n";
    for (const RegistryKey& key : model.keys()) {
        // A key that did not come from text gets an empty line above it; one that did brings its
        // own lines, which may be none.
        out += key.fromText ? key.above : "\n";
        out += '[';
        out += key.path;
        out += "]\n";
        for (size_t i = 0; i < key.values.size(); ++i) {
            if (i < key.aboveValue.size()) out += key.aboveValue[i];
            AppendValue(key.values[i], out);
            out += '\n';
        }
    }
    out += model.tail() ? *model.tail() : "\n";
    return out;
}

// Uses the same folding as the model's indexes, so names equal here lead to the same entry there.
bool RegistryNamesEqual(std::string_view a, std::string_view b) { return Fold(a) == Fold(b); }


}  // namespace plat
