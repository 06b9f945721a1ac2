// SPDX-License-Identifier: MIT
// MessageBoxW with MB_OK: a captioned box with the word-wrapped text and an OK button, centred on the
// screen and modal over its owner (which may itself be a dialog).
#include "user/controls.h"
#include "user/dialog.h"

#include <algorithm>

namespace plat {

namespace {

// Builds a one-button modal box on top of the dialog code. The window is created first and sized
// afterwards, because measuring the text and caption needs a DC of that window. The measurements
// then fix the client size, the centred position and the places of the label and button.
// MessageBoxProc ends the modal run, and MessageBoxW returns IDOK, or 0 when a window could not be
// created.
constexpr int kMargin = 8;
constexpr int kButtonWidth = 56;
constexpr int kButtonHeight = 22;

// Enter, the OK button and Escape all close it with IDOK, as a box without a Cancel button does.
INT_PTR CALLBACK MessageBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    // TRUE lets MessageBoxW, which sends this message itself, put the focus on the OK button.
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(box, IDOK);
        return TRUE;
    }
    return FALSE;
}

// The text's wrapped size within `maxWidth`.
SIZE MeasureText(HWND box, HFONT font, const std::u16string& text, int maxWidth) {
    SIZE size{0, 0};
    HDC dc = GetDC(box);
    if (!dc) return size;
    HGDIOBJ old = SelectObject(dc, font);
    RECT r{0, 0, maxWidth, 0};
    DrawTextW(dc, text.c_str(), int(text.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_LEFT);
    // One unbreakable word can make DT_CALCRECT widen the rectangle past maxWidth, so the width is
    // capped.
    size.cx = std::min<LONG>(r.right - r.left, maxWidth);
    // Empty text still gets one line's height. LineHeight needs the font selected, so this comes
    // before the old one goes back.
    size.cy = std::max<LONG>(r.bottom - r.top, LineHeight(dc));
    SelectObject(dc, old);
    ReleaseDC(box, dc);
    return size;
}

int CaptionWidth(HWND box, const std::u16string& caption) {
    HDC dc = GetDC(box);
    if (!dc) return 0;
    HGDIOBJ old = SelectObject(dc, UiFont(9, FW_BOLD));
    int width = TextWidth(dc, caption);
    SelectObject(dc, old);
    ReleaseDC(box, dc);
    return width;
}

}  // namespace

}  // namespace plat

using namespace plat;

int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    (void)type;  // only MB_OK is provided
    ControlsRegisterSystemClasses();
    std::u16string body = text ? text : u"";
    std::u16string title = caption ? caption : u"Error";
    HWND ownerTop = DialogOwnerFor(owner);
    HFONT font = UiFont(8);
    DWORD style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    HWND box = DialogCreateWindow(style, 0, title, ownerTop, MessageBoxProc, font, nullptr);
    if (!box) return 0;

    RECT in = FrameInsets(style, 0, false);
    int screenW = ScreenWidthPixels(), screenH = ScreenHeightPixels();
    int maxText = screenW - in.left - in.right - 2 * DpiScaled(kMargin) - 8;
    SIZE textSize = MeasureText(box, font, body, maxText);
    // The OK button and the margins grow with the text, as every other frame part does.
    const int margin = DpiScaled(kMargin), buttonW = DpiScaled(kButtonWidth), buttonH = DpiScaled(kButtonHeight);
    int clientW = std::max<int>({int(textSize.cx), buttonW, CaptionWidth(box, title) + 8}) + 2 * margin;
    clientW = std::min(clientW, screenW - in.left - in.right);
    int clientH = margin + textSize.cy + margin + buttonH + margin;
    int width = clientW + in.left + in.right, height = clientH + in.top + in.bottom;
    SetWindowPos(box, nullptr, (screenW - width) / 2, std::max(0, (screenH - height) / 2), width, height, SWP_NOZORDER);

    HWND label = CreateWindowExW(0, u"static", body.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, margin,
                                 margin, clientW - 2 * margin, textSize.cy, box, reinterpret_cast<HMENU>(uintptr_t(0xFFFF)),
                                 nullptr, nullptr);
    HWND ok = CreateWindowExW(0, u"button", u"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                              (clientW - buttonW) / 2, clientH - margin - buttonH, buttonW, buttonH, box, reinterpret_cast<HMENU>(uintptr_t(IDOK)), nullptr, nullptr);
    if (!label || !ok) {
        DestroyWindow(box);
        return 0;
    }
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageW(ok, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    ModalRun run;
    DialogStateOf(box)->run = &run;
    if (SendMessageW(box, WM_INITDIALOG, reinterpret_cast<WPARAM>(ok), 0)) DialogSetFocus(box, ok, false);
    DialogRunModal(box, ownerTop, run);
    return IDOK;
}
