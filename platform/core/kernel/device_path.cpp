// SPDX-License-Identifier: MIT
// The handheld's file system has one root and no drive letters; here it lives below the device folder.
#include "kernel/device_path.h"

#include "formats/regedit.h"
#include "kernel/host.h"
#include "kernel/utf.h"

#include <cstdlib>

namespace plat {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

}  // namespace

std::string DeviceFolder() {
    std::string data = HostDataHome();
    return data.empty() ? std::string() : data + "/pendrall/device";
}

bool SplitDevicePath(std::u16string_view path, std::vector<std::string>* components) {
    components->clear();
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of(u"\\/", start);
        if (end == std::u16string_view::npos) end = path.size();
        std::u16string_view part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == u".") continue;
        if (part == u"..") return false;
        std::string utf8;
        if (!Utf16ToUtf8(part, utf8)) return false;
        components->push_back(std::move(utf8));
    }
    return true;
}

bool DevicePathToHost(std::string_view folder, std::u16string_view path, std::string* host) {
    std::vector<std::string> components;
    if (folder.empty() || !SplitDevicePath(path, &components) || components.empty()) return false;
    std::string out(folder);
    for (const std::string& c : components) out += '/' + c;
    *host = std::move(out);
    return true;
}

bool SameDevicePath(std::u16string_view a, std::u16string_view b) {
    std::vector<std::string> x, y;
    if (!SplitDevicePath(a, &x) || !SplitDevicePath(b, &y) || x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i) {
        if (x[i].size() != y[i].size()) return false;
        for (size_t j = 0; j < x[i].size(); ++j)
            if (Lower(x[i][j]) != Lower(y[i][j])) return false;
    }
    return true;
}

}  // namespace plat
