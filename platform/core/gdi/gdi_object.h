// SPDX-License-Identifier: MIT
// Drawing objects (brushes, fonts, bitmaps) and their handle table.
#pragma once

#include "formats/surface.h"

#include <win/gdi.h>

#include <memory>

namespace plat {

struct GdiObject {
    explicit GdiObject(DWORD k) : kind(k) {}
    virtual ~GdiObject() = default;
    DWORD kind;  // OBJ_BRUSH, OBJ_FONT, OBJ_BITMAP
    bool stock = false;
};

struct BrushObject : GdiObject {
    explicit BrushObject(COLORREF c) : GdiObject(OBJ_BRUSH), color(c) {}
    COLORREF color;
};

// A decoded bitmap: pixels as XRGB, plus the depth it was stored with (for GetObjectW).
struct BitmapObject : GdiObject {
    BitmapObject() : GdiObject(OBJ_BITMAP) {}
    Surface image;
    int bitsPerPixel = 24;
};

// Adds an object to the table and returns its handle.
HGDIOBJ GdiInsert(std::unique_ptr<GdiObject> object);
// The object behind a handle, or null; `kind` 0 accepts any kind.
GdiObject* GdiGet(HGDIOBJ handle, DWORD kind = 0);
template <typename T>
T* GdiGetAs(HGDIOBJ handle, DWORD kind) { return static_cast<T*>(GdiGet(handle, kind)); }
// Objects alive that the program created (stock objects excluded).
int GdiLiveCount();
// Notes a successful DeleteObject in the test record of deletions.
// Called with every object DeleteObject deletes (tests keep a record of them); null for none.
using GdiDeleteObserver = void (*)(HGDIOBJ object);
void GdiSetDeleteObserver(GdiDeleteObserver observer);
// Drops every object the program created; stock objects stay.
void GdiResetAll();

}  // namespace plat
