// SPDX-License-Identifier: MIT
// The table of drawing objects: stock objects, brushes, DeleteObject and GetObjectW, and the system colours.
#include "gdi/gdi_object.h"

#include "gdi/draw.h"
#include "gdi/font.h"
#include "kernel/handle_table.h"



#include <array>
#include <cstring>
#include <vector>

namespace plat {
namespace {

HandleTable<GdiObject>& Objects() {
    static HandleTable<GdiObject> table(0x47440000);
    return table;
}

constexpr int kStockCount = SYSTEM_FONT + 1;
std::array<HGDIOBJ, kStockCount> g_stock{};

// The platform's 3-D palette (the classic grey look); indices beyond the table read as black.
constexpr std::array<COLORREF, 25> kSysColors = {
    RGB(192, 192, 192),  // COLOR_SCROLLBAR
    RGB(0, 128, 128),    // COLOR_BACKGROUND
    RGB(0, 0, 128),      // COLOR_ACTIVECAPTION
    RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
    RGB(192, 192, 192),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(192, 192, 192),  // COLOR_ACTIVEBORDER
    RGB(192, 192, 192),  // COLOR_INACTIVEBORDER
    RGB(128, 128, 128),  // COLOR_APPWORKSPACE
    RGB(0, 0, 128),      // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(192, 192, 192),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(192, 192, 192),  // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(0, 0, 0),        // COLOR_3DDKSHADOW
    RGB(223, 223, 223),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
};
std::array<HBRUSH, kSysColors.size()> g_sysBrushes{};

// The latest deletions, oldest first, for tests that check the order of a clean-up.
GdiDeleteObserver g_deleteObserver = nullptr;

// The platform's own objects: DeleteObject refuses them and they are not counted as the program's.
HGDIOBJ InsertStock(std::unique_ptr<GdiObject> object) {
    object->stock = true;
    return GdiInsert(std::move(object));
}

// Windows CE marks system colour indices with this bit; both forms are accepted.
constexpr int kSysColorIndexFlag = 0x40000000;

}  // namespace

HGDIOBJ GdiInsert(std::unique_ptr<GdiObject> object) {
    if (!object) return nullptr;
    return reinterpret_cast<HGDIOBJ>(Objects().insert(std::move(object)));
}

GdiObject* GdiGet(HGDIOBJ handle, DWORD kind) {
    GdiObject* o = Objects().get(reinterpret_cast<uintptr_t>(handle));
    return (o && (kind == 0 || o->kind == kind)) ? o : nullptr;
}

int GdiLiveCount() {
    int n = 0;
    Objects().for_each([&](uintptr_t, const GdiObject& o) { n += o.stock ? 0 : 1; });
    return n;
}

void GdiResetAll() {
    std::vector<uintptr_t> doomed;
    Objects().for_each([&](uintptr_t h, const GdiObject& o) {
        if (!o.stock) doomed.push_back(h);
    });
    for (uintptr_t h : doomed) Objects().remove(h);
    TurnedAreasReset();
    DcResetAll();
}

bool BrushColor(HBRUSH brush, COLORREF* color) {
    auto value = reinterpret_cast<uintptr_t>(brush);
    if (value >= 1 && value <= kSysColors.size()) {
        *color = GetSysColor(int(value - 1));
        return true;
    }
    auto* b = GdiGetAs<BrushObject>(brush, OBJ_BRUSH);
    if (!b || b->color == kHollowBrushColor) return false;
    *color = b->color;
    return true;
}

}  // namespace plat

using namespace plat;

