// SPDX-License-Identifier: MIT
// Dialog templates (DLGTEMPLATE and DLGTEMPLATEEX bytes) read into plain structs. Pure and bounds-checked:
// nothing here touches platform state, so malformed or truncated bytes only ever give nullopt.
#pragma once

#include "formats/res_format.h"

#include <win/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace plat {

// The predefined control classes named by atom in a template.
constexpr uint16_t kAtomButton = 0x0080;
constexpr uint16_t kAtomEdit = 0x0081;
constexpr uint16_t kAtomStatic = 0x0082;
constexpr uint16_t kAtomListBox = 0x0083;
constexpr uint16_t kAtomScrollBar = 0x0084;
constexpr uint16_t kAtomComboBox = 0x0085;

struct DialogItemTemplate {
    DWORD helpId = 0;  // DLGTEMPLATEEX only
    DWORD style = 0;
    DWORD exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    DWORD id = 0;  // a WORD (zero-extended) in DLGTEMPLATE, a DWORD in DLGTEMPLATEEX
    res::ResId windowClass;  // an atom (kAtom...) or a class name
    res::ResId title;        // a text, or an ordinal (the resource id of an SS_ICON static)
    std::vector<uint8_t> creationData;
};

struct DialogTemplate {
    bool extended = false;
    DWORD helpId = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    res::ResId menu;         // empty name: none
    res::ResId windowClass;  // empty name: the standard dialog class
    std::u16string title;
    // Present with DS_SETFONT: point size, weight, italic and character set (the last three from DLGTEMPLATEEX).
    bool hasFont = false;
    uint16_t pointSize = 0;
    uint16_t weight = 0;
    bool italic = false;
    uint8_t charset = 0;
    std::u16string faceName;
    std::vector<DialogItemTemplate> items;  // in template order
};

// Reads a whole template; nullopt when any field runs past the end of `bytes` or a count cannot be met.
// Items start on DWORD boundaries counted from the start of `bytes`. Bytes after the last item are ignored.
std::optional<DialogTemplate> ParseDialogTemplate(std::span<const uint8_t> bytes);

// A name field as the text that CreateWindowExW takes: a string, or 0xFFFF and the ordinal (then a zero).
std::u16string NameFieldAsWindowText(const res::ResId& id);

}  // namespace plat
