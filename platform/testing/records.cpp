// SPDX-License-Identifier: MIT
// Test hooks: what the platform was asked to draw, play and delete, kept in fixed rings so that recording never
// allocates; and the live object counts. The observers are installed when this file is linked.
#include <win/testing.h>

#include "gdi/dc.h"
#include "gdi/gdi_object.h"
#include "gdi/text.h"
#include "sound/sound.h"

#include <algorithm>
#include <array>

namespace {

// A ring of the latest `N` entries.
template <typename T, size_t N>
struct Ring {
    std::array<T, N> slots{};
    // `next` is the slot the next Add writes; `size` grows to N and stays there, after which each
    // Add overwrites the oldest entry.
    size_t next = 0, size = 0;
    T& Add() {
        // The slot still holds whatever an earlier entry left in it, so the caller must set each
        // field that is read back later.
        T& slot = slots[next];
        next = (next + 1) % N;
        size = std::min(size + 1, N);
        return slot;
    }
    template <typename F>
    void ForEach(F f) const {
        // The oldest entry: with N = 128, three entries give (3 + 128 - 3) % 128 = 0, and a full
        // ring with next = 5 gives 5. Since size never exceeds N, the difference can't go below
        // zero.
        size_t first = (next + N - size) % N;
        for (size_t k = 0; k < size; ++k) f(slots[(first + k) % N]);
    }
    // Only the indices go back to zero; the slots keep their old contents, out of ForEach's reach.
    void Clear() { next = size = 0; }
};

constexpr size_t kTextChars = 128;  // longer texts are recorded cut short
struct TextSlot {
    HWND window;
    std::array<char16_t, kTextChars> text;
    size_t length;
    int count;
    RECT rect;
    int x, y;
    COLORREF textColor, bkColor;
    int bkMode;
    UINT flags;
    bool viaDrawText;
};
Ring<TextSlot, 128> g_texts;

void OnText(const plat::Dc& d, const char16_t* text, size_t length, int count, const RECT& rect, int x, int y,
            UINT flags, bool viaDrawText) {
    TextSlot& s = g_texts.Add();
    s.window = d.window;
    // `length` is what was stored, at most 128 characters, while `count` below stays as the caller
    // passed it.
    s.length = std::min(length, kTextChars);
    std::copy(text, text + s.length, s.text.begin());
    s.count = count;
    s.rect = rect;
    s.x = x;
    s.y = y;
    s.textColor = d.textColor;
    s.bkColor = d.bkColor;
    s.bkMode = d.bkMode;
    s.flags = flags;
    s.viaDrawText = viaDrawText;
}

constexpr size_t kSoundNameMax = 260;
struct SoundSlot {
    std::array<char16_t, kSoundNameMax> name;
    size_t length;
    bool resource;
    DWORD flags;
    BOOL result;
};
Ring<SoundSlot, 64> g_sounds;

void OnSound(const char16_t* sound, uint32_t flags, int result) {
    SoundSlot& e = g_sounds.Add();
    // Zeroed before the early return, so that a null sound reads back as an empty name and not as
    // the slot's former one.
    e.length = 0;
    e.resource = sound && (flags & plat::kSoundResourceBit);
    e.flags = flags;
    e.result = result;
    if (!sound) return;
    if (IS_INTRESOURCE(sound)) {
        // An integer resource, written "#id" as the platform's resource names spell it.
        char digits[8];
        // An integer resource is below 65536, so five digits at most go into the buffer. They come
        // out lowest first: 123 is stored as 3, 2, 1 and copied backwards to give #123.
        int n = 0;
        for (unsigned id = unsigned(reinterpret_cast<UINT_PTR>(sound)); n == 0 || id; id /= 10)
            digits[n++] = char('0' + id % 10);
        e.name[e.length++] = u'#';
        while (n) e.name[e.length++] = char16_t(digits[--n]);
        return;
    }
    // The name is cut at 260 characters and gets no terminator; readers must go by `length`.
    while (sound[e.length] && e.length < kSoundNameMax) {
        e.name[e.length] = sound[e.length];
        ++e.length;
    }
}

Ring<HGDIOBJ, 256> g_deleted;

// Keeps the handle's value only, for comparing; the object behind it is not held alive.
void OnDeleted(HGDIOBJ object) { g_deleted.Add() = object; }

// The initialiser runs the lambda for its side effects; the rings are defined above it in the same
// file, so they are ready before an observer can be called.
const bool g_installed = [] {
    plat::TextSetObserver(OnText);
    plat::SoundSetObserver(OnSound);
    plat::GdiSetDeleteObserver(OnDeleted);
    return true;
}();

}  // namespace

namespace platform_test {

// Copies the entries out, so the result stays valid when later drawing overwrites the ring or it
// is cleared.
std::vector<DrawnText> TextRecord() {
    std::vector<DrawnText> out;
    g_texts.ForEach([&](const TextSlot& s) {
        out.push_back(DrawnText{s.window, std::u16string(s.text.data(), s.length), s.count, s.rect, s.x, s.y,
                                s.textColor, s.bkColor, s.bkMode, s.flags, s.viaDrawText});
    });
    return out;
}

void ClearTextRecord() { g_texts.Clear(); }

std::vector<PlayedSound> SoundRecord() {
    std::vector<PlayedSound> out;
    g_sounds.ForEach([&](const SoundSlot& e) {
        out.push_back(PlayedSound{std::u16string(e.name.data(), e.length), e.resource, e.flags, e.result});
    });
    return out;
}

void ClearSoundRecord() { g_sounds.Clear(); }

int LiveGdiObjects() { return plat::GdiLiveCount(); }
int LiveDcs() { return plat::DcLiveCount(); }

std::vector<HGDIOBJ> DeletedObjects() {
    std::vector<HGDIOBJ> out;
    g_deleted.ForEach([&](HGDIOBJ o) { out.push_back(o); });
    return out;
}

void ClearDeletedObjects() { g_deleted.Clear(); }

}  // namespace platform_test