HGDIOBJ WINAPI GetStockObject(int index) {
    if (index < 0 || index >= kStockCount) return nullptr;
    if (g_stock[size_t(index)] && GdiGet(g_stock[size_t(index)])) return g_stock[size_t(index)];
    HGDIOBJ made = nullptr;
    switch (index) {
    case WHITE_BRUSH: made = InsertStock(std::make_unique<BrushObject>(RGB(255, 255, 255))); break;
    case LTGRAY_BRUSH: made = InsertStock(std::make_unique<BrushObject>(RGB(192, 192, 192))); break;
    case GRAY_BRUSH: made = InsertStock(std::make_unique<BrushObject>(RGB(128, 128, 128))); break;
    case DKGRAY_BRUSH: made = InsertStock(std::make_unique<BrushObject>(RGB(64, 64, 64))); break;
    case BLACK_BRUSH: made = InsertStock(std::make_unique<BrushObject>(RGB(0, 0, 0))); break;
    case NULL_BRUSH: made = InsertStock(std::make_unique<BrushObject>(kHollowBrushColor)); break;
    case SYSTEM_FONT: made = DefaultFont(); break;
    default: return nullptr;
    }
    g_stock[size_t(index)] = made;
    return made;
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) { return GdiInsert(std::make_unique<BrushObject>(color & 0xFFFFFF)); }

BOOL WINAPI DeleteObject(HGDIOBJ object) {
    GdiObject* o = GdiGet(object);
    if (!o || o->stock) return FALSE;
    // A context that still has it selected falls back to its defaults when it next draws.
    Objects().remove(reinterpret_cast<uintptr_t>(object));
    if (plat::g_deleteObserver) plat::g_deleteObserver(object);
    return TRUE;
}

int WINAPI GetObjectW(HGDIOBJ object, int size, LPVOID out) {
    GdiObject* o = GdiGet(object);
    if (!o || size < 0) return 0;
    switch (o->kind) {
    case OBJ_BITMAP: {
        if (!out) return int(sizeof(BITMAP));
        if (size_t(size) < sizeof(BITMAP)) return 0;
        auto* b = static_cast<BitmapObject*>(o);
        BITMAP info{};
        info.bmWidth = b->image.width;
        info.bmHeight = b->image.height;
        // Rows of a device-dependent bitmap are padded to whole 16-bit words.
        info.bmWidthBytes = ((b->image.width * b->bitsPerPixel + 15) / 16) * 2;
        info.bmPlanes = 1;
        info.bmBitsPixel = WORD(b->bitsPerPixel);
        std::memcpy(out, &info, sizeof info);
        return int(sizeof info);
    }
    case OBJ_FONT: {
        if (!out) return int(sizeof(LOGFONTW));
        size_t n = std::min(size_t(size), sizeof(LOGFONTW));
        std::memcpy(out, &static_cast<FontObject*>(o)->logfont, n);
        return int(n);
    }
    case OBJ_BRUSH: {
        if (!out) return int(sizeof(LOGBRUSH));
        if (size_t(size) < sizeof(LOGBRUSH)) return 0;
        auto* b = static_cast<BrushObject*>(o);
        LOGBRUSH info{};
        info.lbStyle = b->color == kHollowBrushColor ? BS_NULL : BS_SOLID;
        info.lbColor = b->color == kHollowBrushColor ? 0 : b->color;
        std::memcpy(out, &info, sizeof info);
        return int(sizeof info);
    }
    default: return 0;
    }
}

DWORD WINAPI GetObjectType(HGDIOBJ object) {
    GdiObject* o = GdiGet(object);
    return o ? o->kind : 0;
}

COLORREF WINAPI GetSysColor(int index) {
    index &= ~kSysColorIndexFlag;
    if (index < 0 || size_t(index) >= kSysColors.size()) return 0;
    return kSysColors[size_t(index)];
}

HBRUSH WINAPI GetSysColorBrush(int index) {
    index &= ~kSysColorIndexFlag;
    if (index < 0 || size_t(index) >= kSysColors.size()) return nullptr;
    HBRUSH& slot = g_sysBrushes[size_t(index)];
    if (!slot || !GdiGet(slot, OBJ_BRUSH)) slot = InsertStock(std::make_unique<BrushObject>(kSysColors[size_t(index)]));
    return slot;
}

namespace plat {
void GdiSetDeleteObserver(GdiDeleteObserver observer) { g_deleteObserver = observer; }
}  // namespace plat
