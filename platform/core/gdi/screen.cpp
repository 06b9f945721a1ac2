// SPDX-License-Identifier: MIT
// The screen: its size and dpi, the composition of the windows' surfaces and the presentation of what changed.
#include "gdi/screen.h"

#include "backend.h"
#include "kernel/host.h"



#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace plat {
namespace {

int g_width = 240, g_height = 320, g_dpi = 96;
bool g_configured = false;
Surface g_own;          // the screen's own pixels, made only while the window holds none to compose into
PixelRows g_fb;         // where the screen is composed: g_own, or the part of the window's pixels it fills
bool g_inWindow = false;
uint64_t g_windowGeneration = 0;
constexpr size_t kMaxDirty = 16;
ScreenLayers g_layerSource{};
bool g_presenting = false;

// A bounded list of rectangles; overlapping or excess ones are merged.
struct RectList {
    std::array<RECT, kMaxDirty> rects;
    size_t count = 0;
};
RectList g_dirty;    // marked, not composed yet
RectList g_changed;  // composed and different from what was shown, not presented yet
// The whole of what is composed next goes to the backend: set while the framebuffer may differ from the screen.
bool g_forced = true;
uint64_t g_presented = 0;
constexpr uint32_t kDesktop = 0x000000;

bool Touches(const RECT& a, const RECT& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Two rectangles that touch become their union unless that covers many pixels neither holds: an edge column and
// the row of text beside it stay two small rectangles rather than the box around both.
constexpr long kMergeSpare = 256;
bool WorthMerging(const RECT& a, const RECT& b) {
    if (!Touches(a, b)) return false;
    long spare = RectArea(RectUnion(a, b)) - RectArea(a) - RectArea(b) + RectArea(RectIntersect(a, b));
    return spare <= kMergeSpare;
}

void Add(RectList& list, RECT r) {
    // Merge with every rectangle worth merging with, so the list stays small.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < list.count; ++i)
            if (WorthMerging(list.rects[i], r)) {
                r = RectUnion(r, list.rects[i]);
                list.rects[i] = list.rects[--list.count];
                merged = true;
                break;
            }
    }
    if (list.count == kMaxDirty) {
        for (size_t i = 1; i < list.count; ++i) list.rects[0] = RectUnion(list.rects[0], list.rects[i]);
        list.count = 1;
        list.rects[0] = RectUnion(list.rects[0], r);
        return;
    }
    list.rects[list.count++] = r;
}

size_t LayerCount() { return g_layerSource.count ? g_layerSource.count() : 0; }
bool Shown(size_t index, ScreenLayer* out) { return g_layerSource.shown && g_layerSource.shown(index, out); }

// The shown windows that reach into a rectangle being composed, bottom first, looked up once per rectangle
// (the list keeps its room, so composing allocates nothing once the windows have been seen).
struct Layers {
    std::vector<ScreenLayer> windows;
    bool desktop = false;  // the rectangle is not wholly covered: the desktop shows where no window is
};

// Fills `out` for `r`. What lies under the topmost window that covers the whole rectangle is never seen: the
// layers start from that one.
void CollectLayers(const RECT& r, Layers& out) {
    const size_t count = LayerCount();
    size_t first = count;
    ScreenLayer w;
    while (first > 0) {
        if (Shown(first - 1, &w) && w.rect.left <= r.left && w.rect.top <= r.top && w.rect.right >= r.right &&
            w.rect.bottom >= r.bottom)
            break;
        --first;
    }
    out.desktop = first == 0;
    if (!out.desktop) --first;
    out.windows.clear();
    for (size_t i = first; i < count; ++i)
        if (Shown(i, &w) && !RectEmpty(RectIntersect(w.rect, r))) out.windows.push_back(w);
}

// Writes `width` pixels at `out` from `src` when they differ; true when they did.
bool CopyIfChanged(uint32_t* out, const uint32_t* src, size_t width) {
    if (std::memcmp(out, src, width * sizeof(uint32_t)) == 0) return false;
    std::memcpy(out, src, width * sizeof(uint32_t));
    return true;
}

// Composes `r` into the framebuffer; returns the part whose rows changed (empty when none did).
RECT ComposeRect(const RECT& r) {
    static Layers layers;
    CollectLayers(r, layers);
    size_t width = size_t(r.right - r.left);
    int top = r.bottom, bottom = r.top;
    auto changed = [&](int y) {
        top = std::min(top, y);
        bottom = y + 1;
    };
    if (!layers.desktop && layers.windows.size() == 1) {
        // One window covers the whole rectangle, as on every clock tick: its rows are compared with what is shown
        // and copied where they differ, without composing them aside.
        const ScreenLayer& w = layers.windows[0];
        for (int y = r.top; y < r.bottom; ++y)
            if (CopyIfChanged(g_fb.row(y) + r.left, w.surface->row(y - w.rect.top) + (r.left - w.rect.left), width))
                changed(y);
        return top < bottom ? RECT{r.left, top, r.right, bottom} : RECT{};
    }
    // Each row is composed aside and written only when it differs: an edge drawn over and drawn again within
    // one tick leaves the screen as it was, and is not presented.
    static std::vector<uint32_t> line;
    if (line.size() < width) line.resize(width);
    for (int y = r.top; y < r.bottom; ++y) {
        if (layers.desktop) FillPixels(line.data(), width, kDesktop);
        for (const ScreenLayer& w : layers.windows) {
            if (y < w.rect.top || y >= w.rect.bottom) continue;
            LONG left = std::max(r.left, w.rect.left), right = std::min(r.right, w.rect.right);
            const uint32_t* src = w.surface->row(y - w.rect.top) + (left - w.rect.left);
            std::memcpy(line.data() + (left - r.left), src, size_t(right - left) * sizeof(uint32_t));
        }
        if (CopyIfChanged(g_fb.row(y) + r.left, line.data(), width)) changed(y);
    }
    return top < bottom ? RECT{r.left, top, r.right, bottom} : RECT{};
}

// Composes straight into the window's pixels where it offers them: one copy of the screen fewer, and none made
// at each present. Taking other pixels (the window's made anew, or the screen's own) composes all again.
void ChooseFramebuffer() {
    ScreenMemory window;
    if (g_presenting && ActiveBackend().video->screenMemory)
        window = ActiveBackend().video->screenMemory(g_width, g_height);
    if (window.rows.first) {
        if (g_inWindow && window.generation == g_windowGeneration && (window.carried || window.rows.first == g_fb.first)) {
            g_fb = window.rows;
            return;
        }
        g_fb = window.rows;
        g_windowGeneration = window.generation;
        g_inWindow = true;
        g_own = Surface();
    } else {
        if (g_fb.first && !g_inWindow) return;
        g_own = Surface(g_width, g_height, kDesktop);
        g_fb = PixelRows(g_own);
        g_inWindow = false;
    }
    ScreenMarkAllDirty();
}

}  // namespace

