// SPDX-License-Identifier: MIT
// Reading DLGTEMPLATE and DLGTEMPLATEEX: a header, the menu, class and title fields, the font when DS_SETFONT
// is set, then DWORD-aligned item templates with their class, title and creation data.
#include "formats/dialog_template.h"

#include <win/user.h>

namespace plat {

namespace {

constexpr size_t Align2(size_t n) { return (n + 1) & ~size_t(1); }
constexpr size_t Align4(size_t n) { return (n + 3) & ~size_t(3); }

// A zero-terminated UTF-16 text (never an ordinal), as the title and font name are.
std::optional<std::u16string> ReadText(const res::Reader& r, size_t& offset) {
    std::u16string text;
    for (size_t at = offset;; at += 2) {
        auto c = r.u16(at);
        if (!c) return std::nullopt;
        if (*c == 0) {
            offset = at + 2;
            return text;
        }
        text.push_back(char16_t(*c));
    }
}

std::optional<int16_t> ReadShort(const res::Reader& r, size_t offset) {
    auto v = r.u16(offset);
    if (!v) return std::nullopt;
    return int16_t(*v);
}

// x, y, cx, cy as four signed 16-bit values.
bool ReadBox(const res::Reader& r, size_t offset, int16_t* out) {
    for (int i = 0; i < 4; ++i) {
        auto v = ReadShort(r, offset + size_t(i) * 2);
        if (!v) return false;
        out[i] = *v;
    }
    return true;
}

// The creation data: a WORD count of the bytes that follow it. The documentation of the classic template
// counts the word itself, but compilers write 0 and the platform skips `count` bytes after the word in both
// forms, so both are read alike.
bool ReadCreationData(const res::Reader& r, size_t& offset, std::vector<uint8_t>& out) {
    offset = Align2(offset);
    auto count = r.u16(offset);
    if (!count) return false;
    offset += 2;
    auto data = r.sub(offset, *count);
    if (!data) return false;
    out.assign(data->begin(), data->end());
    offset += *count;
    return true;
}

std::optional<DialogItemTemplate> ReadItem(const res::Reader& r, size_t& offset, bool extended) {
    DialogItemTemplate item;
    size_t at = Align4(offset);
    int16_t box[4];
    if (extended) {
        auto help = r.u32(at), ex = r.u32(at + 4), style = r.u32(at + 8);
        auto id = r.u32(at + 20);
        if (!help || !ex || !style || !id || !ReadBox(r, at + 12, box)) return std::nullopt;
        item.helpId = *help, item.exStyle = *ex, item.style = *style, item.id = *id;
        at += 24;
    } else {
        auto style = r.u32(at), ex = r.u32(at + 4);
        auto id = r.u16(at + 16);
        if (!style || !ex || !id || !ReadBox(r, at + 8, box)) return std::nullopt;
        item.style = *style, item.exStyle = *ex, item.id = *id;
        at += 18;
    }
    item.x = box[0], item.y = box[1], item.cx = box[2], item.cy = box[3];
    auto cls = res::ReadNameField(r, at);
    if (!cls) return std::nullopt;
    auto title = res::ReadNameField(r, at);
    if (!title) return std::nullopt;
    item.windowClass = std::move(*cls);
    item.title = std::move(*title);
    if (!ReadCreationData(r, at, item.creationData)) return std::nullopt;
    offset = at;
    return item;
}

}  // namespace

std::optional<DialogTemplate> ParseDialogTemplate(std::span<const uint8_t> bytes) {
    res::Reader r{bytes};
    DialogTemplate t;
    size_t at = 0;
    uint16_t count = 0;
    int16_t box[4];
    auto version = r.u16(0), signature = r.u16(2);
    if (!version || !signature) return std::nullopt;
    if (*version == 1 && *signature == 0xFFFF) {
        t.extended = true;
        auto help = r.u32(4), ex = r.u32(8), style = r.u32(12);
        auto items = r.u16(16);
        if (!help || !ex || !style || !items || !ReadBox(r, 18, box)) return std::nullopt;
        t.helpId = *help, t.exStyle = *ex, t.style = *style, count = *items;
        at = 26;
    } else {
        auto style = r.u32(0), ex = r.u32(4);
        auto items = r.u16(8);
        if (!style || !ex || !items || !ReadBox(r, 10, box)) return std::nullopt;
        t.style = *style, t.exStyle = *ex, count = *items;
        at = 18;
    }
    t.x = box[0], t.y = box[1], t.cx = box[2], t.cy = box[3];
    auto menu = res::ReadNameField(r, at);
    if (!menu) return std::nullopt;
    auto cls = res::ReadNameField(r, at);
    if (!cls) return std::nullopt;
    auto title = ReadText(r, at);
    if (!title) return std::nullopt;
    t.menu = std::move(*menu);
    t.windowClass = std::move(*cls);
    t.title = std::move(*title);
    if (t.style & DS_SETFONT) {
        t.hasFont = true;
        auto points = r.u16(at);
        if (!points) return std::nullopt;
        t.pointSize = *points;
        at += 2;
        if (t.extended) {
            auto weight = r.u16(at);
            auto italic = r.u8(at + 2), charset = r.u8(at + 3);
            if (!weight || !italic || !charset) return std::nullopt;
            t.weight = *weight, t.italic = *italic != 0, t.charset = *charset;
            at += 4;
        }
        auto face = ReadText(r, at);
        if (!face) return std::nullopt;
        t.faceName = std::move(*face);
    }
    // Each item needs at least its fixed part, so a huge count in a short template fails at once below.
    for (uint16_t i = 0; i < count; ++i) {
        auto item = ReadItem(r, at, t.extended);
        if (!item) return std::nullopt;
        t.items.push_back(std::move(*item));
    }
    return t;
}

std::u16string NameFieldAsWindowText(const res::ResId& id) {
    if (!id.isOrdinal) return id.name;
    return std::u16string{char16_t(0xFFFF), char16_t(id.ordinal)};
}

}  // namespace plat
