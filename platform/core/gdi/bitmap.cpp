// SPDX-License-Identifier: MIT
// LoadBitmapW: a bitmap resource decoded into a new drawing object on every call.
#include "formats/bmp.h"
#include "gdi/gdi_object.h"
#include "kernel/module.h"

#include <win/kernel.h>
#include <win/resource.h>

HBITMAP WINAPI LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
    std::span<const uint8_t> data = plat::ModuleFind(instance, RT_BITMAP, name);
    if (data.empty()) return nullptr;  // ModuleFind has set the error
    auto dib = plat::DecodeDib(data);
    if (!dib) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    auto bitmap = std::make_unique<plat::BitmapObject>();
    bitmap->image = std::move(dib->image);
    bitmap->bitsPerPixel = dib->bitsPerPixel;
    return plat::GdiInsert(std::move(bitmap));
}
