// SPDX-License-Identifier: MIT
// The ATK objects: the application (the root AtkUtil hands the bridge), its shown top-level windows (frame or
// dialog), their controls by class and style, the parts a window draws itself (the halves), and a window's
// menu bar with its buttons, menus and items. Objects are made on first use and kept per window and part;
// what they say is read from the live windows at each query, and the changes screen readers follow (windows
// shown and gone, focus, texts, a menu opened and its lit item) are found after each round of messages and
// announced. Every object has its place on the screen (AtkComponent); buttons and menu items can be pressed
// (AtkAction), which is done from the next wait rather than inside the bridge's call.
#include "a11y/atk_presenter.h"

#include <atk/atk.h>

#include "sdl_video.h"
#include "shell/menu_bar.h"
#include "user/accessible_parts.h"
#include "user/popup_menu.h"
#include "user/window.h"

#include <SDL.h>

#include <win/accessibility.h>
#include <win/user.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace plat {
namespace {

enum class Kind { Root, Window, Control, Part, MenuBar, MenuButton, MenuItem };

}  // namespace
}  // namespace plat

extern "C" {

struct PendrallAcc {
    AtkObject parent;
    int kind;
    HWND window;
    LONG part;
};
struct PendrallAccClass {
    AtkObjectClass parent;
};

GType pendrall_acc_get_type();
GType pendrall_acc_frame_get_type();
GType pendrall_acc_text_get_type();
GType pendrall_acc_action_get_type();
GType pendrall_acc_menu_get_type();
GType pendrall_acc_bar_get_type();
GType pendrall_acc_number_get_type();

}  // extern "C"

namespace plat {
namespace {

using Key = std::pair<HWND, LONG>;
AtkObject* g_root = nullptr;
std::map<Key, AtkObject*> g_objects;  // one reference each
std::vector<HWND> g_shown;            // the root's children at the last sync
HWND g_focus = nullptr;
HWND g_active = nullptr;
std::map<Key, std::string> g_texts;  // the texts last told, for text-changed
std::vector<std::function<void()>> g_actions;  // pressed through the bridge, done at the next wait

// What was last told of a menu bar: which menu was open, its lit item, the buttons' checks, its use.
struct MenuSeen {
    int open = -1;  // among the bar's accessible buttons
    std::vector<std::pair<LONG, size_t>> menus;  // the open menus, the bar's first, with how many items each has
    std::vector<LONG> lit;                       // the lit item of each
    LONG focus = 0;
    std::vector<bool> checked;
    bool enabled = true;
};
std::map<HWND, MenuSeen> g_menus;

PendrallAcc* Acc(AtkObject* o) { return reinterpret_cast<PendrallAcc*>(o); }

std::string Utf8(const std::u16string& s) {
    gchar* u = g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(s.data()), glong(s.size()), nullptr, nullptr, nullptr);
    std::string out = u ? u : "";
    g_free(u);
    return out;
}

// A control's text without its mnemonic marks ("&OK" is "OK", "&&" is "&").
std::u16string WithoutMnemonics(const std::u16string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == u'&' && i + 1 < s.size()) ++i;
        out += s[i];
    }
    return out;
}

// A menu object's key: the bar and a negative code, -1 for the bar itself, then one per button and the path of
// items down from its menu, kMenuLevels deep at most, each below kMenuLevelItems.
constexpr int kMenuLevels = 3, kMenuLevelBits = 9, kMenuLevelItems = (1 << kMenuLevelBits) - 1;
constexpr int kMenuButtonShift = kMenuLevels * kMenuLevelBits;
LONG MenuPathCode(int button, const std::vector<int>& path) {
    LONG value = LONG(button + 1) << kMenuButtonShift;
    for (size_t d = 0; d < path.size() && d < size_t(kMenuLevels); ++d)
        value |= LONG(path[d] + 1) << ((kMenuLevels - 1 - int(d)) * kMenuLevelBits);
    return -(1 + value);
}
LONG MenuCode(int button, int item) { return MenuPathCode(button, item < 0 ? std::vector<int>{} : std::vector<int>{item}); }
int MenuButtonOf(LONG code) { return ((-code - 1) >> kMenuButtonShift) - 1; }
std::vector<int> MenuPathOf(LONG code) {
    std::vector<int> path;
    for (int d = 0; d < kMenuLevels; ++d) {
        const int at = ((-code - 1) >> ((kMenuLevels - 1 - d) * kMenuLevelBits)) & kMenuLevelItems;
        if (at == 0) break;
        path.push_back(at - 1);
    }
    return path;
}
// The item's index in its menu, -1 for a button or the bar.
int MenuItemOf(LONG code) {
    const std::vector<int> path = MenuPathOf(code);
    return path.empty() ? -1 : path.back();
}
// The code of the menu holding an item (its button's, or the item its popup opens from), or one with `child` added.
LONG MenuParentCode(LONG code) {
    std::vector<int> path = MenuPathOf(code);
    if (path.empty()) return MenuCode(-1, -1);
    path.pop_back();
    return MenuPathCode(MenuButtonOf(code), path);
}
LONG MenuChildCode(LONG code, int child) {
    std::vector<int> path = MenuPathOf(code);
    path.push_back(child);
    return MenuPathCode(MenuButtonOf(code), path);
}

bool Live(HWND h) {
    const Window* w = WindowGet(h);
    return w && !w->destroyed && !w->destroying;
}

bool IsShownTopLevel(const Window* w) {
    return w && !w->parent && w->visible && !w->destroying && !w->destroyed && !w->topmost && !w->boundTo;
}

std::vector<HWND> ShownTopLevels() {
    std::vector<HWND> out;
    for (HWND h : WindowZOrder())
        if (IsShownTopLevel(WindowGet(h))) out.push_back(h);
    return out;
}

bool ClassIs(const Window* w, const char16_t* name) {
    if (!w || !w->cls) return false;
    const std::u16string& c = w->cls->name;
    return c.size() == std::char_traits<char16_t>::length(name) &&
           std::equal(c.begin(), c.end(), name, [](char16_t a, char16_t b) { return std::towlower(a) == std::towlower(b); });
}

AtkRole ControlRole(const Window* w) {
    if (ClassIs(w, u"edit")) return ATK_ROLE_ENTRY;
    if (ClassIs(w, u"static")) return ATK_ROLE_LABEL;
    if (ClassIs(w, u"button") || ClassIs(w, u"TTBUTTON")) {
        switch (w->style & BS_TYPEMASK) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case 5:  // three-state
        case 6:
            return ATK_ROLE_CHECK_BOX;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return ATK_ROLE_RADIO_BUTTON;
        case BS_GROUPBOX:
            return ATK_ROLE_PANEL;
        default:
            return ATK_ROLE_PUSH_BUTTON;
        }
    }
    return ATK_ROLE_PANEL;
}

