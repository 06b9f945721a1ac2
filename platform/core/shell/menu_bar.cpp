// SPDX-License-Identifier: MIT
// SHCreateMenuBar: the shell's menu bar over the bottom rows of the screen. Its buttons come from the menu-bar
// data resource: drop-down buttons open a popup of the bar's menu above the bar, check buttons flip their
// pressed look at each tap, and every command goes to the bar's parent as WM_COMMAND.
#include "shell/menu_bar.h"

#include "formats/bmp.h"
#include "gdi/screen.h"
#include "user/controls.h"
#include "user/message.h"
#include "kernel/module.h"
#include "user/menu.h"
#include "user/popup_menu.h"
#include "user/window.h"

#include <win/kernel.h>
#include <win/resource.h>
#include <win/shell.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace plat {

namespace {

constexpr char16_t kBarClass[] = u"#menubar";
constexpr int kTextPad = 8;       // each side of a label
constexpr int kImagePad = 4;      // each side of a button image
constexpr int kSeparatorWidth = 6;
constexpr int kFontPoints = 9;
// Button images are drawn on light grey; that grey lets the button's own face show through, as toolbar
// images do.
constexpr uint32_t kImageFace = 0xC0C0C0;

struct ButtonImage {
    Surface image;
    std::vector<uint8_t> alpha;  // 0 where the image shows its face grey, 255 elsewhere
};

struct BarButton {
    MenuBarButton def;
    std::u16string label;
    int image = -1;  // index into the image strip, -1 for none
    RECT rect{};     // client coordinates
    bool checked = false;
    std::u16string tip;  // its tool tip, for assistive technology
};

struct BarState : WindowExtra {
    HWND parent = nullptr;
    std::vector<BarButton> buttons;
    std::vector<HMENU> popups;  // the top level of the bar's menu: each popup's menu, which the program may change
    std::vector<ButtonImage> images;
    int pressed = -1;  // a push or check button held by the stylus
    bool pressedInside = false;
    int open = -1;  // the drop-down button whose popup is open
    HWND popup = nullptr;
    ~BarState() override {
        for (HMENU menu : popups)
            if (menu) DestroyMenu(menu);
    }
};

BarState* StateOf(HWND bar) {
    Window* w = WindowGet(bar);
    return w ? dynamic_cast<BarState*>(w->extra.get()) : nullptr;
}

bool IsDropDown(const BarButton& b) { return (b.def.style & TBSTYLE_DROPDOWN) != 0; }
bool IsSeparator(const BarButton& b) { return (b.def.style & TBSTYLE_SEP) != 0; }
bool IsEnabled(const BarButton& b) { return (b.def.state & TBSTATE_ENABLED) != 0; }

int ButtonAt(const BarState& s, int x, int y) {
    for (size_t i = 0; i < s.buttons.size(); ++i)
        if (!IsSeparator(s.buttons[i]) && RectContains(s.buttons[i].rect, x, y)) return int(i);
    return -1;
}

// Everything the bar needs, read and checked before any window exists; nullopt when anything is missing.
struct BarContent {
    std::vector<BarButton> buttons;
    std::vector<MenuItem> menu;
    std::vector<ButtonImage> images;
};

// The strip of `count` button images in bitmap `id`. A strip drawn for the screen's dpi (its header says so) is
// taken as it is; one drawn for a lower dpi has each pixel made a square of whole pixels, dpi over its dpi.
std::optional<std::vector<ButtonImage>> ReadImages(HINSTANCE module, int id, int count) {
    if (count <= 0 || id <= 0 || id > 0xFFFF) return std::nullopt;
    auto dib = DecodeDib(ModuleFind(module, RT_BITMAP, MAKEINTRESOURCEW(id)));
    if (!dib) return std::nullopt;
    int width = dib->image.width / count;
    if (width <= 0) return std::nullopt;
    const int k = std::max(1, ScreenDpi() / std::max(96, dib->dpi));
    std::vector<ButtonImage> images;
    for (int i = 0; i < count; ++i) {
        ButtonImage b{Surface(width * k, dib->image.height * k), {}};
        for (int y = 0; y < b.image.height; ++y)
            for (int x = 0; x < b.image.width; ++x) {
                uint32_t p = dib->image.row(y / k)[i * width + x / k];
                b.image.row(y)[x] = p;
                b.alpha.push_back(p == kImageFace ? 0 : 255);
            }
        images.push_back(std::move(b));
    }
    return images;
}

std::optional<BarContent> ReadContent(const SHMENUBARINFO& info) {
    HINSTANCE module = info.hInstRes;
    auto data = ModuleFind(module, RT_RCDATA, MAKEINTRESOURCEW(info.nToolBarId));
    if (data.empty()) return std::nullopt;
    auto bar = ParseMenuBarResource(data);
    if (!bar) return std::nullopt;
    BarContent c;
    bool needsMenu = false, needsImages = false;
    for (const MenuBarButton& def : bar->buttons) {
        if (def.style & TBSTYLE_SEP) continue;
        if (def.style & TBSTYLE_DROPDOWN) needsMenu = true;
        if (def.image != I_IMAGENONE) needsImages = true;
    }
    if (needsMenu) {
        auto menu = ParseMenuResource(ModuleFind(module, RT_MENU, MAKEINTRESOURCEW(bar->menuId)));
        if (!menu) return std::nullopt;
        c.menu = std::move(*menu);
    }
    if (needsImages) {
        auto images = ReadImages(module, info.nBmpId, info.cBmpImages);
        if (!images) return std::nullopt;
        c.images = std::move(*images);
    }
    for (const MenuBarButton& def : bar->buttons) {
        BarButton b;
        b.def = def;
        b.checked = (def.state & TBSTATE_CHECKED) != 0;
        if (!(def.style & TBSTYLE_SEP)) {
            if (def.stringId) {
                WCHAR text[256] = {};
                if (LoadStringW(module, def.stringId, text, 256) <= 0) return std::nullopt;
                b.label = text;
            }
            if (def.image != I_IMAGENONE) {
                if (def.image >= c.images.size()) return std::nullopt;
                b.image = def.image;
            }
            if (def.style & TBSTYLE_DROPDOWN) {
                // The popup must be one of the menu's popups.
                if (def.popup >= c.menu.size() || !(c.menu[def.popup].flags & kMenuPopup)) return std::nullopt;
            }
        }
        c.buttons.push_back(std::move(b));
    }
    return c;
}

void LayOut(HWND bar, BarState& s) {
    RECT all;
    GetClientRect(bar, &all);
    HDC dc = GetDC(bar);
    HGDIOBJ old = dc ? SelectObject(dc, UiFont(kFontPoints, FW_BOLD)) : nullptr;
    int x = 0;
    for (BarButton& b : s.buttons) {
        int width = DpiScaled(kSeparatorWidth);
        if (!IsSeparator(b)) {
            int content = 0;
            if (b.image >= 0) content = s.images[size_t(b.image)].image.width + 2 * DpiScaled(kImagePad);
            if (!b.label.empty()) {
                int text = dc ? TextWidth(dc, WithoutPrefix(b.label)) : int(b.label.size()) * 7;
                content += text + 2 * DpiScaled(kTextPad) - (b.image >= 0 ? DpiScaled(kImagePad) : 0);
            }
            width = std::max(content, all.bottom - all.top);
        }
        b.rect = RECT{x, all.top, x + width, all.bottom};
        x += width;
    }
    if (dc) {
        SelectObject(dc, old);
        ReleaseDC(bar, dc);
    }
}

void PaintButton(HDC dc, const BarState& s, size_t index) {
    const BarButton& b = s.buttons[index];
    if (IsSeparator(b)) return;  // a gap of the bar's own face
    RECT r{b.rect.left, b.rect.top + 1, b.rect.right, b.rect.bottom};  // below the parting line
    bool open = int(index) == s.open;
    bool held = int(index) == s.pressed && s.pressedInside;
    bool sunken = held || ((b.def.style & TBSTYLE_CHECK) && b.checked);
    if (open) FillSolid(dc, r, GetSysColor(COLOR_HIGHLIGHT));
    if (sunken) {
        FillSolid(dc, r, b.checked && !held ? GetSysColor(COLOR_3DLIGHT) : GetSysColor(COLOR_BTNFACE));
        RECT edge = r;
        DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
    }
    int shift = sunken ? 1 : 0;
    RECT text = RectOffset(r, shift, shift);
    if (b.image >= 0) {
        // Alone the image sits in the middle; with a label it leads it.
        const ButtonImage& picture = s.images[size_t(b.image)];
        const Surface& image = picture.image;
        int ix = b.label.empty() ? (r.left + r.right - image.width) / 2 : r.left + DpiScaled(kImagePad);
        int iy = (r.top + r.bottom - image.height) / 2;
        BlitImage(dc, ix + shift, iy + shift, image, picture.alpha.data());
        if (!b.label.empty()) text.left = ix + shift + image.width;
    }
    if (!b.label.empty()) {
        SetBkMode(dc, TRANSPARENT);
        COLORREF ink = !IsEnabled(b) ? GetSysColor(COLOR_GRAYTEXT) : open ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                                                        : GetSysColor(COLOR_BTNTEXT);
        SetTextColor(dc, ink);
        DrawTextW(dc, b.label.c_str(), int(b.label.size()), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

void OnPaint(HWND bar) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(bar, &ps);
    if (!dc) return;
    if (BarState* s = StateOf(bar)) {
        RECT all;
        GetClientRect(bar, &all);
        FillSolid(dc, all, GetSysColor(COLOR_BTNFACE));
        // A dark line parts the bar from the window above it.
        FillSolid(dc, RECT{all.left, all.top, all.right, all.top + 1}, GetSysColor(COLOR_BTNSHADOW));
        HGDIOBJ old = SelectObject(dc, UiFont(kFontPoints, FW_BOLD));
        for (size_t i = 0; i < s->buttons.size(); ++i) PaintButton(dc, *s, i);
        SelectObject(dc, old);
    }
    EndPaint(bar, &ps);
}

void OpenPopup(HWND bar, BarState& s, int index) {
    const BarButton& b = s.buttons[size_t(index)];
    RECT screen;
    GetWindowRect(bar, &screen);
    HWND target = s.parent;
    // The items are copied into the popup; the bar's state may change while it is open.
    std::vector<MenuItem> items = MenuItemsOf(s.popups[b.def.popup]);
    s.open = index;
    InvalidateRect(bar, nullptr, FALSE);
    HWND popup = PopupMenuOpen(bar, items, screen.left + b.rect.left, screen.top, target);
    if (BarState* now = StateOf(bar)) {
        now->popup = popup;
        if (!popup) now->open = -1;
    }
}

// Left and Right in an open popup: the next drop-down button that way, round the end of the bar, opens instead.
void StepToNeighbour(HWND bar, BarState& s, int direction) {
    int n = int(s.buttons.size()), at = s.open;
    for (int tries = 1; tries < n; ++tries) {
        int next = ((at + direction * tries) % n + n) % n;
        const BarButton& b = s.buttons[size_t(next)];
        if (!IsDropDown(b) || !IsEnabled(b)) continue;
        if (s.popup) PopupMenuClose(s.popup);
        if (BarState* now = StateOf(bar)) OpenPopup(bar, *now, next);
        return;
    }
}

void OnButtonDown(HWND bar, BarState& s, int x, int y) {
    // A modal box or dialog over the parent takes the input; the bar waits, as its parent does.
    if (!WindowEffectivelyEnabled(WindowGet(s.parent))) return;
    int at = ButtonAt(s, x, y);
    if (at < 0 || !IsEnabled(s.buttons[size_t(at)])) return;
    if (IsDropDown(s.buttons[size_t(at)])) {
        if (s.open == at && s.popup) {
            PopupMenuClose(s.popup);
            return;
        }
        if (s.popup) PopupMenuClose(s.popup);
        if (BarState* now = StateOf(bar)) OpenPopup(bar, *now, at);
        return;
    }
    s.pressed = at;
    s.pressedInside = true;
    InvalidateRect(bar, nullptr, FALSE);
}

// A push or check button taken: a check button flips, and the command goes to the parent.
void TakeButton(HWND bar, BarState& s, int index) {
    BarButton& b = s.buttons[size_t(index)];
    if (b.def.style & TBSTYLE_CHECK) b.checked = !b.checked;
    WORD command = b.def.command;
    HWND parent = s.parent;
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(command, 0), reinterpret_cast<LPARAM>(bar));
}

void OnButtonUp(HWND bar, BarState& s, int x, int y) {
    int pressed = s.pressed;
    bool inside = s.pressedInside && ButtonAt(s, x, y) == pressed;
    s.pressed = -1;
    s.pressedInside = false;
    InvalidateRect(bar, nullptr, FALSE);
    if (pressed < 0 || !inside) return;
    TakeButton(bar, s, pressed);
}

// One string per button that is no separator, in order.
LRESULT SetTips(BarState& s, WPARAM count, LPARAM strings) {
    const auto* tips = reinterpret_cast<const LPCWSTR*>(strings);
    if (!tips) return FALSE;
    size_t next = 0;
    for (BarButton& b : s.buttons) {
        if (IsSeparator(b)) continue;
        if (next >= count) break;
        b.tip = tips[next] ? tips[next] : u"";
        ++next;
    }
    return TRUE;
}

// The check button with command `id`: its pressed look read or set; 0 when there is no such check button.
LRESULT CheckButton(HWND bar, BarState& s, UINT message, WORD id, bool check) {
    for (BarButton& b : s.buttons) {
        if (IsSeparator(b) || !(b.def.style & TBSTYLE_CHECK) || b.def.command != id) continue;
        if (message == TB_ISBUTTONCHECKED) return b.checked ? TRUE : FALSE;
        if (b.checked != check) {
            b.checked = check;
            InvalidateRect(bar, nullptr, FALSE);
        }
        return TRUE;
    }
    return 0;
}

// Another strip in place of the images, as many as before, each button keeping its index into it: for a
// screen laid out again at another dpi. The bar keeps its images where the new strip cannot be read.
BOOL ReplaceImages(HWND bar, BarState& s, const TBREPLACEBITMAP* with) {
    if (!with || with->nButtons <= 0 || size_t(with->nButtons) != s.images.size() || with->nIDNew > 0xFFFF)
        return FALSE;
    auto images = ReadImages(with->hInstNew, int(with->nIDNew), with->nButtons);
    if (!images) return FALSE;
    s.images = std::move(*images);
    LayOut(bar, s);
    InvalidateRect(bar, nullptr, FALSE);
    return TRUE;
}

LRESULT CALLBACK MenuBarProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
    BarState* s = StateOf(bar);
    int x = int16_t(LOWORD(lParam)), y = int16_t(HIWORD(lParam));
    switch (message) {
    case WM_ERASEBKGND:
        return 1;  // WM_PAINT covers the whole bar
    case WM_PAINT:
        OnPaint(bar);
        return 0;
    case WM_SIZE:
        // The screen was laid out again: the buttons at the bar's new width and dpi.
        if (s) LayOut(bar, *s);
        InvalidateRect(bar, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN:
        if (s) OnButtonDown(bar, *s, x, y);
        return 0;
    case WM_MOUSEMOVE:
        if (s && s->pressed >= 0) {
            bool inside = ButtonAt(*s, x, y) == s->pressed;
            if (inside != s->pressedInside) {
                s->pressedInside = inside;
                InvalidateRect(bar, nullptr, FALSE);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (s) OnButtonUp(bar, *s, x, y);
        return 0;
    case kPopupStepMessage:
        if (s && reinterpret_cast<HWND>(wParam) == s->popup && s->open >= 0) StepToNeighbour(bar, *s, int(lParam));
        return 0;
    case TB_REPLACEBITMAP:
        return s ? ReplaceImages(bar, *s, reinterpret_cast<const TBREPLACEBITMAP*>(lParam)) : FALSE;
    case TB_SETTOOLTIPS:
        return s ? SetTips(*s, wParam, lParam) : FALSE;
    case TB_CHECKBUTTON:
    case TB_ISBUTTONCHECKED:
        return s ? CheckButton(bar, *s, message, WORD(wParam), LOWORD(lParam) != 0) : 0;
    case SHCMBM_GETSUBMENU:
        if (s)
            for (const BarButton& b : s->buttons)
                if (IsDropDown(b) && b.def.command == WORD(lParam)) return reinterpret_cast<LRESULT>(s->popups[b.def.popup]);
        return 0;
    case kPopupClosedMessage:
        if (s && reinterpret_cast<HWND>(wParam) == s->popup) {
            s->popup = nullptr;
            s->open = -1;
            InvalidateRect(bar, nullptr, FALSE);
        }
        return 0;
    default:
        return DefWindowProcW(bar, message, wParam, lParam);
    }
}

}  // namespace

HWND MenuBarOf(HWND parent) {
    if (!parent) return nullptr;
    for (HWND h : WindowZOrder()) {
        BarState* s = StateOf(h);
        if (s && s->parent == parent && !WindowGet(h)->destroying) return h;
    }
    return nullptr;
}

RECT MenuBarButtonRect(HWND bar, size_t index) {
    BarState* s = StateOf(bar);
    Window* w = WindowGet(bar);
    if (!s || !w || index >= s->buttons.size()) return RECT{0, 0, 0, 0};
    return RectOffset(s->buttons[index].rect, w->client.left, w->client.top);
}

HWND MenuBarOpenPopup(HWND bar) {
    BarState* s = StateOf(bar);
    return s && IsWindow(s->popup) ? s->popup : nullptr;
}

bool MenuBarOpenFirstPopup(HWND bar) {
    BarState* s = StateOf(bar);
    if (!s || !WindowEffectivelyEnabled(WindowGet(s->parent))) return false;
    // F10 again closes what it opened, as on the desktop.
    if (s->popup) {
        PopupMenuClose(s->popup);
        return false;
    }
    for (size_t i = 0; i < s->buttons.size(); ++i) {
        if (!IsDropDown(s->buttons[i]) || !IsEnabled(s->buttons[i])) continue;
        if (BarState* now = StateOf(bar)) OpenPopup(bar, *now, int(i));
        HWND popup = MenuBarOpenPopup(bar);
        // Opened from the keyboard: its first item is lit, so Enter chooses at once.
        if (popup) PopupMenuHighlightFirst(popup);
        return popup != nullptr;
    }
    return false;
}

bool MenuBarButtonChecked(HWND bar, size_t index) {
    BarState* s = StateOf(bar);
    return s && index < s->buttons.size() && s->buttons[index].checked;
}

namespace {

MenuAccessItem AccessItem(const MenuItem& item) {
    MenuAccessItem a;
    a.separator = item.separator;
    a.checked = (item.flags & kMenuChecked) != 0;
    // An item that opens a popup can be chosen too: choosing it opens its popup.
    a.enabled = !item.separator && !(item.flags & (kMenuGrayed | kMenuDisabled));
    const size_t tab = item.text.find(u'\t');
    a.name = WithoutPrefix(item.text.substr(0, tab));
    if (tab != std::u16string::npos) a.accelerator = item.text.substr(tab + 1);
    for (size_t i = 0; i + 1 < item.text.size() && i < tab; ++i) {
        if (item.text[i] != u'&') continue;
        if (item.text[i + 1] == u'&') {
            ++i;
            continue;
        }
        const char16_t c = item.text[i + 1];
        a.mnemonic = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
        break;
    }
    return a;
}

// A menu's items, with the rows of `shown` (its open popup, or null) and the popups open from them.
std::vector<MenuAccessItem> AccessItems(const std::vector<MenuItem>& items, HWND shown, int depth) {
    std::vector<MenuAccessItem> out;
    const int from = shown ? PopupMenuChildItem(shown) : -1;
    for (size_t k = 0; k < items.size(); ++k) {
        MenuAccessItem a = AccessItem(items[k]);
        a.popup = (items[k].flags & kMenuPopup) != 0;
        if (shown) a.rect = PopupMenuItemRect(shown, int(k));
        if (a.popup && depth < 8) {
            HWND child = from == int(k) ? PopupMenuChild(shown) : nullptr;
            a.open = child != nullptr;
            if (a.open) a.lit = PopupMenuHighlight(child);
            a.items = AccessItems(items[k].items, child, depth + 1);
        }
        out.push_back(std::move(a));
    }
    return out;
}

// Whether the bar's buttons may be used now: not while a modal box or dialog holds its parent.
bool Usable(const BarState& s) { return WindowEffectivelyEnabled(WindowGet(s.parent)); }

}  // namespace

std::vector<MenuAccessButton> MenuBarAccess(HWND bar) {
    std::vector<MenuAccessButton> out;
    BarState* s = StateOf(bar);
    if (!s) return out;
    const bool usable = Usable(*s);
    for (size_t i = 0; i < s->buttons.size(); ++i) {
        const BarButton& b = s->buttons[i];
        if (IsSeparator(b)) continue;
        MenuAccessButton a;
        a.index = i;
        a.kind = IsDropDown(b) ? MenuAccessKind::Menu
                 : (b.def.style & TBSTYLE_CHECK) ? MenuAccessKind::Check : MenuAccessKind::Push;
        a.name = b.label.empty() ? b.tip : WithoutPrefix(b.label);
        a.enabled = IsEnabled(b) && usable;
        a.checked = b.checked;
        a.rect = MenuBarButtonRect(bar, i);
        if (a.kind == MenuAccessKind::Menu) {
            a.open = s->open == int(i) && IsWindow(s->popup);
            if (a.open) a.lit = PopupMenuHighlight(s->popup);
            a.items = AccessItems(MenuItemsOf(s->popups[b.def.popup]), a.open ? s->popup : nullptr, 0);
        }
        out.push_back(std::move(a));
    }
    return out;
}

bool MenuBarAccessPress(HWND bar, size_t index) {
    BarState* s = StateOf(bar);
    if (!s || index >= s->buttons.size() || IsSeparator(s->buttons[index]) || !IsEnabled(s->buttons[index]) ||
        !Usable(*s))
        return false;
    if (!IsDropDown(s->buttons[index])) {
        TakeButton(bar, *s, int(index));
        return true;
    }
    if (s->open == int(index) && s->popup) {
        PopupMenuClose(s->popup);
        return true;
    }
    if (s->popup) PopupMenuClose(s->popup);
    BarState* now = StateOf(bar);
    if (!now) return false;
    OpenPopup(bar, *now, int(index));
    // Opened as from the keyboard: its first item lit, where the screen reader's user goes on with the arrows.
    if (HWND popup = MenuBarOpenPopup(bar)) PopupMenuHighlightFirst(popup);
    return MenuBarOpenPopup(bar) != nullptr;
}

bool MenuBarAccessChoose(HWND bar, size_t index, int item) {
    return MenuBarAccessChoose(bar, index, std::vector<int>{item});
}

bool MenuBarAccessChoose(HWND bar, size_t index, const std::vector<int>& path) {
    BarState* s = StateOf(bar);
    if (!s || path.empty() || index >= s->buttons.size() || !IsDropDown(s->buttons[index]) || !Usable(*s))
        return false;
    // The item at each step, every one of them usable and each but the last opening a popup.
    std::vector<MenuItem> items = MenuItemsOf(s->popups[s->buttons[index].def.popup]);
    MenuItem chosen;
    for (size_t d = 0; d < path.size(); ++d) {
        if (path[d] < 0 || size_t(path[d]) >= items.size() || !AccessItem(items[size_t(path[d])]).enabled) return false;
        chosen = items[size_t(path[d])];
        if (d + 1 < path.size()) {
            if (!(chosen.flags & kMenuPopup)) return false;
            items = chosen.items;
        }
    }
    // The popup holding it where it and those before it are open.
    HWND popup = s->open == int(index) && IsWindow(s->popup) ? s->popup : nullptr;
    for (size_t d = 0; popup && d + 1 < path.size(); ++d)
        popup = PopupMenuChildItem(popup) == path[d] ? PopupMenuChild(popup) : nullptr;
    if (popup) return PopupMenuChoose(popup, path.back());
    if (!(chosen.flags & kMenuPopup)) {
        if (s->popup) PopupMenuClose(s->popup);
        PostMessageW(s->parent, WM_COMMAND, MAKEWPARAM(chosen.id, 0), 0);
        return true;
    }
    // Its popup opens from the chain before it, opened as from the keyboard, keeping what is open of it already.
    popup = s->open == int(index) && IsWindow(s->popup) ? s->popup : nullptr;
    if (!popup) {
        if (s->popup) PopupMenuClose(s->popup);
        BarState* now = StateOf(bar);
        if (!now) return false;
        OpenPopup(bar, *now, int(index));
        popup = MenuBarOpenPopup(bar);
    }
    for (size_t d = 0; popup && d + 1 < path.size(); ++d) {
        if (PopupMenuChildItem(popup) != path[d] && !PopupMenuChoose(popup, path[d])) return false;
        popup = PopupMenuChild(popup);
    }
    return popup && PopupMenuChoose(popup, path.back());
}

}  // namespace plat

HWND WINAPI SHFindMenuBar(HWND window) { return plat::MenuBarOf(window); }

BOOL WINAPI SHCreateMenuBar(SHMENUBARINFO* info) {
    using namespace plat;
    if (!info || info->cbSize < sizeof(SHMENUBARINFO) || !WindowGet(info->hwndParent)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->hwndMB = nullptr;
    auto content = ReadContent(*info);
    if (!content) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    // A window has one menu bar: a second one replaces the first.
    if (HWND old = MenuBarOf(info->hwndParent)) DestroyWindow(old);
    // F10 opens the bar's first popup, as on the desktop.
    plat::MessageSetMenuKeyHook([](HWND top) { plat::MenuBarOpenFirstPopup(plat::MenuBarOf(top)); });

    if (!WindowFindClass(kBarClass)) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = MenuBarProc;
        wc.lpszClassName = kBarClass;
        RegisterClassW(&wc);
    }
    int width = ScreenWidthPixels(), height = ScreenHeightPixels();
    HWND bar = CreateWindowExW(0, kBarClass, u"", WS_POPUP, 0, height - MenuBarHeight(), width, MenuBarHeight(),
                               nullptr, nullptr, info->hInstRes, nullptr);
    Window* w = WindowGet(bar);
    if (!w) return FALSE;
    auto state = std::make_unique<BarState>();
    state->parent = info->hwndParent;
    state->buttons = std::move(content->buttons);
    for (const MenuItem& top : content->menu)
        state->popups.push_back(top.flags & kMenuPopup ? MenuFromItems(top.items) : nullptr);
    state->images = std::move(content->images);
    w->extra = std::move(state);
    w->topmost = true;                  // over the program's windows, as the shell's own strips are
    w->boundTo = info->hwndParent;      // and gone with its parent
    WindowBringToTop(bar);
    if (BarState* s = StateOf(bar)) LayOut(bar, *s);
    ShowWindow(bar, SW_SHOW);
    info->hwndMB = bar;
    return TRUE;
}