bool ParseScreenSetting(std::string_view text, int* width, int* height, int* dpi, std::string* why) {
    long w = 0, h = 0, d = 96;
    constexpr long kDigitsRoom = 99999;  // beyond every range: a longer number is out of range, not garbage
    bool form = TakeWholeNumber(text, kDigitsRoom, &w) && !text.empty() && text.front() == 'x';
    if (form) text.remove_prefix(1);
    form = form && TakeWholeNumber(text, kDigitsRoom, &h);
    if (form && !text.empty() && text.front() == '@') {
        text.remove_prefix(1);
        form = TakeWholeNumber(text, kDigitsRoom, &d);
    }
    if (!form || !text.empty())
        *why = "expected WIDTHxHEIGHT or WIDTHxHEIGHT@DPI in whole numbers";
    else if (w < 120 || w > 4096)
        *why = "the width must be 120 to 4096";
    else if (h < 160 || h > 4096)
        *why = "the height must be 160 to 4096";
    else if (d < 48 || d > 960)
        *why = "the dots per inch must be 48 to 960";
    else {
        *width = int(w);
        *height = int(h);
        *dpi = int(d);
        return true;
    }
    return false;
}

void ScreenConfigure() {
    if (g_configured) return;
    g_configured = true;
    const char* value = HostSetting("PENDRALL_SCREEN");
    std::string why;
    if (value && *value) {
        if (!ParseScreenSetting(value, &g_width, &g_height, &g_dpi, &why))
            HostRefuseSetting("PENDRALL_SCREEN", value, why,
                              std::to_string(g_width) + "x" + std::to_string(g_height) + "@" + std::to_string(g_dpi));
    } else if (int scale = ActiveBackend().video->desktopScale(); scale > 1) {
        // A desktop that draws at twice or three times the pixels gets the screen at that dpi, sharp, rather
        // than the 96-dpi screen magnified.
        g_width *= scale;
        g_height *= scale;
        g_dpi *= scale;
    }
    g_own = Surface();
    g_fb = PixelRows();
    g_inWindow = false;
    g_forced = true;
}