HWND BarOwner(HWND bar) {
    const Window* w = WindowGet(bar);
    return w ? w->boundTo : nullptr;
}

// The bar a top-level window shows, or null.
HWND ShownBarOf(HWND h) {
    HWND bar = MenuBarOf(h);
    const Window* w = WindowGet(bar);
    return w && w->visible && !w->destroying ? bar : nullptr;
}

AtkObject* ObjectFor(HWND h, LONG part);

// A menu bar's object (code -1), a button's or an item's, made on first use.
AtkObject* MenuObjectFor(HWND bar, LONG code) {
    const Key key{bar, code};
    auto it = g_objects.find(key);
    if (it != g_objects.end()) return it->second;
    const std::vector<MenuAccessButton> buttons = MenuBarAccess(bar);
    const int button = MenuButtonOf(code), item = MenuItemOf(code);
    (void)item;
    Kind kind = Kind::MenuBar;
    AtkRole role = ATK_ROLE_MENU_BAR;
    GType type = pendrall_acc_bar_get_type();
    AtkObject* parent = nullptr;
    if (button < 0) {
        parent = Live(BarOwner(bar)) ? ObjectFor(BarOwner(bar), 0) : g_root;
    } else if (item < 0) {
        kind = Kind::MenuButton;
        parent = MenuObjectFor(bar, MenuCode(-1, -1));
        const MenuAccessKind k = size_t(button) < buttons.size() ? buttons[size_t(button)].kind : MenuAccessKind::Push;
        role = k == MenuAccessKind::Menu ? ATK_ROLE_MENU : k == MenuAccessKind::Check ? ATK_ROLE_TOGGLE_BUTTON
                                                                                      : ATK_ROLE_PUSH_BUTTON;
        type = k == MenuAccessKind::Menu ? pendrall_acc_menu_get_type() : pendrall_acc_action_get_type();
    } else {
        kind = Kind::MenuItem;
        parent = MenuObjectFor(bar, MenuParentCode(code));
        const MenuAccessItem* found = nullptr;
        if (size_t(button) < buttons.size()) {
            const std::vector<MenuAccessItem>* items = &buttons[size_t(button)].items;
            for (int at : MenuPathOf(code)) {
                found = size_t(at) < items->size() ? &(*items)[size_t(at)] : nullptr;
                if (!found) break;
                items = &found->items;
            }
        }
        const bool separator = found && found->separator, menu = found && found->popup;
        role = separator ? ATK_ROLE_SEPARATOR : menu ? ATK_ROLE_MENU : ATK_ROLE_MENU_ITEM;
        // Any item may come to open a popup as the program fills its menus, so each can tell its selection.
        type = separator ? pendrall_acc_get_type() : pendrall_acc_menu_get_type();
    }
    AtkObject* o = ATK_OBJECT(g_object_new(type, nullptr));
    Acc(o)->kind = int(kind);
    Acc(o)->window = bar;
    Acc(o)->part = code;
    atk_object_set_parent(o, parent);
    atk_object_set_role(o, role);
    g_objects.emplace(key, o);
    return o;
}

bool IsMenuKind(const PendrallAcc* a) {
    const Kind k = Kind(a->kind);
    return k == Kind::MenuBar || k == Kind::MenuButton || k == Kind::MenuItem;
}

// The button a menu object stands for (null for the bar, or when it is gone), read anew.
// For an item, also whether the menu holding it is open and which of its items is lit.
struct MenuLook {
    std::vector<MenuAccessButton> buttons;
    const MenuAccessButton* button = nullptr;
    const MenuAccessItem* item = nullptr;
    bool shown = false;
    int lit = -1;
};

MenuLook LookAt(const PendrallAcc* a) {
    MenuLook look;
    look.buttons = MenuBarAccess(a->window);
    const int button = MenuButtonOf(a->part);
    if (button >= 0 && size_t(button) < look.buttons.size()) {
        look.button = &look.buttons[size_t(button)];
        const std::vector<MenuAccessItem>* items = &look.button->items;
        look.shown = look.button->open;
        look.lit = look.button->lit;
        const std::vector<int> path = MenuPathOf(a->part);
        for (size_t d = 0; d < path.size(); ++d) {
            if (size_t(path[d]) >= items->size()) {
                look.item = nullptr;
                break;
            }
            look.item = &(*items)[size_t(path[d])];
            if (d + 1 < path.size()) {
                look.shown = look.item->open;
                look.lit = look.item->lit;
                items = &look.item->items;
            }
        }
    }
    return look;
}

bool IsPressable(AtkRole role) {
    return role == ATK_ROLE_PUSH_BUTTON || role == ATK_ROLE_CHECK_BOX || role == ATK_ROLE_RADIO_BUTTON;
}

// The object for a window (part 0) or a part, made on first use.
AtkObject* ObjectFor(HWND h, LONG part) {
    if (part < 0) return MenuObjectFor(h, part);
    const Key key{h, part};
    auto it = g_objects.find(key);
    if (it != g_objects.end()) return it->second;
    const Window* w = WindowGet(h);
    GType type = pendrall_acc_get_type();
    Kind kind = Kind::Part;
    if (part == 0) {
        kind = w && !w->parent ? Kind::Window : Kind::Control;
        if (kind == Kind::Window) type = pendrall_acc_frame_get_type();
        else if (ControlRole(w) == ATK_ROLE_ENTRY && (w->style & ES_NUMBER)) type = pendrall_acc_number_get_type();
        else if (ControlRole(w) == ATK_ROLE_ENTRY) type = pendrall_acc_text_get_type();
        else if (IsPressable(ControlRole(w))) type = pendrall_acc_action_get_type();
    } else {
        type = pendrall_acc_text_get_type();
    }
    AtkObject* o = ATK_OBJECT(g_object_new(type, nullptr));
    Acc(o)->kind = int(kind);
    Acc(o)->window = h;
    Acc(o)->part = part;
    if (kind == Kind::Window) {
        atk_object_set_parent(o, g_root);
        atk_object_set_role(o, w && w->owner ? ATK_ROLE_DIALOG : ATK_ROLE_FRAME);
    } else if (kind == Kind::Control) {
        atk_object_set_parent(o, ObjectFor(w->parent, 0));
        atk_object_set_role(o, ControlRole(w));
    } else {
        atk_object_set_parent(o, ObjectFor(h, 0));
        atk_object_set_role(o, ATK_ROLE_TIMER);
    }
    g_objects.emplace(key, o);
    return o;
}

