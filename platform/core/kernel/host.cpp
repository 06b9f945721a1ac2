// SPDX-License-Identifier: MIT
// The host's folders and the program's environment, through the backend's host table.
#include "kernel/host.h"

#include "backend.h"
#include "formats/utf.h"

#include <win/kernel.h>

#include <cstdio>
#include <mutex>
#include <set>
#include <string_view>

namespace plat {

namespace {

// Turns what the active backend's host table reports into folder paths, range-checked numbers and
// a trace switch. Variable is the single way to the environment, and no value is kept here, so
// each call asks the backend again. The config, data and state folders fall back to a path below
// HostHomeFolder, while numeric settings go through TakeWholeNumber and report a bad value with
// HostRefuseSetting.
const char* Variable(const char* name) { return ActiveBackend().host->variable(name); }

std::string AbsoluteVariable(const char* name) {
    const char* value = Variable(name);
    // An empty value fails here too, since its first character is the terminator, so callers need
    // only test for an empty string.
    return value && value[0] == '/' ? std::string(value) : std::string();
}

// The base-directory convention: a relative value is invalid and ignored.
std::string XdgFolder(const char* name, const char* belowHome) {
    std::string folder = AbsoluteVariable(name);
    if (!folder.empty()) return folder;
    std::string home = HostHomeFolder();
    return home.empty() ? std::string() : home + belowHome;
}

}  // namespace

std::string HostHomeFolder() {
    std::string home = AbsoluteVariable("HOME");
    if (!home.empty()) return home;
    home = ActiveBackend().host->accountHome();
    return !home.empty() && home[0] == '/' ? home : std::string();
}

std::string HostConfigHome() { return XdgFolder("XDG_CONFIG_HOME", "/.config"); }
std::string HostDataHome() { return XdgFolder("XDG_DATA_HOME", "/.local/share"); }
std::string HostStateHome() { return XdgFolder("XDG_STATE_HOME", "/.local/state"); }
const char* HostRuntimeDir() { return Variable("XDG_RUNTIME_DIR"); }

const char* HostSetting(const char* name) { return Variable(name); }
const char* HostVariable(const char* name) { return Variable(name); }

// With `max` 25, "26x" reads 2, then 20 > 25 - 6 gives 26, and "x" stays in `text` for the caller
// to judge.
bool TakeWholeNumber(std::string_view& text, long max, long* value) {
    size_t digits = 0;
    long number = 0;
    for (; digits < text.size() && text[digits] >= '0' && text[digits] <= '9'; ++digits) {
        int digit = text[digits] - '0';
        // Past `max` the number stays at max + 1: too large, however many digits follow (none wraps around).
        number = number > max / 10 || number * 10 > max - digit ? max + 1 : number * 10 + digit;
    }
    // Without a leading digit, neither `text` nor `*value` is changed.
    if (digits == 0) return false;
    text.remove_prefix(digits);
    *value = number;
    return true;
}

void HostRefuseSetting(const char* name, const char* value, const std::string& why, const std::string& instead) {
    static std::mutex lock;
    static std::set<std::string> said;
    std::string line = std::string("pendrall: ignoring ") + name + "=" + value + " (" + why + "); using " + instead;
    // The lock covers both the set and the print, as any thread may refuse a setting.
    std::lock_guard guard(lock);
    if (said.insert(line).second) std::fprintf(stderr, "%s\n", line.c_str());
}

std::optional<long> HostNumberSetting(const char* name, long min, long max, const std::string& instead) {
    const char* value = Variable(name);
    if (!value || !*value) return std::nullopt;
    std::string_view text(value);
    long number = 0;
    // Leftover text means a suffix such as "1x", and an oversized number arrives as max + 1, so
    // the range test refuses it.
    if (TakeWholeNumber(text, max, &number) && text.empty() && number >= min && number <= max) return number;
    HostRefuseSetting(name, value, "expected a whole number from " + std::to_string(min) + " to " + std::to_string(max),
                      instead);
    return std::nullopt;
}

bool HostTraceEnabled() { return HostNumberSetting("PENDRALL_TRACE", 0, 1, "0").value_or(0) == 1; }

}  // namespace plat

// The platform hands these to an attached debugger; here the trace stands in for one.
void WINAPI OutputDebugStringW(LPCWSTR text) {
    // The null test comes first because the view below measures the text up to its terminator.
    if (!text || !plat::HostTraceEnabled()) return;
    std::fputs(plat::Utf16ToUtf8Lenient(std::u16string_view(text)).c_str(), stderr);
}
