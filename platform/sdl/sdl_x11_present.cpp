// SPDX-License-Identifier: MIT
// Puts the screen's pixels into SDL's X11 window with core XPutImage requests on SDL's own connection (used from
// the main thread only, as SDL uses it).
#include "sdl_x11_present.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace plat {
namespace {

// What was made for one window: its connection, a graphics context, and the image header that describes the
// screen's pixels (the pixels stay the screen's; the header is remade when they move).
struct PutTarget {
    SDL_Window* window = nullptr;
    Display* display = nullptr;
    ::Window xwindow = 0;
    Visual* visual = nullptr;
    int depth = 0;
    bool usable = false;
    GC gc = nullptr;
    XImage* image = nullptr;

    void Release() {
        if (image) {
            image->data = nullptr;  // the screen's pixels, not the image's to free
            XDestroyImage(image);
        }
        if (gc && display) XFreeGC(display, gc);
        *this = PutTarget{};
    }
};
PutTarget g_target;

bool HostIsLittleEndian() {
    const uint32_t probe = 1;
    return *reinterpret_cast<const uint8_t*>(&probe) == 1;
}

PutTarget* TargetFor(SDL_Window* window) {
    if (!window) return nullptr;
    if (g_target.window == window) return g_target.usable ? &g_target : nullptr;
    g_target.Release();
    g_target.window = window;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) || !attributes.visual)
        return nullptr;
    const Visual* v = attributes.visual;
    // 24 bits of colour in 32-bit pixels, red highest: the screen's own words, in whatever byte order. SDL may
    // give its window a DirectColor visual, with an identity colour map: the same words as SDL's surface puts.
    int bitsPerPixel = 0;
    int formats = 0;
    if (XPixmapFormatValues* list = XListPixmapFormats(info.info.x11.display, &formats)) {
        for (int i = 0; i < formats; ++i)
            if (list[i].depth == attributes.depth) bitsPerPixel = list[i].bits_per_pixel;
        XFree(list);
    }
    if ((v->c_class != TrueColor && v->c_class != DirectColor) || (attributes.depth != 24 && attributes.depth != 32) ||
        bitsPerPixel != 32 || v->red_mask != 0xFF0000 || v->green_mask != 0xFF00 || v->blue_mask != 0xFF)
        return nullptr;
    g_target.display = info.info.x11.display;
    g_target.xwindow = info.info.x11.window;
    g_target.visual = attributes.visual;
    g_target.depth = attributes.depth;
    g_target.gc = XCreateGC(g_target.display, g_target.xwindow, 0, nullptr);
    g_target.usable = g_target.gc != nullptr;
    return g_target.usable ? &g_target : nullptr;
}

// The image header for `screen`, made again only when the screen's pixels moved or changed size.
XImage* ImageOf(PutTarget& t, const PixelRows& screen) {
    XImage* image = t.image;
    if (image && image->data == reinterpret_cast<char*>(screen.first) && image->width == screen.width &&
        image->height == screen.height && image->bytes_per_line == int(screen.pitch * 4))
        return image;
    if (image) {
        image->data = nullptr;
        XDestroyImage(image);
    }
    t.image = XCreateImage(t.display, t.visual, unsigned(t.depth), ZPixmap, 0, reinterpret_cast<char*>(screen.first),
                           unsigned(screen.width), unsigned(screen.height), 32, int(screen.pitch * 4));
    // The words are in this machine's order; Xlib turns them round for a server of the other order.
    if (t.image) t.image->byte_order = HostIsLittleEndian() ? LSBFirst : MSBFirst;
    return t.image;
}

}  // namespace

bool X11PutUsable(SDL_Window* window) { return TargetFor(window) != nullptr; }

void X11PutScreen(SDL_Window* window, const PixelRows& screen, const RECT* rects, int count, int x, int y) {
    PutTarget* t = TargetFor(window);
    if (!t || !screen.first) return;
    XImage* image = ImageOf(*t, screen);
    if (!image) return;
    for (int i = 0; i < count; ++i) {
        RECT r = RectIntersect(rects[i], RECT{0, 0, screen.width, screen.height});
        if (RectEmpty(r)) continue;
        XPutImage(t->display, t->xwindow, t->gc, image, int(r.left), int(r.top), x + int(r.left), y + int(r.top),
                  unsigned(r.right - r.left), unsigned(r.bottom - r.top));
    }
    XFlush(t->display);
}

void X11FillAround(SDL_Window* window, int width, int height, int x, int y, int w, int h, uint8_t level) {
    PutTarget* t = TargetFor(window);
    if (!t) return;
    XSetForeground(t->display, t->gc, (unsigned long)(level) << 16 | (unsigned long)(level) << 8 | level);
    auto extent = [](int n) { return static_cast<unsigned short>(std::clamp(n, 0, 0x7FFF)); };
    XRectangle parts[4] = {{0, 0, extent(width), extent(y)},
                           {0, short(y + h), extent(width), extent(height - y - h)},
                           {0, short(y), extent(x), extent(h)},
                           {short(x + w), short(y), extent(width - x - w), extent(h)}};
    XRectangle shown[4];
    int n = 0;
    for (const XRectangle& r : parts)
        if (r.width && r.height) shown[n++] = r;
    if (n) XFillRectangles(t->display, t->xwindow, t->gc, shown, n);
}

void X11PutClose() { g_target.Release(); }

}  // namespace plat