// What a window's object holds: its shown children in creation (tab) order, then its drawn parts, then the
// menu bar of a top-level window.
struct Children {
    std::vector<HWND> windows;
    std::vector<LONG> parts;
    HWND bar = nullptr;
    size_t size() const { return windows.size() + parts.size() + (bar ? 1 : 0); }
};

Children ChildrenOf(HWND h) {
    Children c;
    const Window* w = WindowGet(h);
    if (!w) return c;
    if (!w->parent) c.bar = ShownBarOf(h);
    for (HWND child : w->children) {
        const Window* cw = WindowGet(child);
        if (cw && cw->visible && !cw->destroyed) c.windows.push_back(child);
    }
    for (const AccessiblePart& p : AccessiblePartsOf(h)) c.parts.push_back(p.id);
    return c;
}

std::u16string PartName(HWND h, LONG part) {
    for (const AccessiblePart& p : AccessiblePartsOf(h))
        if (p.id == part) return p.name;
    return {};
}

// The text an object shows: an entry's contents, a part's name.
std::string TextOf(PendrallAcc* a) {
    if (a->part) return Utf8(PartName(a->window, a->part));
    const Window* w = WindowGet(a->window);
    return w ? Utf8(w->text) : std::string();
}

// An entry's name: the label beside it on its row (the nearest whose middle lies within the entry's height).
std::u16string LabelBeside(const Window* entry) {
    const Window* parent = WindowGet(entry->parent);
    if (!parent) return {};
    const Window* best = nullptr;
    int bestGap = 0;
    for (HWND h : parent->children) {
        const Window* w = WindowGet(h);
        if (!w || !w->visible || !ClassIs(w, u"static") || w->text.empty()) continue;
        const int labelMiddle = (w->rect.top + w->rect.bottom) / 2;
        if (labelMiddle < entry->rect.top || labelMiddle >= entry->rect.bottom) continue;
        const int gap = w->rect.left >= entry->rect.right ? w->rect.left - entry->rect.right
                        : entry->rect.left >= w->rect.right ? entry->rect.left - w->rect.right : 0;
        if (!best || gap < bestGap) best = w, bestGap = gap;
    }
    return best ? WithoutMnemonics(best->text) : std::u16string();
}

std::string NameOf(PendrallAcc* a) {
    if (Kind(a->kind) == Kind::Root) {
        HWND main = WindowMain();
        const Window* w = WindowGet(main);
        return w && !w->text.empty() ? Utf8(w->text) : "Pendrall";
    }
    if (IsMenuKind(a)) {
        const MenuLook look = LookAt(a);
        if (look.item) return Utf8(look.item->name);
        if (look.button && Kind(a->kind) == Kind::MenuButton) return Utf8(look.button->name);
        return {};
    }
    if (a->part) return Utf8(PartName(a->window, a->part));
    const Window* w = WindowGet(a->window);
    if (!w) return {};
    if (ControlRole(w) == ATK_ROLE_ENTRY && Kind(a->kind) == Kind::Control) return Utf8(LabelBeside(w));
    // A tool-tip check box's text is its label, then "~~" and the tip.
    if (ClassIs(w, u"TTBUTTON")) return Utf8(WithoutMnemonics(w->text.substr(0, w->text.find(u"~~"))));
    return Utf8(WithoutMnemonics(w->text));
}

// ---- AtkObject's virtual functions.

const gchar* GetName(AtkObject* o) {
    if (o->name) return o->name;  // set by a caller
    // Held by the object until the next query, as a name set on it would be.
    gchar* name = g_strdup(NameOf(Acc(o)).c_str());
    g_object_set_data_full(G_OBJECT(o), "pendrall-name", name, g_free);
    return name;
}

// A menu's item is a menu of its own while it opens a popup; the program may fill its menus after they are seen.
AtkRole GetRole(AtkObject* o) {
    PendrallAcc* a = Acc(o);
    if (Kind(a->kind) != Kind::MenuItem || o->role == ATK_ROLE_SEPARATOR) return o->role;
    const MenuLook look = LookAt(a);
    if (!look.item) return o->role;
    return look.item->separator ? ATK_ROLE_SEPARATOR : look.item->popup ? ATK_ROLE_MENU : ATK_ROLE_MENU_ITEM;
}

gint GetNChildren(AtkObject* o) {
    PendrallAcc* a = Acc(o);
    if (Kind(a->kind) == Kind::Root) return gint(ShownTopLevels().size());
    if (!Live(a->window)) return 0;
    if (Kind(a->kind) == Kind::MenuBar) return gint(MenuBarAccess(a->window).size());
    if (Kind(a->kind) == Kind::MenuButton) {
        const MenuLook look = LookAt(a);
        return look.button ? gint(look.button->items.size()) : 0;
    }
    if (Kind(a->kind) == Kind::MenuItem) {
        const MenuLook look = LookAt(a);
        return look.item && MenuPathOf(a->part).size() < size_t(kMenuLevels)
                   ? gint(std::min(look.item->items.size(), size_t(kMenuLevelItems - 1)))
                   : 0;
    }
    if (a->part) return 0;
    return gint(ChildrenOf(a->window).size());
}

AtkObject* RefChild(AtkObject* o, gint i) {
    PendrallAcc* a = Acc(o);
    if (i < 0) return nullptr;
    AtkObject* child = nullptr;
    if (Kind(a->kind) == Kind::Root) {
        const std::vector<HWND> shown = ShownTopLevels();
        if (size_t(i) < shown.size()) child = ObjectFor(shown[size_t(i)], 0);
    } else if (IsMenuKind(a)) {
        if (i < GetNChildren(o))
            child = MenuObjectFor(a->window, Kind(a->kind) == Kind::MenuBar ? MenuCode(i, -1) : MenuChildCode(a->part, i));
    } else if (!a->part && Live(a->window)) {
        const Children c = ChildrenOf(a->window);
        if (size_t(i) < c.windows.size()) child = ObjectFor(c.windows[size_t(i)], 0);
        else if (size_t(i) < c.windows.size() + c.parts.size()) child = ObjectFor(a->window, c.parts[size_t(i) - c.windows.size()]);
        else if (size_t(i) < c.size()) child = MenuObjectFor(c.bar, MenuCode(-1, -1));
    }
    return child ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}

