// SPDX-License-Identifier: MIT
// Contexts that draw on an area of a window turned by quarter turns, for a reader on another side of the screen:
// the area is read upright into pixels of its own, drawn on there, and what changed is copied turned back into
// the window when the context is released. The pixels are kept for the window and area, so nothing is allocated
// until the area's size changes.
#include "gdi/dc.h"

#include "gdi/draw.h"
#include "gdi/text_compose.h"

#include <array>

namespace plat {
namespace {

// The turned areas of the board: one per side, with room for a dialog's.
constexpr size_t kAreas = 4;

struct TurnedArea {
    HWND window = nullptr;
    RECT area{};
    int turns = 0;
    Surface upright;
    HDC parent = nullptr;  // while drawn on: the context the area lies in
    HDC own = nullptr;
    uint64_t used = 0;  // for giving the least recently used entry to a new area
};
std::array<TurnedArea, kAreas> g_areas;
uint64_t g_use = 0;

// The window pixel an upright pixel (x, y) lands on, relative to the area's top-left corner; `w` and `h` are the
// area's width and height on the window.
POINT Turned(int x, int y, int w, int h, int turns) {
    switch (turns) {
    case 1: return POINT{w - 1 - y, x};          // clockwise: the reader's top is the area's right
    case 2: return POINT{w - 1 - x, h - 1 - y};  // upside down
    default: return POINT{y, h - 1 - x};         // anticlockwise: the reader's top is the area's left
    }
}

// Copies `part` of the upright pixels (their coordinates) to the window's surface, turned; `copyBack` the other
// way, from the window into the upright pixels. Only within the parent's drawable part.
void Copy(TurnedArea& a, Dc& parent, const RECT& part, bool copyBack) {
    const int w = a.area.right - a.area.left, h = a.area.bottom - a.area.top;
    const RECT drawable = DcDrawable(parent);
    const int ox = parent.origin.x + a.area.left, oy = parent.origin.y + a.area.top;
    RECT changed{};
    for (int y = part.top; y < part.bottom; ++y) {
        uint32_t* row = a.upright.row(y);
        for (int x = part.left; x < part.right; ++x) {
            POINT p = Turned(x, y, w, h, a.turns);
            int sx = ox + p.x, sy = oy + p.y;
            if (!RectContains(drawable, sx, sy)) continue;
            uint32_t& target = parent.surface->row(sy)[sx];
            if (copyBack)
                row[x] = target;
            else if (target != row[x]) {
                target = row[x];
                changed = RectUnion(changed, RECT{sx, sy, sx + 1, sy + 1});
            }
        }
    }
    if (!copyBack) DcTouched(parent, changed);
}

TurnedArea* Find(HWND window, const RECT& area, int turns) {
    TurnedArea* oldest = &g_areas[0];
    for (TurnedArea& a : g_areas) {
        if (a.window == window && a.turns == turns && RectSame(a.area, area)) return &a;
        if (a.used < oldest->used) oldest = &a;
    }
    if (oldest->own) return nullptr;  // every entry is being drawn on
    oldest->window = window;
    oldest->area = area;
    oldest->turns = turns;
    const int w = area.right - area.left, h = area.bottom - area.top;
    const int uw = turns == 2 ? w : h, uh = turns == 2 ? h : w;
    if (oldest->upright.width != uw || oldest->upright.height != uh) {
        oldest->upright = Surface(uw, uh, 0);
        TextCompositionSurfacesChanged();
    }
    return oldest;
}

TurnedArea* Drawing(HDC own) {
    if (!own) return nullptr;
    for (TurnedArea& a : g_areas)
        if (a.own == own) return &a;
    return nullptr;
}

}  // namespace

void TurnedAreasReset() {
    for (TurnedArea& a : g_areas) {
        if (a.own) DcRelease(a.own);
        a = TurnedArea{};
    }
    g_use = 0;
}

}  // namespace plat

using namespace plat;

HDC WINAPI GetTurnedDC(HDC dc, const RECT* area, int quarterTurns) {
    Dc* parent = DcGet(dc);
    if (!parent || !parent->surface || parent->own || !area || RectEmpty(*area)) return nullptr;
    const int turns = ((quarterTurns % 4) + 4) % 4;
    if (turns == 0) return nullptr;
    TurnedArea* a = Find(parent->window, *area, turns);
    if (!a) return nullptr;
    HDC own = DcAcquireOwn(&a->upright);
    if (!own) return nullptr;
    // The window holds what is shown, whatever drew there since (an erase, a resize): the upright pixels start
    // from it, so that what this context changes is what differs from the window.
    Copy(*a, *parent, RECT{0, 0, a->upright.width, a->upright.height}, true);
    TextCompositionTouched(&a->upright, RECT{0, 0, a->upright.width, a->upright.height});
    a->used = ++g_use;
    a->parent = dc;
    a->own = own;
    return own;
}

BOOL WINAPI ReleaseTurnedDC(HDC turned) {
    TurnedArea* a = Drawing(turned);
    if (!a) return FALSE;
    Dc* own = DcGet(turned);
    Dc* parent = DcGet(a->parent);
    if (own && parent && parent->surface) Copy(*a, *parent, RectIntersect(own->ownTouched, RECT{0, 0, a->upright.width, a->upright.height}), false);
    DcRelease(turned);
    a->own = nullptr;
    a->parent = nullptr;
    return parent != nullptr;
}
