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

// The header file beside a record: the same name with .pgn.
inline fs::path HeaderFile(const fs::path& record) {
    fs::path header = record;
    return header.replace_extension(".pgn");
}

// The value of a tag of a record's header file; "(none)" when it has no such tag.
inline std::string Tag(const fs::path& record, const std::string& name) {
    const std::string start = "[" + name + " \"";
    for (const auto& line : Lines(HeaderFile(record)))
        if (line.rfind(start, 0) == 0 && line.size() >= start.size() + 2) return line.substr(start.size(), line.size() - start.size() - 2);
    return "(none)";
}

// A time as the clock showed it, h:mm:ss: whole seconds, rounded up where milliseconds are charged.
inline std::string Shown(long ms, bool exact) {
    long s = exact ? (ms + 999) / 1000 : ms / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    return text;
}

// A record's row: move,side,colour,used_ms,left_ms,clock,note; a time of -1 stands for an empty column.
inline std::string Row(int move, char side, long used, long left, bool exact, const std::string& note) {
    std::string row = std::to_string(move) + "," + side + (side == 'A' ? ",white," : ",black,");
    row += (used >= 0 ? std::to_string(used) : "") + ",";
    row += (left >= 0 ? std::to_string(left) + "," + Shown(left, exact) : ",") + ",";
    return row + note;
}

}  // namespace record_files