gint IndexInParent(AtkObject* o) {
    PendrallAcc* a = Acc(o);
    const Window* w = WindowGet(a->window);
    if (Kind(a->kind) == Kind::Root || !w) return -1;
    if (Kind(a->kind) == Kind::MenuBar) {
        const Children c = ChildrenOf(BarOwner(a->window));
        return c.bar ? gint(c.size() - 1) : -1;
    }
    if (Kind(a->kind) == Kind::MenuButton) return MenuButtonOf(a->part);
    if (Kind(a->kind) == Kind::MenuItem) return MenuItemOf(a->part);
    if (Kind(a->kind) == Kind::Window) {
        const std::vector<HWND> shown = ShownTopLevels();
        auto it = std::find(shown.begin(), shown.end(), a->window);
        return it == shown.end() ? -1 : gint(it - shown.begin());
    }
    const Children c = ChildrenOf(a->part ? a->window : w->parent);
    if (a->part) {
        auto it = std::find(c.parts.begin(), c.parts.end(), a->part);
        return it == c.parts.end() ? -1 : gint(c.windows.size() + size_t(it - c.parts.begin()));
    }
    auto it = std::find(c.windows.begin(), c.windows.end(), a->window);
    return it == c.windows.end() ? -1 : gint(it - c.windows.begin());
}

AtkStateSet* (*g_baseStateSet)(AtkObject*) = nullptr;  // AtkObject's own

void AddStates(AtkStateSet* set, std::initializer_list<AtkStateType> states) {
    for (AtkStateType s : states) atk_state_set_add_state(set, s);
}

// The bar is there and usable as its parent is; a menu is selected and expanded while open; its items show
// while it is open, and the lit one is selected and has the focus.
AtkStateSet* MenuStates(const PendrallAcc* a, AtkStateSet* set) {
    const MenuLook look = LookAt(a);
    const bool usable = WindowEffectivelyEnabled(WindowGet(BarOwner(a->window)));
    const bool focusInMenu = GetFocus() && PopupMenuTarget(GetFocus());
    if (Kind(a->kind) == Kind::MenuBar) {
        AddStates(set, {ATK_STATE_VISIBLE, ATK_STATE_SHOWING});
        if (usable) AddStates(set, {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE});
        return set;
    }
    const MenuAccessButton* b = look.button;
    if (!b) {
        atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
        return set;
    }
    if (Kind(a->kind) == Kind::MenuButton) {
        AddStates(set, {ATK_STATE_VISIBLE, ATK_STATE_SHOWING, ATK_STATE_FOCUSABLE});
        if (b->enabled) AddStates(set, {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE});
        if (b->kind == MenuAccessKind::Menu) {
            AddStates(set, {ATK_STATE_SELECTABLE, ATK_STATE_EXPANDABLE});
            if (b->open) AddStates(set, {ATK_STATE_SELECTED, ATK_STATE_EXPANDED});
            if (b->open && b->lit < 0 && focusInMenu) atk_state_set_add_state(set, ATK_STATE_FOCUSED);
        } else if (b->kind == MenuAccessKind::Check) {
            atk_state_set_add_state(set, ATK_STATE_CHECKABLE);
            if (b->checked) AddStates(set, {ATK_STATE_CHECKED, ATK_STATE_PRESSED});
        }
        return set;
    }
    const MenuAccessItem* item = look.item;
    if (!item) {
        atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
        return set;
    }
    atk_state_set_add_state(set, ATK_STATE_VISIBLE);
    if (look.shown) atk_state_set_add_state(set, ATK_STATE_SHOWING);
    if (item->separator) return set;
    AddStates(set, {ATK_STATE_SELECTABLE, ATK_STATE_FOCUSABLE});
    if (item->enabled && usable) AddStates(set, {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE});
    if (item->checked) AddStates(set, {ATK_STATE_CHECKABLE, ATK_STATE_CHECKED});
    if (item->popup) atk_state_set_add_state(set, ATK_STATE_EXPANDABLE);
    if (item->open) atk_state_set_add_state(set, ATK_STATE_EXPANDED);
    if (look.shown && look.lit == MenuItemOf(a->part)) {
        atk_state_set_add_state(set, ATK_STATE_SELECTED);
        // The focus is on the lit item of the deepest open popup, or on the item its popup opened from.
        if (focusInMenu && (!item->open || item->lit < 0)) atk_state_set_add_state(set, ATK_STATE_FOCUSED);
    }
    return set;
}

AtkStateSet* RefStateSet(AtkObject* o) {
    AtkStateSet* set = g_baseStateSet(o);
    PendrallAcc* a = Acc(o);
    if (Kind(a->kind) == Kind::Root) return set;
    const Window* w = WindowGet(a->window);
    if (!w || w->destroyed) {
        atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
        return set;
    }
    if (IsMenuKind(a)) return MenuStates(a, set);
    if (w->visible) {
        atk_state_set_add_state(set, ATK_STATE_VISIBLE);
        atk_state_set_add_state(set, ATK_STATE_SHOWING);
    }
    if (WindowEffectivelyEnabled(w)) {
        atk_state_set_add_state(set, ATK_STATE_ENABLED);
        atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
    }
    if (a->part) return set;
    const HWND focus = GetFocus();
    if (Kind(a->kind) == Kind::Window) {
        if (a->window == g_active) atk_state_set_add_state(set, ATK_STATE_ACTIVE);
        return set;
    }
    const AtkRole role = ControlRole(w);
    if (role != ATK_ROLE_LABEL && role != ATK_ROLE_PANEL) atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
    if (focus == a->window) atk_state_set_add_state(set, ATK_STATE_FOCUSED);
    if (role == ATK_ROLE_CHECK_BOX || role == ATK_ROLE_RADIO_BUTTON) {
        atk_state_set_add_state(set, ATK_STATE_CHECKABLE);
        if (SendMessageW(a->window, BM_GETCHECK, 0, 0) == BST_CHECKED) atk_state_set_add_state(set, ATK_STATE_CHECKED);
    }
    if (role == ATK_ROLE_ENTRY) {
        atk_state_set_add_state(set, ATK_STATE_SINGLE_LINE);
        if (!(w->style & 0x0800L)) atk_state_set_add_state(set, ATK_STATE_EDITABLE);  // not read-only
    }
    return set;
}

// ---- AtkText, for entries and the parts (whose text is their name).

gchar* GetText(AtkText* t, gint start, gint end) {
    const std::string s = TextOf(Acc(ATK_OBJECT(t)));
    const glong length = g_utf8_strlen(s.c_str(), -1);
    if (end < 0 || end > length) end = gint(length);
    if (start < 0) start = 0;
    if (start > end) start = end;
    return g_utf8_substring(s.c_str(), start, end);
}

