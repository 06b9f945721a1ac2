// SPDX-License-Identifier: MIT
// Starts a program and measures the time from its exec to its first frame on the X screen: the moment a
// pixel of the root window takes the colour the program's first frame gives it.
//
// usage: first_frame X Y COLOUR TIMEOUT_MS -- PROGRAM [ARGS...]
//   COLOUR is RRGGBB in hex, or "nonblack" for any colour but the black of an empty desktop.
// Prints "first_frame_ms <ms>" (or -1 on time-out) and "pid <pid>" on stdout, then stays the program's
// parent until it ends, and exits with its exit status.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

double NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

int Usage() {
    std::fprintf(stderr, "usage: first_frame X Y RRGGBB|nonblack TIMEOUT_MS -- PROGRAM [ARGS...]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 7 || std::strcmp(argv[5], "--") != 0) return Usage();
    int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    bool anyColour = std::strcmp(argv[3], "nonblack") == 0;
    unsigned long want = anyColour ? 0 : std::strtoul(argv[3], nullptr, 16);
    double timeoutMs = std::atof(argv[4]);

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "first_frame: cannot open the display\n");
        return 2;
    }
    Window root = DefaultRootWindow(display);

    double start = NowMs();
    pid_t child = fork();
    if (child < 0) {
        std::perror("first_frame: fork");
        return 2;
    }
    if (child == 0) {
        execvp(argv[6], argv + 6);
        std::fprintf(stderr, "first_frame: cannot run %s: %s\n", argv[6], std::strerror(errno));
        _exit(127);
    }

    double shown = -1;
    while (NowMs() - start < timeoutMs) {
        XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
        if (image) {
            unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
            XDestroyImage(image);
            if (anyColour ? pixel != 0 : pixel == want) {
                shown = NowMs() - start;
                break;
            }
        }
        int status;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "first_frame: the program ended before its first frame\n");
            return 2;
        }
        usleep(200);
    }
    XCloseDisplay(display);
    std::printf("first_frame_ms %.1f\npid %d\n", shown, int(child));
    std::fflush(stdout);

    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
