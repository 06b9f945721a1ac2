// SPDX-License-Identifier: MIT
// The floor under a running game's cost: a plain Xlib + Xft program that does what a ticking game shows. It
// sleeps in poll() on its display connection, wakes every 250 ms and draws a game's time, seven characters
// such as "0:04:59" counting down, in a 40-pixel bold face over its own background, with no round trip to
// the server. Whatever a game costs above this row is its own work.
//
// usage: xft_floor X Y   (the window's place on the screen)
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <poll.h>

namespace {

long long NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

}  // namespace

int main(int argc, char** argv) {
    int x = argc > 2 ? std::atoi(argv[1]) : 0, y = argc > 2 ? std::atoi(argv[2]) : 0;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "xft_floor: cannot open the display\n");
        return 2;
    }
    int screen = DefaultScreen(display);
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), x, y, 240, 320, 0,
                                        BlackPixel(display, screen), WhitePixel(display, screen));
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;  // stays where it is put, as the benchmark's other windows do
    XChangeWindowAttributes(display, window, CWOverrideRedirect, &attributes);
    XMapWindow(display, window);
    XSync(display, False);

    Visual* visual = DefaultVisual(display, screen);
    Colormap colormap = DefaultColormap(display, screen);
    XftFont* font = XftFontOpenName(display, screen, "DejaVu Sans:bold:pixelsize=40");
    XftDraw* draw = XftDrawCreate(display, window, visual, colormap);
    if (!font || !draw) {
        std::fprintf(stderr, "xft_floor: no font\n");
        return 2;
    }
    XftColor ink{}, paper{};
    XRenderColor black{0, 0, 0, 0xFFFF}, light{0xDADA, 0xC8C8, 0x7E7E, 0xFFFF};
    XftColorAllocValue(display, visual, colormap, &black, &ink);
    XftColorAllocValue(display, visual, colormap, &light, &paper);
    XftDrawRect(draw, &paper, 0, 0, 240, 320);

    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    long long start = NowMs(), due = start + 250;
    for (;;) {
        long long now = NowMs();
        if (now < due) {
            poll(&connection, 1, int(due - now));
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
            }
            continue;
        }
        due += 250;
        int left = 300 - int((now - start) / 1000) % 300;
        char text[16];
        int length = std::snprintf(text, sizeof text, "%d:%02d:%02d", left / 3600, left / 60 % 60, left % 60);
        XftDrawRect(draw, &paper, 20, 100, 200, 50);
        XftDrawStringUtf8(draw, &ink, font, 30, 140, reinterpret_cast<const FcChar8*>(text), length);
        XFlush(display);
    }
}
