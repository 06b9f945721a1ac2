// SPDX-License-Identifier: MIT
// Puts the screen's pixels into SDL's X11 window on SDL's own connection (used from the main thread only, as SDL
// uses it): from a shared-memory segment the server reads itself where it can, else as core XPutImage.
#include "x11/x11_present.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <vector>

namespace plat {
namespace {

// The screen's pixels in a segment shared with the X server, attached for as long as the window lives.
struct SharedScreen {
    XShmSegmentInfo segment{};
    XImage* image = nullptr;   // describes the whole segment
    bool failed = false;       // the server or this system has no shared memory for us: not asked again

    bool Holds(const PixelRows& screen) const {
        return image && reinterpret_cast<char*>(screen.first) == image->data && image->width == screen.width &&
               image->height == screen.height;
    }
    void Release(Display* display) {
        if (image) {
            XShmDetach(display, &segment);
            image->data = nullptr;  // the segment's, detached below
            XDestroyImage(image);
            shmdt(segment.shmaddr);
        }
        image = nullptr;
        segment = XShmSegmentInfo{};
    }
};

// What was made for one window: its connection, a graphics context, the image header that describes the
// screen's pixels for core puts (the pixels stay the screen's; the header is remade when they move) and the
// shared segment, once the screen has asked for it.
struct PutTarget {
    SDL_Window* window = nullptr;
    Display* display = nullptr;
    ::Window xwindow = 0;
    Visual* visual = nullptr;
    int depth = 0;
    bool usable = false;
    GC gc = nullptr;
    XImage* image = nullptr;
    SharedScreen shared;
    // The magnified screen: in a segment of its own where memory is shared, else in `local` for core puts.
    SharedScreen magnified;
    std::vector<uint32_t> local;
    XImage* localImage = nullptr;