gint GetCharacterCount(AtkText* t) { return gint(g_utf8_strlen(TextOf(Acc(ATK_OBJECT(t))).c_str(), -1)); }
gint GetCaretOffset(AtkText*) { return 0; }

// ---- AtkComponent: where an object lies, from the program's screen to the desktop window's pixels.

// The object's rectangle on the program's screen; empty where it shows nowhere (a closed menu's items).
RECT ScreenRectOf(const PendrallAcc* a) {
    const Window* w = WindowGet(a->window);
    if (Kind(a->kind) == Kind::Root || !w) return RECT{};
    if (Kind(a->kind) == Kind::MenuButton || Kind(a->kind) == Kind::MenuItem) {
        const MenuLook look = LookAt(a);
        if (!look.button) return RECT{};
        if (!look.item) return look.button->rect;
        return look.shown ? look.item->rect : RECT{};
    }
    if (a->part > 0) {
        for (const AccessiblePart& p : AccessiblePartsOf(a->window))
            if (p.id == a->part)
                return RECT{p.rect.left + w->client.left, p.rect.top + w->client.top, p.rect.right + w->client.left,
                            p.rect.bottom + w->client.top};
        return RECT{};
    }
    return w->visible ? w->rect : RECT{};
}

void GetExtents(AtkComponent* c, gint* x, gint* y, gint* width, gint* height, AtkCoordType coords) {
    const RECT r = ScreenRectOf(Acc(ATK_OBJECT(c)));
    int left = 0, top = 0, scale = 1;
    SdlScreenPlacement(&left, &top, &scale);
    if (r.right <= r.left || r.bottom <= r.top) {
        *x = *y = *width = *height = 0;
        return;
    }
    int originX = 0, originY = 0;
    // The desktop window's own place: known on X11; a Wayland window is not told where it lies.
    if (coords == ATK_XY_SCREEN && SdlMainWindow()) SDL_GetWindowPosition(SdlMainWindow(), &originX, &originY);
    *x = originX + left + r.left * scale;
    *y = originY + top + r.top * scale;
    *width = (r.right - r.left) * scale;
    *height = (r.bottom - r.top) * scale;
    if (coords == ATK_XY_PARENT) {
        AtkObject* parent = atk_object_get_parent(ATK_OBJECT(c));
        if (parent && ATK_IS_COMPONENT(parent) && Kind(Acc(parent)->kind) != Kind::Root) {
            gint px = 0, py = 0, pw = 0, ph = 0;
            GetExtents(ATK_COMPONENT(parent), &px, &py, &pw, &ph, ATK_XY_WINDOW);
            gint wx = 0, wy = 0;
            GetExtents(c, &wx, &wy, &pw, &ph, ATK_XY_WINDOW);
            *x = wx - px;
            *y = wy - py;
        } else {
            *x = left + r.left * scale;
            *y = top + r.top * scale;
        }
    }
}

AtkLayer GetLayer(AtkComponent* c) {
    const Kind k = Kind(Acc(ATK_OBJECT(c))->kind);
    if (k == Kind::Window) return ATK_LAYER_WINDOW;
    if (k == Kind::MenuItem) return ATK_LAYER_POPUP;
    return ATK_LAYER_WIDGET;
}

// ---- AtkAction: buttons are clicked, menus opened or closed, items chosen; the deed waits for the next wait.

// Whether the object can be pressed now, and what pressing it does.
std::function<void()> PressOf(const PendrallAcc* a) {
    const HWND window = a->window;
    if (Kind(a->kind) == Kind::Control) {
        if (!Live(window) || !WindowEffectivelyEnabled(WindowGet(window)) || !IsWindowVisible(window)) return {};
        return [window] { SendMessageW(window, BM_CLICK, 0, 0); };
    }
    const MenuLook look = LookAt(a);
    if (!look.button) return {};
    const size_t index = look.button->index;
    if (Kind(a->kind) == Kind::MenuButton) {
        if (!look.button->enabled) return {};
        return [window, index] { MenuBarAccessPress(window, index); };
    }
    if (Kind(a->kind) == Kind::MenuItem && look.item && look.item->enabled && look.button->enabled) {
        const std::vector<int> path = MenuPathOf(a->part);
        return [window, index, path] { MenuBarAccessChoose(window, index, path); };
    }
    return {};
}

gint ActionCount(AtkAction*) { return 1; }
const gchar* ActionName(AtkAction*, gint i) { return i == 0 ? "click" : nullptr; }

// A menu item's keys as ATK writes them: its letter, then (unused here) the path, then its shortcut.
const gchar* ActionKeys(AtkAction* action, gint i) {
    if (i != 0) return nullptr;
    PendrallAcc* a = Acc(ATK_OBJECT(action));
    std::string keys;
    if (Kind(a->kind) == Kind::MenuItem) {
        const MenuLook look = LookAt(a);
        if (look.item && (look.item->mnemonic || !look.item->accelerator.empty()))
            keys = Utf8(look.item->mnemonic ? std::u16string(1, look.item->mnemonic) : std::u16string()) + ";;" +
                   Utf8(look.item->accelerator);
    }
    if (keys.empty()) return nullptr;
    gchar* held = g_strdup(keys.c_str());
    g_object_set_data_full(G_OBJECT(action), "pendrall-keys", held, g_free);
    return held;
}

gboolean DoAction(AtkAction* action, gint i) {
    if (i != 0) return FALSE;
    std::function<void()> press = PressOf(Acc(ATK_OBJECT(action)));
    if (!press) return FALSE;
    g_actions.push_back(std::move(press));
    return TRUE;
}

// ---- AtkValue: a number field's number, read from its text and set as its text.

void GetValueAndText(AtkValue* v, gdouble* value, gchar** text) {
    const std::string digits = TextOf(Acc(ATK_OBJECT(v)));
    *value = digits.empty() ? 0.0 : g_ascii_strtod(digits.c_str(), nullptr);
    if (text) *text = nullptr;
}

AtkRange* GetRange(AtkValue*) { return atk_range_new(0.0, G_MAXINT32, nullptr); }

void SetValue(AtkValue* v, gdouble value) {
    const HWND window = Acc(ATK_OBJECT(v))->window;
    if (value < 0 || value > G_MAXINT32 || !Live(window) || !WindowEffectivelyEnabled(WindowGet(window))) return;
    const std::string digits = std::to_string(static_cast<long long>(value));
    g_actions.push_back([window, digits] {
        std::u16string text(digits.begin(), digits.end());
        SetWindowTextW(window, text.c_str());
    });
}

