// SPDX-License-Identifier: MIT
// Builds compiled resource (.res) bytes in memory, for tests that need a module with chosen resources.
#pragma once

#include <win/platform.h>

#include "kernel/module.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace test_support {

// A .res file (the 32-byte empty entry first, then each entry's header and data, DWORD-aligned).
class ResBuilder {
public:
    ResBuilder() { Entry(Id(0), Id(0), {}); }

    struct ResName {
        bool ordinal;
        WORD number;
        std::u16string text;
    };
    static ResName Id(WORD number) { return ResName{true, number, {}}; }
    static ResName Name(const char16_t* text) { return ResName{false, 0, text}; }

    void Entry(const ResName& type, const ResName& name, std::span<const uint8_t> data) {
        std::vector<uint8_t> header;
        PutDword(header, DWORD(data.size()));
        PutDword(header, 0);  // header size, filled in below
        PutName(header, type);
        PutName(header, name);
        while (header.size() % 4) header.push_back(0);
        PutDword(header, 0);                 // data version
        PutWord(header, 0x1030);             // memory flags
        PutWord(header, 0x0409);             // language
        PutDword(header, 0);                 // version
        PutDword(header, 0);                 // characteristics
        DWORD headerSize = DWORD(header.size());
        std::memcpy(header.data() + 4, &headerSize, 4);
        bytes_.insert(bytes_.end(), header.begin(), header.end());
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        while (bytes_.size() % 4) bytes_.push_back(0);
    }

    // Copies a resource of the program's own.
    void Copy(const ResName& type, const ResName& name) {
        LPCWSTR t = type.ordinal ? MAKEINTRESOURCEW(type.number) : type.text.c_str();
        LPCWSTR n = name.ordinal ? MAKEINTRESOURCEW(name.number) : name.text.c_str();
        Entry(type, name, plat::ModuleFind(plat::ModuleMain(), t, n));
    }

    const std::vector<uint8_t>& bytes() const { return bytes_; }

    static void PutWord(std::vector<uint8_t>& out, WORD w) {
        out.push_back(uint8_t(w));
        out.push_back(uint8_t(w >> 8));
    }
    static void PutDword(std::vector<uint8_t>& out, DWORD d) {
        PutWord(out, WORD(d));
        PutWord(out, WORD(d >> 16));
    }

private:
    static void PutName(std::vector<uint8_t>& out, const ResName& name) {
        if (name.ordinal) {
            PutWord(out, 0xFFFF);
            PutWord(out, name.number);
            return;
        }
        for (char16_t ch : name.text) PutWord(out, ch);
        PutWord(out, 0);
    }
    std::vector<uint8_t> bytes_;
};

}  // namespace test_support
