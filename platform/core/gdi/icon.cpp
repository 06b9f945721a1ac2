// SPDX-License-Identifier: MIT
// Icons: LoadIconW, DestroyIcon and the decoded images behind an HICON.
#include "gdi/icon.h"

#include "backend.h"
#include "formats/bmp.h"
#include "kernel/handle_table.h"
#include "kernel/module.h"
#include "formats/res_format.h"

#include <win/kernel.h>
#include <win/resource.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>

namespace plat {

namespace {

// Turns icon resources into decoded images with per-pixel alpha and hands them out behind shared
// handles. LoadIconW finds the group's bytes, reuses a handle already made for them, or has each
// listed image decoded and stores the set in the handle table. Lookups by size read that table,
// and DestroyIcon clears both it and the sharing map. The desktop icon takes a separate path: it
// decodes a module's first icon group, passes every size to the video backend and keeps the
// widest.
struct IconObject {
    std::vector<IconImage> images;
};

// Icons loaded from resources are shared, as on the platform: loading the same group again gives the same
// handle (keyed by module and group data), until DestroyIcon lets it go.
struct Icons {
    HandleTable<IconObject> table{0x69430000};
    std::map<std::pair<HINSTANCE, const uint8_t*>, HICON> shared;
};

Icons& AllIcons() {
    static Icons icons;
    return icons;
}

bool AllZero(const std::vector<uint8_t>& v) {
    for (uint8_t b : v)
        if (b) return false;
    return true;
}

}  // namespace

// Yields nothing when the colour part fails to decode or the mask would run past the data.
std::optional<IconImage> DecodeIconImage(std::span<const uint8_t> dib) {
    auto colour = DecodeDib(dib, 2);
    if (!colour) return std::nullopt;
    // Read before the image is moved out of `colour` on the next line.
    const int w = colour->image.width, h = colour->image.height;
    IconImage icon{std::move(colour->image), {}};
    // 32-bit images carry their own alpha; an all-zero channel means an old image that relies on its mask.
    if (!colour->alpha.empty() && !AllZero(colour->alpha)) {
        icon.alpha = std::move(colour->alpha);
        return icon;
    }
    // Mask rows hold one bit per pixel, padded to 32 bits: a width of 48 gives (48 + 31) / 32 * 4
    // = 8 bytes.
    size_t stride = (size_t(w) + 31) / 32 * 4;
    res::Reader r{dib};
    if (!r.has(colour->end, stride * size_t(h))) return std::nullopt;
    icon.alpha.resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const uint8_t* mask = dib.data() + colour->end + stride * size_t(h - 1 - y);  // bottom-up
        for (int x = 0; x < w; ++x) {
            // The leftmost pixel is the high bit: x = 10 reads byte 1, bit 5. A set bit means
            // transparent.
            bool transparent = (mask[x / 8] >> (7 - x % 8)) & 1;
            icon.alpha[size_t(y) * w + x] = transparent ? 0 : 255;
        }
    }
    return icon;
}

std::vector<IconImage> LoadIconImages(HINSTANCE module, LPCWSTR name) {
    std::vector<IconImage> images;
    auto group = res::ParseGroupIcon(ModuleFind(module, RT_GROUP_ICON, name));
    if (!group) return images;
    for (const res::GroupIconImage& entry : *group) {
        auto image = DecodeIconImage(ModuleFind(module, RT_ICON, MAKEINTRESOURCEW(entry.id)));
        // An image that fails to decode is skipped, so the others still make a usable icon.
        if (image) images.push_back(std::move(*image));
    }
    return images;
}

// The result points into the table's object, so it must not be kept past DestroyIcon.
const IconImage* IconImageNearest(HICON icon, int size) {
    IconObject* object = AllIcons().table.get(reinterpret_cast<uintptr_t>(icon));
    if (!object) return nullptr;
    const IconImage* best = nullptr;
    for (const IconImage& image : object->images) {
        if (!best) {
            best = &image;
            continue;
        }
        int d = std::abs(image.image.width - size), bestD = std::abs(best->image.width - size);
        // On equal distance the wider image wins: for size 24, 32 is preferred to 16.
        if (d < bestD || (d == bestD && image.image.width > best->image.width)) best = &image;
    }
    return best;
}

Surface IconToArgb(const IconImage& icon) {
    Surface out = icon.image;
    for (size_t i = 0; i < out.pixels.size() && i < icon.alpha.size(); ++i)
        out.pixels[i] = (out.pixels[i] & 0xFFFFFF) | (uint32_t(icon.alpha[i]) << 24);
    return out;
}

namespace {
Surface g_desktopIcon;
}  // namespace

bool IconSetDesktop(HINSTANCE module) {
    auto name = ModuleFirstName(module, RT_GROUP_ICON);
    if (!name) return false;
    // An empty text means the group is named by its ordinal.
    auto images = LoadIconImages(module, name->text.empty() ? MAKEINTRESOURCEW(name->ordinal) : name->text.c_str());
    if (images.empty()) return false;
    std::vector<Surface> sizes;
    for (const IconImage& image : images) sizes.push_back(IconToArgb(image));
    // Widest first, so that the front one is the image kept for IconDesktop.
    std::sort(sizes.begin(), sizes.end(), [](const Surface& a, const Surface& b) { return a.width > b.width; });
    g_desktopIcon = sizes.front();
    ActiveBackend().video->setIcon(sizes);
    return true;
}

const Surface& IconDesktop() { return g_desktopIcon; }

}  // namespace plat

HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name) {
    std::span<const uint8_t> group = plat::ModuleFind(instance, RT_GROUP_ICON, name);
    if (group.empty()) return nullptr;
    plat::Icons& icons = plat::AllIcons();
    // A null instance is keyed as the main module, so both ways of naming it share one handle.
    auto key = std::make_pair(instance ? instance : plat::ModuleMain(), group.data());
    if (auto it = icons.shared.find(key); it != icons.shared.end()) return it->second;
    auto images = plat::LoadIconImages(instance, name);
    if (images.empty()) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    auto object = std::make_unique<plat::IconObject>(plat::IconObject{std::move(images)});
    HICON handle = reinterpret_cast<HICON>(icons.table.insert(std::move(object)));
    icons.shared.emplace(key, handle);
    return handle;
}

BOOL WINAPI DestroyIcon(HICON icon) {
    plat::Icons& icons = plat::AllIcons();
    if (!icons.table.remove(reinterpret_cast<uintptr_t>(icon))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Without this, the next LoadIconW of the group would return the removed handle instead of
    // decoding again.
    std::erase_if(icons.shared, [icon](const auto& entry) { return entry.second == icon; });
    return TRUE;
}
