// SPDX-License-Identifier: MIT
// The platform's control classes and the drawing helpers they share.
#pragma once

#include "formats/surface.h"
#include "user/window.h"

#include <win/gdi.h>
#include <win/user.h>

#include <cstdint>
#include <string>

namespace plat {

// Registers the system classes "static", "edit" and "button" (class names compare without case) and
// installs the frame painting of captions and borders. Cheap when already done; again after a platform reset.
void ControlsRegisterSystemClasses();
// Registers the shell's extra class "TTBUTTON" (with the system classes); true when it is available.
bool ControlsRegisterShellClasses();

// The class procedures, for classes built on them.
LRESULT CALLBACK StaticWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK EditWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ButtonWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TtButtonWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Button state in the window's WindowExtra. A class built on ButtonWndProc may put a subclass of it there
// in WM_CREATE before passing WM_CREATE on.
struct ButtonState : WindowExtra {
    bool checked = false;
    bool pressed = false;     // the stylus or Space holds it down
    bool inside = false;      // the stylus is over it while pressed
    bool keyPressed = false;  // pressed by Space
    bool useLabel = false;    // draw `label` instead of the window text
    std::u16string label;
};
ButtonState* ButtonStateOf(HWND window);
// The stylus lifts without a click: the press ends and nothing toggles.
void ButtonCancelPress(HWND window);

// Installs the caption and border painting (FrameHooks) of dialog and message-box frames.
void FrameInstall();
// Paints the 1-px border of a child with WS_BORDER, which lies outside its client area.
void FramePaintChildBorder(HWND child);

// A font of the platform's own, sans serif, cached for the run and kept out of the program's object count.
HFONT UiFont(int points, int weight = FW_NORMAL, bool italic = false);
// The default font of controls that have been given none.
HFONT ControlFont(HWND window);

// Drawing through a device context, clipped like the context's own drawing.
void FillSolid(HDC dc, const RECT& r, COLORREF color);
void FrameSolid(HDC dc, const RECT& r, COLORREF color);  // a 1-px outline just inside `r`
// A 96-dpi drawing at a dpi that is no whole multiple of 96, where squares of k x k pixels would be uneven:
// each pixel of `bounds` is inked whose middle the drawing covers, `covers(u, v)` taking the point in the
// drawing's 96-dpi units, scaled by `scale` about the context's point (cx, cy), which is (u0, v0) of the drawing.
template <class Covers>
void FillScaledDrawing(HDC dc, const RECT& bounds, double scale, double cx, double cy, double u0, double v0,
                       COLORREF ink, Covers covers) {
    for (int y = bounds.top; y < bounds.bottom; ++y) {
        const double v = (y + 0.5 - cy) / scale + v0;
        int run = -1;
        for (int x = bounds.left; x <= bounds.right; ++x) {
            const bool in = x < bounds.right && covers((x + 0.5 - cx) / scale + u0, v);
            if (in && run < 0) run = x;
            if (!in && run >= 0) {
                FillSolid(dc, RECT{run, y, x, y + 1}, ink);
                run = -1;
            }
        }
    }
}
// A dotted 1-px outline just inside `r`, every other pixel, as focus rectangles are drawn.
void DottedFrame(HDC dc, const RECT& r, COLORREF color);
// Copies `image` to (x, y) in client coordinates; `alpha` (one byte per pixel, may be null) blends it.
void BlitImage(HDC dc, int x, int y, const Surface& image, const uint8_t* alpha);
// A context that draws anywhere on a top-level window's surface, frame included (client origin at the
// window's top left). Release it with ReleaseDC.
HDC FrameDc(Window& topLevel);
// A context whose (0,0) is the top left of `w`'s window rectangle and which may draw on its whole rectangle.
HDC WindowRectDc(Window& w);

// Fills a control's client area with its parent's background: the brush the parent answers to
// WM_CTLCOLORSTATIC, or the window colour.
void EraseControl(HWND window, HDC dc);

// Text width and line height in the font selected into `dc`.
int TextWidth(HDC dc, const std::u16string& text);
int LineHeight(HDC dc);

// The window `w` is a descendant of `ancestor`.
bool IsDescendant(HWND ancestor, HWND w);

// Sends WM_COMMAND with a notification code to a child's parent.
void NotifyParent(HWND child, WORD code);

}  // namespace plat
