// SPDX-License-Identifier: MIT
// The host's folders and the program's own environment variables, read in this one place with one rule: a
// folder variable counts only when it is an absolute path, and the home folder is $HOME when absolute, else
// the account's home folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plat {

// The user's home folder; empty when neither $HOME nor the account names an absolute one.
std::string HostHomeFolder();
// $XDG_CONFIG_HOME, else <home>/.config; empty without a home folder.
std::string HostConfigHome();
// $XDG_DATA_HOME, else <home>/.local/share; empty without a home folder.
std::string HostDataHome();
// $XDG_STATE_HOME, else <home>/.local/state; empty without a home folder.
std::string HostStateHome();
// $XDG_RUNTIME_DIR as set (null when unset); whether it can be used is the runtime folder's decision.
const char* HostRuntimeDir();
// One of the program's PENDRALL_* variables; null when unset.
const char* HostSetting(const char* name);
// Any variable of the program's environment as set (the locale's, a desktop service's address); null when unset.
const char* HostVariable(const char* name);

// The program's variables are read strictly: whole numbers in decimal digits alone (no sign, space or suffix)
// within their range. A bad value is refused with one line on stderr naming the variable and the value, once per
// value, and the default is used; an empty value counts as unset.
//
// Takes the decimal digits at the front of `text` as a number; one larger than `max` (which must leave room for
// one more) reads as max + 1. False when there are none.
bool TakeWholeNumber(std::string_view& text, long max, long* value);
// "pendrall: ignoring NAME=VALUE (why); using instead", once per variable and value.
void HostRefuseSetting(const char* name, const char* value, const std::string& why, const std::string& instead);
// A whole number in [min, max] from the variable `name`; nullopt when unset, empty or refused (then with the line
// above, `instead` naming what is used).
std::optional<long> HostNumberSetting(const char* name, long min, long max, const std::string& instead);
// PENDRALL_TRACE: 1 for notes on stderr about what the platform observes, 0 or unset for none.
bool HostTraceEnabled();

}  // namespace plat