// ---- AtkSelection: the bar's open menu, and an open menu's lit item.

AtkObject* SelectedChild(const PendrallAcc* a) {
    const MenuLook look = LookAt(a);
    for (size_t k = 0; k < look.buttons.size(); ++k) {
        const MenuAccessButton& b = look.buttons[k];
        if (!b.open) continue;
        if (Kind(a->kind) == Kind::MenuBar) return MenuObjectFor(a->window, MenuCode(int(k), -1));
        if (int(k) != MenuButtonOf(a->part)) return nullptr;
        if (Kind(a->kind) == Kind::MenuButton)
            return b.lit >= 0 ? MenuObjectFor(a->window, MenuCode(int(k), b.lit)) : nullptr;
        const MenuLook item = LookAt(a);
        return item.item && item.item->open && item.item->lit >= 0 ? MenuObjectFor(a->window, MenuChildCode(a->part, item.item->lit))
                                                                   : nullptr;
    }
    return nullptr;
}

gint SelectionCount(AtkSelection* s) { return SelectedChild(Acc(ATK_OBJECT(s))) ? 1 : 0; }

AtkObject* RefSelection(AtkSelection* s, gint i) {
    AtkObject* child = i == 0 ? SelectedChild(Acc(ATK_OBJECT(s))) : nullptr;
    return child ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}

gboolean IsChildSelected(AtkSelection* s, gint i) {
    AtkObject* child = SelectedChild(Acc(ATK_OBJECT(s)));
    return child && atk_object_get_index_in_parent(child) == i;
}

// ---- AtkUtil: the root, the toolkit's name, and listeners on the objects' signals.

struct Listener {
    guint signal = 0;
    gulong hook = 0;
};
std::map<guint, Listener> g_listeners;
guint g_nextListener = 1;

AtkObject* GetRoot() { return g_root; }
const gchar* ToolkitName() { return "Pendrall"; }
const gchar* ToolkitVersion() { return "1"; }

// "Gtk:AtkObject:state-change" or "window:activate": a hook on that signal of our object types.
guint AddGlobalListener(GSignalEmissionHook listener, const gchar* event) {
    gchar** parts = g_strsplit(event, ":", 4);
    const guint count = g_strv_length(parts);
    GType type = 0;
    const gchar* signal = nullptr;
    const gchar* detail = nullptr;
    if (count >= 2 && g_strcmp0(parts[0], "window") == 0) {
        type = pendrall_acc_frame_get_type();
        signal = parts[1];
    } else if (count >= 3) {
        type = g_type_from_name(parts[1]);
        signal = parts[2];
        detail = count >= 4 ? parts[3] : nullptr;
    }
    guint id = 0;
    if (type) {
        g_type_class_unref(g_type_class_ref(pendrall_acc_frame_get_type()));
        g_type_class_unref(g_type_class_ref(pendrall_acc_text_get_type()));
        g_type_class_unref(g_type_class_ref(pendrall_acc_action_get_type()));
        g_type_class_unref(g_type_class_ref(pendrall_acc_menu_get_type()));
        g_type_class_unref(g_type_class_ref(pendrall_acc_bar_get_type()));
        g_type_class_unref(g_type_class_ref(pendrall_acc_number_get_type()));
        const guint signalId = g_signal_lookup(signal, type);
        if (signalId) {
            const GQuark quark = detail ? g_quark_from_string(detail) : 0;
            id = g_nextListener++;
            g_listeners[id] = Listener{signalId, g_signal_add_emission_hook(signalId, quark, listener, nullptr, nullptr)};
        }
    }
    g_strfreev(parts);
    return id;
}

void RemoveGlobalListener(guint id) {
    auto it = g_listeners.find(id);
    if (it == g_listeners.end()) return;
    g_signal_remove_emission_hook(it->second.signal, it->second.hook);
    g_listeners.erase(it);
}

void EmitChildrenChanged(AtkObject* parent, const char* what, gint index, AtkObject* child) {
    g_signal_emit_by_name(parent, what, index, child);
}

void TellTextChanged(AtkObject* o, const std::string& before, const std::string& after) {
    if (before == after) return;
    const gint oldLength = gint(g_utf8_strlen(before.c_str(), -1));
    const gint newLength = gint(g_utf8_strlen(after.c_str(), -1));
    if (oldLength) g_signal_emit_by_name(o, "text-remove", 0, oldLength, before.c_str());
    if (newLength) g_signal_emit_by_name(o, "text-insert", 0, newLength, after.c_str());
}

}  // namespace
}  // namespace plat

extern "C" {

static void pendrall_acc_component_iface_init(AtkComponentIface* iface) {
    iface->get_extents = plat::GetExtents;
    iface->get_layer = plat::GetLayer;
}
static void pendrall_acc_init(PendrallAcc*) {}
static void pendrall_acc_class_init(PendrallAccClass* klass) {
    AtkObjectClass* o = ATK_OBJECT_CLASS(klass);
    o->get_name = plat::GetName;
    o->get_n_children = plat::GetNChildren;
    o->get_role = plat::GetRole;
    o->ref_child = plat::RefChild;
    o->get_index_in_parent = plat::IndexInParent;
    plat::g_baseStateSet = ATK_OBJECT_CLASS(g_type_class_peek_parent(klass))->ref_state_set;
    o->ref_state_set = plat::RefStateSet;
}
G_DEFINE_TYPE_WITH_CODE(PendrallAcc, pendrall_acc, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, pendrall_acc_component_iface_init))

static void pendrall_acc_window_iface_init(AtkWindowIface*) {}
typedef PendrallAcc PendrallAccFrame;
typedef PendrallAccClass PendrallAccFrameClass;
static void pendrall_acc_frame_init(PendrallAccFrame*) {}
static void pendrall_acc_frame_class_init(PendrallAccFrameClass*) {}
G_DEFINE_TYPE_WITH_CODE(PendrallAccFrame, pendrall_acc_frame, pendrall_acc_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_WINDOW, pendrall_acc_window_iface_init))

static void pendrall_acc_text_iface_init(AtkTextIface* iface) {
    iface->get_text = plat::GetText;
    iface->get_character_count = plat::GetCharacterCount;
    iface->get_caret_offset = plat::GetCaretOffset;
}
typedef PendrallAcc PendrallAccText;
typedef PendrallAccClass PendrallAccTextClass;
static void pendrall_acc_text_init(PendrallAccText*) {}
static void pendrall_acc_text_class_init(PendrallAccTextClass*) {}
G_DEFINE_TYPE_WITH_CODE(PendrallAccText, pendrall_acc_text, pendrall_acc_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, pendrall_acc_text_iface_init))