namespace {
void (*g_relayOutHook)(int, int, int) = nullptr;
}  // namespace

void ScreenSetSize(int width, int height, int dpi) {
    if (width == g_width && height == g_height && dpi == g_dpi) return;
    g_width = width;
    g_height = height;
    g_dpi = dpi;
    g_own = Surface();
    g_fb = PixelRows();
    g_inWindow = false;
    g_dirty.count = 0;
    g_changed.count = 0;
    ScreenMarkAllDirty();
}

void ScreenSetRelayOutHook(void (*hook)(int, int, int)) { g_relayOutHook = hook; }

void ScreenRelayOut(int width, int height, int dpi) {
    width = std::clamp(width, 120, 4096);
    height = std::clamp(height, 160, 4096);
    dpi = std::clamp(dpi, 48, 960);
    if (width == g_width && height == g_height && dpi == g_dpi) return;
    const int oldWidth = g_width, oldHeight = g_height, oldDpi = g_dpi;
    ScreenSetSize(width, height, dpi);
    if (g_relayOutHook) g_relayOutHook(oldWidth, oldHeight, oldDpi);
    ScreenMarkAllDirty();
}

void ScreenMarkDirty(const RECT& screenRect) {
    RECT r = RectIntersect(screenRect, RECT{0, 0, g_width, g_height});
    if (RectEmpty(r)) return;
    Add(g_dirty, r);
}

void ScreenMarkAllDirty() {
    // The backend lost what it showed (exposed, resized): everything goes again, changed or not.
    g_forced = true;
    ScreenMarkDirty(RECT{0, 0, g_width, g_height});
}

void ScreenCompose() {
    ChooseFramebuffer();
    for (size_t i = 0; i < g_dirty.count; ++i) {
        RECT changed = ComposeRect(g_dirty.rects[i]);
        if (g_forced) changed = g_dirty.rects[i];
        if (!RectEmpty(changed)) Add(g_changed, changed);
    }
    g_dirty.count = 0;
    g_forced = false;
}

void ScreenPresent() {
    ScreenCompose();
    if (!g_changed.count) return;
    if (g_presenting) {
        ActiveBackend().video->present(g_fb, g_changed.rects.data(), int(g_changed.count));
        for (size_t i = 0; i < g_changed.count; ++i) {
            const RECT& r = g_changed.rects[i];
            g_presented += uint64_t(r.right - r.left) * uint64_t(r.bottom - r.top);
        }
    }
    g_changed.count = 0;
}

const PixelRows& ScreenFramebuffer() { return g_fb; }
uint64_t ScreenPresentedPixels() { return g_presented; }

void ScreenReset() {
    g_dirty.count = 0;
    g_changed.count = 0;
    g_presented = 0;
    g_own = Surface();
    g_fb = PixelRows();
    g_inWindow = false;
    g_forced = true;
}

void ScreenSetLayers(const ScreenLayers& layers) { g_layerSource = layers; }
void ScreenSetPresenting(bool on) { g_presenting = on; }

int ScreenWidthPixels() { return g_width; }
int ScreenHeightPixels() { return g_height; }
int ScreenDpi() { return g_dpi; }
int DpiScaled(int pixels96) { return pixels96 * g_dpi / 96; }
int DpiPictureScale() { return std::max(1, g_dpi / 96); }

}  // namespace plat
