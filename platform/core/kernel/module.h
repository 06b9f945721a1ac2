// SPDX-License-Identifier: MIT
// Modules: compiled resource data (.res) behind an HINSTANCE.
#pragma once

#include <win/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace plat {

// The module of the program itself, built from the resources linked into the executable.
HINSTANCE ModuleMain();
// A module over other resource bytes (tests). The bytes must outlive the module.
HINSTANCE ModuleFromBytes(std::span<const uint8_t> res);
// The data of a resource, or an empty span when the module has no such resource or the data is malformed.
// `type` and `name` are integer resources or strings (compared case-insensitively, as the platform does).
// `language` 0 takes the user's language, then its neutral sublanguage, then English, then the first entry.
std::span<const uint8_t> ModuleFind(HINSTANCE module, LPCWSTR type, LPCWSTR name, WORD language = 0);
// Hands the data of each language's copy of a resource to `visit`, best language for the user first, until
// `visit` returns true; true when one did.
bool ModuleVisitByLanguage(HINSTANCE module, LPCWSTR type, LPCWSTR name,
                           const std::function<bool(std::span<const uint8_t>)>& visit);
// Every resource of `type` in file order, each language's apart: its ordinal name (0 for a text), language and data.
struct ModuleEntry {
    uint16_t ordinal;
    WORD language;
    std::span<const uint8_t> data;
};
std::vector<ModuleEntry> ModuleEntries(HINSTANCE module, LPCWSTR type);
// True when `module` is a module handle.
bool ModuleValid(HINSTANCE module);
// The name of the first resource of `type` in `module`, in file order: an ordinal (text empty) or a text
// (ordinal 0). Nullopt when the module has none.
struct ModuleName {
    uint16_t ordinal = 0;
    std::u16string text;
};
std::optional<ModuleName> ModuleFirstName(HINSTANCE module, LPCWSTR type);
// The bytes from `address` to the end of the resource of `module` that holds it (a template handed over by
// address, as LoadResource gave it); empty when no resource of the module holds it.
std::span<const uint8_t> ModuleResourceTail(HINSTANCE module, const void* address);

}  // namespace plat
