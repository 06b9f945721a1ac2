// SPDX-License-Identifier: MIT
// LoadStringW: strings live in blocks of 16 (block id = id / 16 + 1), each a length and its characters.
#include "kernel/module.h"
#include "formats/res_format.h"

#include <win/kernel.h>
#include <win/resource.h>

#include <cstring>

int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size) {
    if (!buffer || size < 0 || id > 0xFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // String by string, not block by block: a string a language's block leaves empty (one added in English
    // and not yet translated) comes from the next language of the order.
    LPCWSTR blockName = MAKEINTRESOURCEW(id / 16 + 1);
    std::optional<std::span<const uint8_t>> chars;
    plat::ModuleVisitByLanguage(instance, RT_STRING, blockName, [&](std::span<const uint8_t> block) {
        chars = plat::res::StringInBlock(block, id % 16);
        return chars && !chars->empty();
    });
    if (!chars || chars->empty()) {
        std::span<const uint8_t> block = plat::ModuleFind(instance, RT_STRING, blockName);
        chars = block.empty() ? std::nullopt : plat::res::StringInBlock(block, id % 16);
    }
    size_t length = chars ? chars->size() / 2 : 0;
    if (length == 0) {
        // An empty string and a missing one look the same to the caller, as on the platform.
        if (size > 0) buffer[0] = 0;
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    if (size == 0) {
        // The platform hands out a read-only pointer to the stored characters, which are not
        // zero-terminated. Resource data is 4-byte aligned unless a test gave odd bytes.
        if (reinterpret_cast<uintptr_t>(chars->data()) % alignof(WCHAR) != 0) return 0;
        LPCWSTR stored = reinterpret_cast<LPCWSTR>(chars->data());
        std::memcpy(buffer, &stored, sizeof stored);
        return int(length);
    }
    size_t copied = length < size_t(size - 1) ? length : size_t(size - 1);
    for (size_t i = 0; i < copied; ++i) buffer[i] = WCHAR((*chars)[2 * i] | ((*chars)[2 * i + 1] << 8));
    buffer[copied] = 0;
    return int(copied);
}
