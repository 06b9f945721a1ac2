// SPDX-License-Identifier: MIT
// The ATK objects: the application (the root AtkUtil hands the bridge), its shown top-level windows (frame or
// dialog), their controls by class and style, and the parts a window draws itself (the halves). Objects are
// made on first use and kept per window and part; what they say is read from the live windows at each query,
// and the changes screen readers follow (windows shown and gone, focus, texts) are found after each round of
// messages and announced.
#include "a11y/atk_presenter.h"

#include <atk/atk.h>

#include "user/accessible_parts.h"
#include "user/window.h"

#include <win/accessibility.h>
#include <win/user.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace plat {
namespace {

enum class Kind { Root, Window, Control, Part };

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
    if (ClassIs(w, u"TTBUTTON")) return ATK_ROLE_PUSH_BUTTON;
    if (ClassIs(w, u"button")) {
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

// The object for a window (part 0) or a part, made on first use.
AtkObject* ObjectFor(HWND h, LONG part) {
    const Key key{h, part};
    auto it = g_objects.find(key);
    if (it != g_objects.end()) return it->second;
    const Window* w = WindowGet(h);
    GType type = pendrall_acc_get_type();
    Kind kind = Kind::Part;
    if (part == 0) {
        kind = w && !w->parent ? Kind::Window : Kind::Control;
        if (kind == Kind::Window) type = pendrall_acc_frame_get_type();
        else if (ControlRole(w) == ATK_ROLE_ENTRY) type = pendrall_acc_text_get_type();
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

// What a window's object holds: its shown children in creation (tab) order, then its drawn parts.
struct Children {
    std::vector<HWND> windows;
    std::vector<LONG> parts;
    size_t size() const { return windows.size() + parts.size(); }
};

Children ChildrenOf(HWND h) {
    Children c;
    const Window* w = WindowGet(h);
    if (!w) return c;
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
    if (a->part) return Utf8(PartName(a->window, a->part));
    const Window* w = WindowGet(a->window);
    if (!w) return {};
    if (ControlRole(w) == ATK_ROLE_ENTRY && Kind(a->kind) == Kind::Control) return Utf8(LabelBeside(w));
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

gint GetNChildren(AtkObject* o) {
    PendrallAcc* a = Acc(o);
    if (Kind(a->kind) == Kind::Root) return gint(ShownTopLevels().size());
    if (a->part || !Live(a->window)) return 0;
    return gint(ChildrenOf(a->window).size());
}

AtkObject* RefChild(AtkObject* o, gint i) {
    PendrallAcc* a = Acc(o);
    if (i < 0) return nullptr;
    AtkObject* child = nullptr;
    if (Kind(a->kind) == Kind::Root) {
        const std::vector<HWND> shown = ShownTopLevels();
        if (size_t(i) < shown.size()) child = ObjectFor(shown[size_t(i)], 0);
    } else if (!a->part && Live(a->window)) {
        const Children c = ChildrenOf(a->window);
        if (size_t(i) < c.windows.size()) child = ObjectFor(c.windows[size_t(i)], 0);
        else if (size_t(i) < c.size()) child = ObjectFor(a->window, c.parts[size_t(i) - c.windows.size()]);
    }
    return child ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}

gint IndexInParent(AtkObject* o) {
    PendrallAcc* a = Acc(o);
    const Window* w = WindowGet(a->window);
    if (Kind(a->kind) == Kind::Root || !w) return -1;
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

AtkStateSet* RefStateSet(AtkObject* o) {
    AtkStateSet* set = g_baseStateSet(o);
    PendrallAcc* a = Acc(o);
    if (Kind(a->kind) == Kind::Root) return set;
    const Window* w = WindowGet(a->window);
    if (!w || w->destroyed) {
        atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
        return set;
    }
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

static void pendrall_acc_init(PendrallAcc*) {}
static void pendrall_acc_class_init(PendrallAccClass* klass) {
    AtkObjectClass* o = ATK_OBJECT_CLASS(klass);
    o->get_name = plat::GetName;
    o->get_n_children = plat::GetNChildren;
    o->ref_child = plat::RefChild;
    o->get_index_in_parent = plat::IndexInParent;
    plat::g_baseStateSet = ATK_OBJECT_CLASS(g_type_class_peek_parent(klass))->ref_state_set;
    o->ref_state_set = plat::RefStateSet;
}
G_DEFINE_TYPE(PendrallAcc, pendrall_acc, ATK_TYPE_OBJECT)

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

}  // extern "C"

namespace plat {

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
    const Window* top = fw ? WindowTopLevel(const_cast<Window*>(fw)) : nullptr;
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
