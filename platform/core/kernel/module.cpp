// SPDX-License-Identifier: MIT
// Modules: the program's own compiled resources, and resource bytes given by tests, behind HINSTANCE
// handles; FindResourceW and friends over them.
#include "kernel/module.h"

#include "kernel/handle_table.h"
#include "kernel/language.h"
#include "formats/res_format.h"

#include <win/kernel.h>
#include <win/resource.h>

#include <functional>
#include <memory>
#include <mutex>

// The compiled resources linked into the program (resources/embed.S).
extern "C" const unsigned char pendrall_res_data[];
// The array above is declared without a bound, so its length in bytes has to come from this
// symbol.
extern "C" const unsigned int pendrall_res_size;

namespace plat {

namespace {

// The address of an element of `file.entries` serves as its HRSRC, so the entries must not be
// added to, moved or removed once the module is in the table.
struct Module {
    res::ResFile file;
};

// Modules live until the process ends: handles to them, and pointers into their entries, stay valid.
struct Modules {
    // Guards `table` and `main` only. Entries are read without it, which holds as long as nothing
    // changes a module after AddModule has inserted it.
    std::mutex lock;
    HandleTable<Module> table{0x6D400000};
    HINSTANCE main = nullptr;
};

// Built at the first call, so it is ready even for a caller that runs during static
// initialization.
Modules& AllModules() {
    static Modules modules;
    return modules;
}

// Parses before taking the lock, which is then held only for the insertion.
HINSTANCE AddModule(std::span<const uint8_t> bytes) {
    auto module = std::make_unique<Module>();
    module->file = res::ParseRes(bytes);
    Modules& all = AllModules();
    std::lock_guard guard(all.lock);
    return reinterpret_cast<HINSTANCE>(all.table.insert(std::move(module)));
}

// A null module means the program's own, as on the platform.
Module* GetModule(HINSTANCE handle) {
    // Must come before the guard below: ModuleMain takes the same lock, and a std::mutex locked
    // twice by one thread would deadlock.
    if (!handle) handle = ModuleMain();
    Modules& all = AllModules();
    std::lock_guard guard(all.lock);
    return all.table.get(reinterpret_cast<uintptr_t>(handle));
}

// The entry of that type and name whose language serves `language` best (LanguageRank), else its first entry; sets the last error when there is none.
const res::ResEntry* FindEntry(HINSTANCE handle, LPCWSTR type, LPCWSTR name, WORD language = 0) {
    Module* module = GetModule(handle);
    if (!module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!type || !name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool typeSeen = false;
    const res::ResEntry* first = nullptr;
    const res::ResEntry* best = nullptr;
    // Starting at kNoRank with a strict comparison keeps unrelated languages out of `best` and
    // lets the earlier of two equal entries win. With 0x0407 wanted, entries 0x040C, 0x0409 and
    // 0x0007 rank 6, 3 and 1, so the third is taken.
    int bestRank = kNoRank;
    // Resolved once here; LanguageRank given 0 would read the locale variables again for each
    // entry.
    if (language == 0) language = UserLanguage();
    for (const res::ResEntry& entry : module->file.entries) {
        if (!res::IdMatches(entry.type, type)) continue;
        typeSeen = true;
        if (!res::IdMatches(entry.name, name)) continue;
        if (!first) first = &entry;
        int rank = LanguageRank(entry.language, language);
        if (rank < bestRank) {
            best = &entry;
            bestRank = rank;
        }
    }
    if (best) return best;
    if (first) return first;
    // A type that was met under other names only is reported differently from a type the module
    // lacks altogether.
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

// The entry behind an HRSRC, which must be one of `handle`'s own.
const res::ResEntry* EntryOf(HINSTANCE handle, HRSRC resource) {
    Module* module = GetModule(handle);
    if (!module || !resource) return nullptr;
    for (const res::ResEntry& entry : module->file.entries) {
        // Compares addresses and never reads through `resource`, so a stale or foreign handle is
        // refused without being dereferenced.
        if (reinterpret_cast<HRSRC>(const_cast<res::ResEntry*>(&entry)) == resource) return &entry;
    }
    return nullptr;
}

}  // namespace

HINSTANCE ModuleMain() {
    Modules& all = AllModules();
    {
        std::lock_guard guard(all.lock);
        if (all.main) return all.main;
    }
    // Made with the lock released, because AddModule takes it. Two threads may both get here; the
    // second check below makes them return the same handle.
    HINSTANCE made = AddModule(std::span<const uint8_t>(pendrall_res_data, pendrall_res_size));
    std::lock_guard guard(all.lock);
    if (!all.main) all.main = made;
    return all.main;
}

HINSTANCE ModuleFromBytes(std::span<const uint8_t> res) { return AddModule(res); }

std::span<const uint8_t> ModuleFind(HINSTANCE module, LPCWSTR type, LPCWSTR name, WORD language) {
    const res::ResEntry* entry = FindEntry(module, type, name, language);
    return entry ? entry->data : std::span<const uint8_t>{};
}

// Makes one pass over the entries per rank, 0 to 5, keeping file order within a rank. Languages of
// kNoRank are not visited, unlike in FindEntry, which falls back to the first entry. No lock is
// held during `visit`, so it may call back into this module code.
bool ModuleVisitByLanguage(HINSTANCE handle, LPCWSTR type, LPCWSTR name,
                           const std::function<bool(std::span<const uint8_t>)>& visit) {
    Module* module = GetModule(handle);
    if (!module || !type || !name) return false;
    WORD language = UserLanguage();
    for (int rank = 0; rank < kNoRank; ++rank)
        for (const res::ResEntry& entry : module->file.entries)
            if (LanguageRank(entry.language, language) == rank && res::IdMatches(entry.type, type) &&
                res::IdMatches(entry.name, name) && visit(entry.data))
                return true;
    return false;
}

std::vector<ModuleEntry> ModuleEntries(HINSTANCE handle, LPCWSTR type) {
    std::vector<ModuleEntry> found;
    Module* module = GetModule(handle);
    if (!module || !type) return found;
    for (const res::ResEntry& entry : module->file.entries)
        if (res::IdMatches(entry.type, type))
            found.push_back({entry.name.isOrdinal ? entry.name.ordinal : uint16_t(0), entry.language, entry.data});
    return found;
}

// The range is half open: an address 40 bytes into a 100-byte resource gives the last 60 bytes,
// and the address just past its end does not belong to it. The comparison is done on integers
// because ordering pointers into unrelated arrays is unspecified.
std::span<const uint8_t> ModuleResourceTail(HINSTANCE module, const void* address) {
    Module* m = GetModule(module);
    if (!m || !address) return {};
    auto at = reinterpret_cast<uintptr_t>(address);
    for (const res::ResEntry& entry : m->file.entries) {
        auto begin = reinterpret_cast<uintptr_t>(entry.data.data());
        if (at >= begin && at < begin + entry.data.size()) return entry.data.subspan(at - begin);
    }
    return {};
}

std::optional<ModuleName> ModuleFirstName(HINSTANCE handle, LPCWSTR type) {
    Module* module = GetModule(handle);
    if (!module || !type) return std::nullopt;
    for (const res::ResEntry& entry : module->file.entries)
        if (res::IdMatches(entry.type, type))
            return entry.name.isOrdinal ? ModuleName{entry.name.ordinal, {}} : ModuleName{0, entry.name.name};
    return std::nullopt;
}

// Null is refused here, although the lookups take it for the program's own module.
bool ModuleValid(HINSTANCE module) {
    if (!module) return false;
    Modules& all = AllModules();
    std::lock_guard guard(all.lock);
    return all.table.get(reinterpret_cast<uintptr_t>(module)) != nullptr;
}

}  // namespace plat

HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
    // The two functions take name and type in opposite order, so they are swapped here; language 0
    // asks for the user's.
    return FindResourceExW(module, type, name, 0);
}

HRSRC WINAPI FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) {
    const plat::res::ResEntry* entry = plat::FindEntry(module, type, name, language);
    // The handle is the entry's own address, which EntryOf later looks for in the same module.
    return entry ? reinterpret_cast<HRSRC>(const_cast<plat::res::ResEntry*>(entry)) : nullptr;
}

LANGID WINAPI GetUserDefaultUILanguage(void) { return plat::UserLanguage(); }
LANGID WINAPI GetUserDefaultLangID(void) { return plat::UserLanguage(); }

// The data's address: resources are read-only and stay where they are, so no separate lock is needed.
HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource) {
    const plat::res::ResEntry* entry = plat::EntryOf(module, resource);
    if (!entry) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    // The const is cast away only to fit HGLOBAL; callers must not write through the pointer.
    return const_cast<uint8_t*>(entry->data.data());
}

// LoadResource already gave the address, so it passes through unchanged, null included.
LPVOID WINAPI LockResource(HGLOBAL data) { return data; }

// An empty resource also gives 0, but without setting the last error.
DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource) {
    const plat::res::ResEntry* entry = plat::EntryOf(module, resource);
    if (!entry) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return 0;
    }
    return DWORD(entry->data.size());
}