    void ReleaseMagnified() {
        if (display) magnified.Release(display);
        if (localImage) {
            localImage->data = nullptr;  // `local`'s
            XDestroyImage(localImage);
        }
        localImage = nullptr;
        local = {};
    }
    void Release() {
        ReleaseMagnified();
        if (image) {
            image->data = nullptr;  // the screen's pixels, not the image's to free
            XDestroyImage(image);
        }
        if (display) shared.Release(display);
        if (gc && display) XFreeGC(display, gc);
        *this = PutTarget{};
    }
};
PutTarget g_target;

// The attach's error, told apart from any other the sync brings in, which goes on to the handler before.
int g_shmOpcode = 0;
bool g_attachFailed = false;
XErrorHandler g_handlerBefore = nullptr;
int CatchAttachError(Display* display, XErrorEvent* error) {
    if (error->request_code == g_shmOpcode) {
        g_attachFailed = true;
        return 0;
    }
    return g_handlerBefore ? g_handlerBefore(display, error) : 0;
}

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

// A segment of w x h pixels attached on both sides into `shared`, or false. The segment is the user's alone
// (0600): other users of the machine could otherwise read the window and paint into it. It is marked for
// removal at once (Linux still lets the server attach it), so that it goes with the last detach, however the
// program ends. The image keeps a pointer to the segment's record, which therefore lives in the target.
bool MakeShared(PutTarget& t, SharedScreen& shared, int w, int h) {
    int event = 0, error = 0;
    if (!XShmQueryExtension(t.display) || !XQueryExtension(t.display, "MIT-SHM", &g_shmOpcode, &event, &error))
        return false;
    XShmSegmentInfo& segment = shared.segment;
    segment = XShmSegmentInfo{};
    XImage* image = XShmCreateImage(t.display, t.visual, unsigned(t.depth), ZPixmap, nullptr, &segment, unsigned(w),
                                    unsigned(h));
    if (!image) return false;
    bool ok = image->bits_per_pixel == 32 && image->bytes_per_line == w * 4;
    segment.shmid = ok ? shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * size_t(h), IPC_CREAT | 0600) : -1;
    void* address = segment.shmid >= 0 ? shmat(segment.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
    if (segment.shmid >= 0) shmctl(segment.shmid, IPC_RMID, nullptr);
    bool attached = address != reinterpret_cast<void*>(-1);
    if (attached) {
        segment.shmaddr = image->data = static_cast<char*>(address);
        segment.readOnly = True;
        // A server elsewhere (a forwarded display) refuses the attach with an error, which arrives by the sync.
        g_attachFailed = false;
        g_handlerBefore = XSetErrorHandler(CatchAttachError);
        attached = XShmAttach(t.display, &segment) && (XSync(t.display, False), !g_attachFailed);
        XSetErrorHandler(g_handlerBefore);
        g_handlerBefore = nullptr;
        if (!attached) shmdt(address);
    }
    if (!attached) {
        image->data = nullptr;
        XDestroyImage(image);
        segment = XShmSegmentInfo{};
        return false;
    }
    shared.image = image;
    return true;
}

// The magnified screen's w x h pixels for `screen`'s rows to be magnified into and put from: the shared segment
// where the server takes one, else memory of the program's own with an image header for core puts.
XImage* MagnifiedImage(PutTarget& t, int w, int h) {
    SharedScreen& m = t.magnified;
    if (m.image && m.image->width == w && m.image->height == h) return m.image;
    if (t.localImage && t.localImage->width == w && t.localImage->height == h) return t.localImage;
    t.ReleaseMagnified();
    if (!m.failed && !t.shared.failed && MakeShared(t, m, w, h)) return m.image;
    m.failed = true;
    t.local.assign(size_t(w) * size_t(h), 0);
    t.localImage = XCreateImage(t.display, t.visual, unsigned(t.depth), ZPixmap, 0,
                                reinterpret_cast<char*>(t.local.data()), unsigned(w), unsigned(h), 32, w * 4);
    if (t.localImage) t.localImage->byte_order = HostIsLittleEndian() ? LSBFirst : MSBFirst;
    return t.localImage;
}

}  // namespace

bool X11PutUsable(SDL_Window* window) { return TargetFor(window) != nullptr; }

PixelRows X11SharedScreen(SDL_Window* window, int w, int h, bool* madeNow) {
    *madeNow = false;
    PutTarget* t = TargetFor(window);
    if (!t || t->shared.failed || w <= 0 || h <= 0) return {};
    SharedScreen& shared = t->shared;
    t->ReleaseMagnified();  // the screen is shown unmagnified again
    if (!shared.image || shared.image->width != w || shared.image->height != h) {
        shared.Release(t->display);
        if (!MakeShared(*t, shared, w, h)) {
            shared.failed = true;
            return {};
        }
        *madeNow = true;
    }
    return PixelRows(reinterpret_cast<uint32_t*>(shared.image->data), size_t(w), w, h);
}

void X11SharedScreenRelease(SDL_Window* window) {
    if (PutTarget* t = TargetFor(window)) t->shared.Release(t->display);
}

void X11PutScreen(SDL_Window* window, const PixelRows& screen, const RECT* rects, int count, int x, int y) {
    PutTarget* t = TargetFor(window);
    if (!t || !screen.first) return;
    const RECT whole{0, 0, screen.width, screen.height};
    // From the shared segment the server reads the pixels itself (a tap changes some 250 KB, which the socket
    // would copy twice). It reads them when it gets to the request, perhaps after more was drawn: what it shows
    // then is newer, and never torn for long, since every drawing is followed by a put of what it changed.
    const bool shared = t->shared.Holds(screen);
    XImage* image = shared ? t->shared.image : ImageOf(*t, screen);
    if (!image) return;
    for (int i = 0; i < count; ++i) {
        RECT r = RectIntersect(rects[i], whole);
        if (RectEmpty(r)) continue;
        int sx = int(r.left), sy = int(r.top);
        unsigned w = unsigned(r.right - r.left), h = unsigned(r.bottom - r.top);
        if (shared)
            XShmPutImage(t->display, t->xwindow, t->gc, image, sx, sy, x + sx, y + sy, w, h, False);
        else
            XPutImage(t->display, t->xwindow, t->gc, image, sx, sy, x + sx, y + sy, w, h);
    }
    // No flush of its own: Xlib reads the connection after every flush, and the wait flushes anyway.
}

void X11PutMagnified(SDL_Window* window, const PixelRows& screen, const RECT* rects, int count, int x, int y,
                     int scale) {
    PutTarget* t = TargetFor(window);
    if (!t || !screen.first || scale < 1) return;
    XImage* image = MagnifiedImage(*t, screen.width * scale, screen.height * scale);
    if (!image) return;
    const bool shared = image == t->magnified.image;
    const PixelRows out(reinterpret_cast<uint32_t*>(image->data), size_t(image->width), image->width, image->height);
    const RECT whole{0, 0, screen.width, screen.height};
    for (int i = 0; i < count; ++i) {
        RECT r = RectIntersect(rects[i], whole);
        if (RectEmpty(r)) continue;
        CopyMagnified(screen, r, out, 0, 0, scale);
        int sx = int(r.left) * scale, sy = int(r.top) * scale;
        unsigned w = unsigned(r.right - r.left) * unsigned(scale), h = unsigned(r.bottom - r.top) * unsigned(scale);
        if (shared)
            XShmPutImage(t->display, t->xwindow, t->gc, image, sx, sy, x + sx, y + sy, w, h, False);
        else
            XPutImage(t->display, t->xwindow, t->gc, image, sx, sy, x + sx, y + sy, w, h);
    }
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
