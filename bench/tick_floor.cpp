// SPDX-License-Identifier: MIT
// The floor under a running game's cost: the least a program with a 250 ms tick that shows each tick can do
// on this machine. It sleeps in poll() on its display connection, and at each expiry puts one small picture
// (the size of a clock time) into its window and waits for the server to take it, the round trip every
// presentation of a frame makes. Whatever a game costs above this row is its own work.
//
// usage: tick_floor X Y   (the window's place on the screen)
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <poll.h>

int main(int argc, char** argv) {
    int x = argc > 2 ? std::atoi(argv[1]) : 0, y = argc > 2 ? std::atoi(argv[2]) : 0;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "tick_floor: cannot open the display\n");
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

    constexpr int kWidth = 170, kHeight = 54;
    std::vector<char> pixels(size_t(kWidth) * kHeight * 4, 0);
    XImage* image = XCreateImage(display, DefaultVisual(display, screen), unsigned(DefaultDepth(display, screen)),
                                 ZPixmap, 0, pixels.data(), kWidth, kHeight, 32, 0);
    GC gc = XCreateGC(display, window, 0, nullptr);
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    for (unsigned tick = 0;; ++tick) {
        poll(&connection, 1, 250);
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
        }
        pixels[0] = char(tick);
        XPutImage(display, window, gc, image, 0, 0, 10, 10, kWidth, kHeight);
        XSync(display, False);
    }
}