static void pendrall_acc_action_iface_init(AtkActionIface* iface) {
    iface->get_n_actions = plat::ActionCount;
    iface->get_name = plat::ActionName;
    iface->get_keybinding = plat::ActionKeys;
    iface->do_action = plat::DoAction;
}
typedef PendrallAcc PendrallAccAction;
typedef PendrallAccClass PendrallAccActionClass;
static void pendrall_acc_action_init(PendrallAccAction*) {}
static void pendrall_acc_action_class_init(PendrallAccActionClass*) {}
G_DEFINE_TYPE_WITH_CODE(PendrallAccAction, pendrall_acc_action, pendrall_acc_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, pendrall_acc_action_iface_init))

static void pendrall_acc_selection_iface_init(AtkSelectionIface* iface) {
    iface->get_selection_count = plat::SelectionCount;
    iface->ref_selection = plat::RefSelection;
    iface->is_child_selected = plat::IsChildSelected;
}
typedef PendrallAcc PendrallAccMenu;
typedef PendrallAccClass PendrallAccMenuClass;
static void pendrall_acc_menu_init(PendrallAccMenu*) {}
static void pendrall_acc_menu_class_init(PendrallAccMenuClass*) {}
G_DEFINE_TYPE_WITH_CODE(PendrallAccMenu, pendrall_acc_menu, pendrall_acc_action_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_SELECTION, pendrall_acc_selection_iface_init))

static void pendrall_acc_value_iface_init(AtkValueIface* iface) {
    iface->get_value_and_text = plat::GetValueAndText;
    iface->get_range = plat::GetRange;
    iface->set_value = plat::SetValue;
}
typedef PendrallAcc PendrallAccNumber;
typedef PendrallAccClass PendrallAccNumberClass;
static void pendrall_acc_number_init(PendrallAccNumber*) {}
static void pendrall_acc_number_class_init(PendrallAccNumberClass*) {}
G_DEFINE_TYPE_WITH_CODE(PendrallAccNumber, pendrall_acc_number, pendrall_acc_text_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_VALUE, pendrall_acc_value_iface_init))

typedef PendrallAcc PendrallAccBar;
typedef PendrallAccClass PendrallAccBarClass;
static void pendrall_acc_bar_init(PendrallAccBar*) {}
static void pendrall_acc_bar_class_init(PendrallAccBarClass*) {}
G_DEFINE_TYPE_WITH_CODE(PendrallAccBar, pendrall_acc_bar, pendrall_acc_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_SELECTION, pendrall_acc_selection_iface_init))

}  // extern "C"

