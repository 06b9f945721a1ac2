// The screen: its size and dpi, the composition of the windows' surfaces and the presentation of what changed.
#include "screen.h"

#include "backend.h"
#include "platform.h"
#include "window.h"

#include <win/testing.h>

#include <array>
#include <cstdio>
#include <cstdlib>

namespace plat {
namespace {

// Keeps a framebuffer of the whole screen and a short list of rectangles that need redrawing.
// ScreenMarkDirty clips and merges changes into that list; ScreenPresent recomposes just those
// rectangles from the window surfaces, hands them to the video backend and empties the list. The
// framebuffer gets its size in ScreenConfigure or ScreenReset, so one of them has to run before
// anything is composed.
int g_width = 240, g_height = 320, g_dpi = 96;
bool g_configured = false;
Surface g_fb;
constexpr size_t kMaxDirty = 16;
std::array<RECT, kMaxDirty> g_dirty;
size_t g_dirtyCount = 0;
uint64_t g_presented = 0;
constexpr uint32_t kDesktop = 0x000000;

// The comparisons are inclusive, so a shared edge counts: {0,0,10,10} and {10,0,20,10} touch
// although they have no pixel in common.
bool Touches(const RECT& a, const RECT& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

bool Shown(const Window* w) { return w && w->visible && w->surface; }

void ComposeRect(const RECT& r) {
    // What lies under the topmost window that covers the whole rectangle is never seen: start from that one.
    const std::vector<HWND>& order = WindowZOrder();
    // Here `first` is one past the window being tested, and 0 means that none covers the
    // rectangle. With three windows of which the middle one covers it, the loop stops at 2, the
    // decrement below gives 1, and windows 1 and 2 are drawn.
    size_t first = order.size();
    while (first > 0) {
        const Window* w = WindowGet(order[first - 1]);
        if (Shown(w) && w->rect.left <= r.left && w->rect.top <= r.top && w->rect.right >= r.right &&
            w->rect.bottom >= r.bottom)
            break;
        --first;
    }
    if (first == 0) {
        for (int y = r.top; y < r.bottom; ++y) FillPixels(g_fb.row(y) + r.left, size_t(r.right - r.left), kDesktop);
    } else {
        --first;
    }
    for (size_t i = first; i < order.size(); ++i) {
        Window* w = WindowGet(order[i]);
        if (!Shown(w)) continue;
        RECT part = RectIntersect(r, w->rect);
        if (RectEmpty(part)) continue;
        for (int y = part.top; y < part.bottom; ++y) {
            // Surface coordinates count from the window's own corner: for a window at left 50, a
            // part starting at 60 is read from column 10.
            const uint32_t* src = w->surface->row(y - w->rect.top) + (part.left - w->rect.left);
            std::copy(src, src + (part.right - part.left), g_fb.row(y) + part.left);
        }
    }
}

}  // namespace

void ScreenConfigure() {
    if (g_configured) return;
    g_configured = true;
    if (const char* value = std::getenv("PENDRALL_SCREEN")) {
        int w = 0, h = 0, dpi = 0;
        int n = std::sscanf(value, "%dx%d@%d", &w, &h, &dpi);
        // A size out of range rejects the whole setting, but a bad dpi is dropped alone:
        // "480x640@20" sets the size and keeps 96 dpi.
        if (n >= 2 && w >= 120 && h >= 160 && w <= 4096 && h <= 4096) {
            g_width = w;
            g_height = h;
            if (n == 3 && dpi >= 48 && dpi <= 960) g_dpi = dpi;
        } else {
            std::fprintf(stderr, "pendrall: ignoring PENDRALL_SCREEN=%s (expected WIDTHxHEIGHT@DPI)\n", value);
        }
    }
    g_fb = Surface(g_width, g_height, kDesktop);
}

void ScreenMarkDirty(const RECT& screenRect) {
    // ComposeRect writes framebuffer rows without bounds checks and relies on this clipping.
    RECT r = RectIntersect(screenRect, RECT{0, 0, g_width, g_height});
    if (RectEmpty(r)) return;
    // Merge with every rectangle it touches, so the list stays small and disjoint enough.
    for (bool merged = true; merged;) {
        // The scan starts over after each merge, because the grown rectangle may now touch entries
        // it had already passed.
        merged = false;
        for (size_t i = 0; i < g_dirtyCount; ++i)
            if (Touches(g_dirty[i], r)) {
                r = RectUnion(r, g_dirty[i]);
                // The last entry fills the gap; the order of the list carries no meaning.
                g_dirty[i] = g_dirty[--g_dirtyCount];
                merged = true;
                break;
            }
    }
    // A full list collapses into one bounding box, which redraws more pixels than needed but loses
    // no change.
    if (g_dirtyCount == kMaxDirty) {
        for (size_t i = 1; i < g_dirtyCount; ++i) g_dirty[0] = RectUnion(g_dirty[0], g_dirty[i]);
        g_dirtyCount = 1;
        g_dirty[0] = RectUnion(g_dirty[0], r);
        return;
    }
    g_dirty[g_dirtyCount++] = r;
}

void ScreenMarkAllDirty() { ScreenMarkDirty(RECT{0, 0, g_width, g_height}); }

void ScreenCompose() {
    for (size_t i = 0; i < g_dirtyCount; ++i) ComposeRect(g_dirty[i]);
}

void ScreenPresent() {
    if (!g_dirtyCount) return;
    ScreenCompose();
    // Without a display the framebuffer is still composed and the list still emptied; only the
    // presenting and the pixel count are left out.
    if (PlatformStarted()) {
        SdlVideoBackend().present(g_fb, g_dirty.data(), int(g_dirtyCount));
        for (size_t i = 0; i < g_dirtyCount; ++i)
            g_presented += uint64_t(g_dirty[i].right - g_dirty[i].left) * uint64_t(g_dirty[i].bottom - g_dirty[i].top);
    }
    g_dirtyCount = 0;
}

const Surface& ScreenFramebuffer() { return g_fb; }
uint64_t ScreenPresentedPixels() { return g_presented; }

// The configured size and dpi survive; only the contents, the pending rectangles and the count
// start over.
void ScreenReset() {
    g_dirtyCount = 0;
    g_presented = 0;
    g_fb = Surface(g_width, g_height, kDesktop);
}

int ScreenWidthPixels() { return g_width; }
int ScreenHeightPixels() { return g_height; }
int ScreenDpi() { return g_dpi; }

}  // namespace plat

namespace platform_test {

int ScreenWidth() { return plat::ScreenWidthPixels(); }
int ScreenHeight() { return plat::ScreenHeightPixels(); }

// Presents first, so that pending changes show in the result. A point outside the screen gives 0,
// the same value as the bare desktop.
uint32_t ScreenPixel(int x, int y) {
    plat::ScreenPresent();
    const plat::Surface& fb = plat::ScreenFramebuffer();
    return fb.contains(x, y) ? fb.row(y)[x] : 0;
}

COLORREF ScreenPixelColorref(int x, int y) { return plat::ToColorref(ScreenPixel(x, y)); }

bool SaveScreenshotPpm(const std::string& path) {
    plat::ScreenPresent();
    const plat::Surface& fb = plat::ScreenFramebuffer();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", fb.width, fb.height);
    for (uint32_t p : fb.pixels) {
        // Red sits in bits 16 to 23, so 0xFF8040 is written as 255, 128, 64.
        unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                static_cast<unsigned char>(p)};
        std::fwrite(rgb, 1, 3, f);
    }
    return std::fclose(f) == 0;
}

}  // namespace platform_test
