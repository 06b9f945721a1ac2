// SPDX-License-Identifier: MIT
// The game records the program under test leaves in its games folder, read back by the record tests.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace record_files {

namespace fs = std::filesystem;

// The games folder under the test's own XDG_DATA_HOME.
inline fs::path GamesFolder() { return fs::path(std::getenv("XDG_DATA_HOME")) / "pendrall" / "games"; }

// The records in the games folder, oldest name first; a hidden file being written is no record.
inline std::vector<fs::path> Records() {
    std::vector<fs::path> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(GamesFolder(), error))
        if (entry.path().extension() == ".csv") found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
}

// A file's lines, without their line ends.
inline std::vector<std::string> Lines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A time in milliseconds as the record writes it, h:mm:ss.mmm.
inline std::string Ms(long ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld.%03ld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                  ms % 1000);
    return text;
}

}  // namespace record_files