namespace plat {

namespace {

void Tell(AtkObject* o, AtkStateType state, bool on) { atk_object_notify_state_change(o, state, on ? TRUE : FALSE); }

// The open menus of a bar, its lit items, and the object with the focus inside them: the lit item of the
// deepest open popup, or the menu (or item) that popup opened from while none is lit.
void FollowOpen(MenuSeen& m, LONG code, const std::vector<MenuAccessItem>& items, int lit) {
    m.menus.emplace_back(code, items.size());
    m.focus = code;
    if (lit < 0 || size_t(lit) >= items.size()) return;
    const LONG litCode = MenuChildCode(code, lit);
    m.lit.push_back(litCode);
    m.focus = litCode;
    const MenuAccessItem& item = items[size_t(lit)];
    if (item.open && MenuPathOf(litCode).size() < size_t(kMenuLevels)) FollowOpen(m, litCode, item.items, item.lit);
}

bool Holds(const std::vector<LONG>& codes, LONG code) { return std::find(codes.begin(), codes.end(), code) != codes.end(); }
bool HoldsMenu(const std::vector<std::pair<LONG, size_t>>& menus, LONG code) {
    return std::any_of(menus.begin(), menus.end(), [code](const auto& m) { return m.first == code; });
}

// A menu opened, closed, its lit item moved, a check button flipped, the bar usable or held by a dialog: the
// states screen readers follow, with the focus and the selection.
void SyncMenu(HWND top, HWND bar) {
    const std::vector<MenuAccessButton> buttons = MenuBarAccess(bar);
    MenuSeen now;
    now.enabled = WindowEffectivelyEnabled(WindowGet(top));
    for (size_t k = 0; k < buttons.size(); ++k) {
        now.checked.push_back(buttons[k].checked);
        if (buttons[k].open) {
            now.open = int(k);
            FollowOpen(now, MenuCode(int(k), -1), buttons[k].items, buttons[k].lit);
        }
    }
    auto [it, fresh] = g_menus.try_emplace(bar, now);
    if (fresh) {
        // The window's object learns of its new child.
        auto frame = g_objects.find(Key{top, 0});
        if (frame != g_objects.end()) {
            AtkObject* o = MenuObjectFor(bar, MenuCode(-1, -1));
            EmitChildrenChanged(frame->second, "children-changed::add", atk_object_get_index_in_parent(o), o);
        }
        if (now.open < 0) return;
        it->second = MenuSeen{};
        it->second.checked = now.checked;
        it->second.enabled = now.enabled;
    }
    MenuSeen& was = it->second;
    AtkObject* barObject = MenuObjectFor(bar, MenuCode(-1, -1));
    if (was.focus && was.focus != now.focus) Tell(MenuObjectFor(bar, was.focus), ATK_STATE_FOCUSED, false);
    for (LONG code : was.lit)
        if (!Holds(now.lit, code)) Tell(MenuObjectFor(bar, code), ATK_STATE_SELECTED, false);
    // Menus closed, the deepest first; a bar's menu is selected while open, an item by being lit.
    for (auto m = was.menus.rbegin(); m != was.menus.rend(); ++m) {
        if (HoldsMenu(now.menus, m->first)) continue;
        AtkObject* menu = MenuObjectFor(bar, m->first);
        if (MenuItemOf(m->first) < 0) Tell(menu, ATK_STATE_SELECTED, false);
        Tell(menu, ATK_STATE_EXPANDED, false);
        for (size_t i = 0; i < m->second; ++i) Tell(MenuObjectFor(bar, MenuChildCode(m->first, int(i))), ATK_STATE_SHOWING, false);
    }
    for (const auto& m : now.menus) {
        if (HoldsMenu(was.menus, m.first)) continue;
        AtkObject* menu = MenuObjectFor(bar, m.first);
        if (MenuItemOf(m.first) < 0) Tell(menu, ATK_STATE_SELECTED, true);
        Tell(menu, ATK_STATE_EXPANDED, true);
        for (size_t i = 0; i < m.second; ++i) Tell(MenuObjectFor(bar, MenuChildCode(m.first, int(i))), ATK_STATE_SHOWING, true);
    }
    if (was.open != now.open) g_signal_emit_by_name(barObject, "selection-changed");
    for (LONG code : now.lit) {
        if (Holds(was.lit, code)) continue;
        Tell(MenuObjectFor(bar, code), ATK_STATE_SELECTED, true);
        g_signal_emit_by_name(MenuObjectFor(bar, MenuParentCode(code)), "selection-changed");
    }
    if (now.focus && now.focus != was.focus) Tell(MenuObjectFor(bar, now.focus), ATK_STATE_FOCUSED, true);
    for (size_t k = 0; k < now.checked.size() && k < was.checked.size(); ++k)
        if (now.checked[k] != was.checked[k]) {
            AtkObject* o = MenuObjectFor(bar, MenuCode(int(k), -1));
            Tell(o, ATK_STATE_CHECKED, now.checked[k]);
            Tell(o, ATK_STATE_PRESSED, now.checked[k]);
        }
    if (now.enabled != was.enabled) {
        for (AtkStateType state : {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE}) Tell(barObject, state, now.enabled);
    }
    was = now;
}

}  // namespace

bool AtkTreeRunActions() {
    if (g_actions.empty()) return false;
    std::vector<std::function<void()>> actions;
    actions.swap(g_actions);
    for (auto& action : actions) action();
    return true;
}

void AtkTreeInstall() {
    AtkUtilClass* util = ATK_UTIL_CLASS(g_type_class_ref(ATK_TYPE_UTIL));
    util->get_root = GetRoot;
    util->get_toolkit_name = ToolkitName;
    util->get_toolkit_version = ToolkitVersion;
    util->add_global_event_listener = AddGlobalListener;
    util->remove_global_event_listener = RemoveGlobalListener;
    g_root = ATK_OBJECT(g_object_new(pendrall_acc_get_type(), nullptr));
    Acc(g_root)->kind = int(Kind::Root);
    atk_object_set_role(g_root, ATK_ROLE_APPLICATION);
}

void AtkTreeSync() {
    // Objects of windows that are gone: defunct, and let go.
    for (auto it = g_objects.begin(); it != g_objects.end();) {
        if (Live(it->first.first)) {
            ++it;
            continue;
        }
        if (it->first.first == g_focus) g_focus = nullptr;
        atk_object_notify_state_change(it->second, ATK_STATE_DEFUNCT, TRUE);
        g_texts.erase(it->first);
        g_object_unref(it->second);
        it = g_objects.erase(it);
    }
    // The root's children: windows shown and hidden.
    const std::vector<HWND> shown = ShownTopLevels();
    for (HWND h : g_shown)
        if (std::find(shown.begin(), shown.end(), h) == shown.end()) {
            auto it = g_objects.find(Key{h, 0});
            if (it != g_objects.end()) EmitChildrenChanged(g_root, "children-changed::remove", -1, it->second);
        }
    for (size_t i = 0; i < shown.size(); ++i)
        if (std::find(g_shown.begin(), g_shown.end(), shown[i]) == g_shown.end()) {
            AtkObject* o = ObjectFor(shown[i], 0);
            EmitChildrenChanged(g_root, "children-changed::add", gint(i), o);
            g_signal_emit_by_name(o, "create");
        }
    g_shown = shown;
    // The focus and the active window.
    const HWND focus = GetFocus();
    const Window* fw = WindowGet(focus);
    // An open menu keeps the window it belongs to active.
    const Window* menuOwner = WindowGet(PopupMenuTarget(focus));
    const Window* top = menuOwner ? WindowTopLevel(const_cast<Window*>(menuOwner))
                        : fw      ? WindowTopLevel(const_cast<Window*>(fw)) : nullptr;
    const HWND active = top && IsShownTopLevel(top) ? top->handle : nullptr;
    if (active != g_active) {
        const HWND before = g_active;
        g_active = active;
        if (before && Live(before)) {
            AtkObject* o = ObjectFor(before, 0);
            atk_object_notify_state_change(o, ATK_STATE_ACTIVE, FALSE);
            g_signal_emit_by_name(o, "deactivate");
        }
        if (active) {
            AtkObject* o = ObjectFor(active, 0);
            atk_object_notify_state_change(o, ATK_STATE_ACTIVE, TRUE);
            g_signal_emit_by_name(o, "activate");
        }
    }
    if (focus != g_focus) {
        const HWND before = g_focus;
        g_focus = focus;
        if (before && Live(before) && WindowGet(before)->parent)
            atk_object_notify_state_change(ObjectFor(before, 0), ATK_STATE_FOCUSED, FALSE);
        if (fw && fw->parent) atk_object_notify_state_change(ObjectFor(focus, 0), ATK_STATE_FOCUSED, TRUE);
    }
    // The menu bars: gone ones forgotten, the shown ones' menus followed.
    for (auto it = g_menus.begin(); it != g_menus.end();) it = Live(it->first) ? std::next(it) : g_menus.erase(it);
    for (HWND h : shown)
        if (HWND bar = ShownBarOf(h)) SyncMenu(h, bar);
    // Entries' texts (typed, or set by the dialog).
    for (auto& [key, o] : g_objects) {
        if (key.second || Acc(o)->kind != int(Kind::Control) || atk_object_get_role(o) != ATK_ROLE_ENTRY) continue;
        const std::string now = TextOf(Acc(o));
        auto [it, fresh] = g_texts.emplace(key, now);
        if (!fresh && it->second != now) {
            TellTextChanged(o, it->second, now);
            it->second = now;
        }
    }
}

void AtkTreeNameChanged(HWND window, LONG child) {
    auto it = g_objects.find(Key{window, child});
    if (it == g_objects.end()) {
        if (child == 0 || !Live(window)) return;
        // A part seen for the first time: its window's object learns of a new child.
        auto parent = g_objects.find(Key{window, 0});
        AtkObject* o = ObjectFor(window, child);
        if (parent != g_objects.end())
            EmitChildrenChanged(parent->second, "children-changed::add", atk_object_get_index_in_parent(o), o);
        g_texts[Key{window, child}] = TextOf(Acc(o));
        return;
    }
    AtkObject* o = it->second;
    g_object_notify(G_OBJECT(o), "accessible-name");
    if (child) {
        const std::string now = TextOf(Acc(o));
        TellTextChanged(o, g_texts[Key{window, child}], now);
        g_texts[Key{window, child}] = now;
    }
}

}  // namespace plat
