// SPDX-License-Identifier: MIT
// Compose sequences and the desktop's input method in the edit fields. Opening Xlib's input method parses the
// locale's whole Compose table (over 10 ms), so SDL's video starts without one (sdl_quiet_start.cpp) and the
// input method is opened here the first time an edit field takes the keys. SDL passes every X event through
// XFilterEvent, which hands the keys to this input context while it has the focus; a finished sequence comes
// back as a key event with no key code, which SDL passes on as a system event, and its text is read here.
#include "x11/x11.h"
#include "sdl_video.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <clocale>
#include <string>

namespace plat {

namespace {

XIM g_im = nullptr;
XIC g_ic = nullptr;
bool g_tried = false;
char g_text[64];

// Opens the input method under the user's locale and modifiers, as SDL would have at its start.
void OpenInputContext() {
    g_tried = true;
    SDL_Window* window = SdlMainWindow();
    Display* display = X11Display();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !display || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    std::string locale = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "");
    if (XSupportsLocale() && XSetLocaleModifiers("")) g_im = XOpenIM(display, nullptr, nullptr, nullptr);
    std::setlocale(LC_ALL, locale.c_str());
    if (!g_im) return;
    g_ic = XCreateIC(g_im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, info.info.x11.window,
                     XNFocusWindow, info.info.x11.window, nullptr);
    if (!g_ic) {
        XCloseIM(g_im);
        g_im = nullptr;
    }
}

}  // namespace

void X11ComposeInput(bool on) {
    if (on && !g_tried) OpenInputContext();
    if (!g_ic) return;
    if (on)
        XSetICFocus(g_ic);
    else
        XUnsetICFocus(g_ic);
    SDL_EventState(SDL_SYSWMEVENT, on ? SDL_ENABLE : SDL_DISABLE);
}

const char* X11ComposedText(const SDL_SysWMmsg* message) {
    if (!g_ic || !message || message->subsystem != SDL_SYSWM_X11) return nullptr;
    XEvent event = message->msg.x11.event;
    if (event.type != KeyPress || event.xkey.keycode != 0) return nullptr;
    KeySym sym = NoSymbol;
    Status status = 0;
    int length = Xutf8LookupString(g_ic, &event.xkey, g_text, int(sizeof g_text) - 1, &sym, &status);
    if ((status != XLookupChars && status != XLookupBoth) || length <= 0) return nullptr;
    g_text[length] = 0;
    return g_text;
}

void X11ComposeClose() {
    if (g_ic) XDestroyIC(g_ic);
    if (g_im) XCloseIM(g_im);
    g_ic = nullptr;
    g_im = nullptr;
    g_tried = false;
}

}  // namespace plat
