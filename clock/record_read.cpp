// SPDX-License-Identifier: MIT
// Reading a finished game record back (record_read.h): the rows of either form, and the header file's tags.
#include <win/platform.h>

#include "record_read.h"

#include "pgn_game.h"

#include <cstdio>

// Checks the path's kind first, then the size, then reads in pieces, so that `why` can say what
// stopped it. The handle is closed on each way out once it is open. On a failure part way through,
// `text` keeps what was read so far, so callers must go by the return value and not by an empty
// text.
BOOL ReadWholeFile(const WCHAR* path, DWORD limit, std::string* text, std::string* why)
{
    text->clear();
    DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        *why = "no such file";
        return FALSE;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        *why = "a folder, not a file";
        return FALSE;
    }
    HANDLE file = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // The error code is taken before anything else runs, since later calls, even the string
        // building below, may replace it.
        DWORD error = GetLastError();
        *why = error == ERROR_ACCESS_DENIED          ? "not a regular file (a pipe or a device), or not readable"
               : error == ERROR_CANT_RESOLVE_FILENAME ? "a symbolic link, which is not followed"
               : error == ERROR_FILENAME_EXCED_RANGE  ? "the path is too long"
               : error == ERROR_INVALID_NAME          ? "the path is not UTF-8"
                                                      : "it cannot be opened (error " + std::to_string(error) + ")";
        return FALSE;
    }
    BY_HANDLE_FILE_INFORMATION info;
    // The size comes in two halves. A high half other than 0 means 4 GiB or more, beyond what a
    // DWORD limit can allow, so the low half decides for smaller files.
    if (!GetFileInformationByHandle(file, &info) || info.nFileSizeHigh != 0 || info.nFileSizeLow > limit) {
        CloseHandle(file);
        *why = "larger than " + std::to_string(limit / (1024 * 1024)) + " MiB";
        return FALSE;
    }
    char buffer[16384];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &read, nullptr)) {
            CloseHandle(file);
            *why = "it cannot be read";
            return FALSE;
        }
        // A successful read of 0 bytes is the end of the file; a failed read was already turned
        // away above.
        if (read == 0) {
            break;
        }
        // A file that grows while it is read is read no further than the limit.
        if (text->size() + read > limit) {
            CloseHandle(file);
            *why = "larger than " + std::to_string(limit / (1024 * 1024)) + " MiB";
            return FALSE;
        }
        text->append(buffer, read);
    }
    CloseHandle(file);
    return TRUE;
}

// ---- Rows ----

static std::vector<std::string> SplitLines(const std::string& text)
{
    // A newline ends a line rather than separating two, so "a\r\n\r\nb\n" gives "a", "" and "b",
    // with nothing after the last newline. An empty text gives no lines, which ReadGameRecord
    // tests for before it looks at the first.
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos) {
            // A last line without a newline runs to the end of the text; `from` then passes the
            // size and the loop ends.
            end = text.size();
        }
        std::string line = text.substr(from, end - from);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
        from = end + 1;
    }
    return lines;
}

// The first `count` - 1 commas split; the last field takes the rest.
static std::vector<std::string> Fields(const std::string& line, size_t count)
{
    std::vector<std::string> fields;
    size_t from = 0;
    // Stops one short of `count`, so a note with commas stays whole. With too few commas the
    // result is shorter than `count`, and ReadGameRecord refuses such a row before ReadRow indexes
    // it.
    while (fields.size() + 1 < count) {
        size_t comma = line.find(',', from);
        if (comma == std::string::npos) {
            break;
        }
        fields.push_back(line.substr(from, comma - from));
        from = comma + 1;
    }
    fields.push_back(line.substr(from));
    return fields;
}

// A whole number of at most 9 digits; -1 for an empty field; -2 for anything else.
static INT Number(const std::string& text)
{
    if (text.empty()) {
        return -1;
    }
    // Nine digits reach 999999999 at most, which an INT holds, so the sum below cannot overflow.
    if (text.size() > 9) {
        return -2;
    }
    INT value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return -2;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// h:mm:ss.mmm in ms, as the earlier form wrote times; -1 for an empty field, -2 for anything else.
static INT EarlierMs(const std::string& text)
{
    if (text.empty()) {
        return -1;
    }
    unsigned h = 0, m = 0, s = 0, ms = 0;
    char tail = 0;
    // All four numbers must convert and nothing may follow: a leftover character fills `tail`,
    // makes the count 5 and refuses the text. "0:04:58.250" gives ((0 * 60 + 4) * 60 + 58) * 1000
    // + 250 = 298250.
    if (std::sscanf(text.c_str(), "%3u:%2u:%2u.%3u%c", &h, &m, &s, &ms, &tail) != 4) {
        return -2;
    }
    return (INT)(((h * 60 + m) * 60 + s) * 1000 + ms);
}

// The undone mark is taken off the end first, and what remains names the kind: "start undone" is
// an undone start, and "undone" alone is an undone move, since a move has an empty note. An
// unknown note returns FALSE, which refuses the whole record.
static BOOL KindOf(std::string note, RecordRow* row)
{
    row->undone = 0;
    // The space belongs to the suffix, so a word that merely ends in "undone" is not cut.
    if (note == "undone" || (note.size() > 7 && note.compare(note.size() - 7, 7, " undone") == 0)) {
        row->undone = 1;
        note = note.size() > 6 ? note.substr(0, note.size() - 7) : "";
    }
    if (note == "start") {
        row->kind = PRESS_START;
    } else if (note.empty()) {
        row->kind = PRESS_MOVE;
    } else if (note == "flag") {
        row->kind = PRESS_FLAG;
    } else if (note.rfind("correction", 0) == 0) {
        // Matched by its beginning, so more text may follow the word.
        row->kind = PRESS_CORRECTION;
    } else if (note.rfind("control", 0) == 0) {
        row->kind = PRESS_CONTROL;
    } else {
        return FALSE;
    }
    return TRUE;
}

// Turns split fields into a row. `f` must already hold 5 fields for the earlier form or 7 for the
// later one, since the indexes are not checked here. The earlier form has used, left and note at
// 2, 3 and 4; the later one has them at 3, 4 and 6, and its colour and clock columns are not read.
static BOOL ReadRow(const std::vector<std::string>& f, BOOL earlier, RecordRow* row)
{
    INT move = Number(f[0]);
    // An empty move number gives -1 and a malformed one -2; neither is accepted.
    if (move < 0 || (f[1] != "A" && f[1] != "B")) {
        return FALSE;
    }
    row->move = move;
    row->side = f[1] == "A" ? 1 : 0;
    row->usedMs = earlier ? EarlierMs(f[2]) : Number(f[3]);
    row->leftMs = earlier ? EarlierMs(f[3]) : Number(f[4]);
    // -1 is an empty time, kept as not said; -2 is an unreadable one and refuses the row.
    if (row->usedMs < -1 || row->leftMs < -1) {
        return FALSE;
    }
    return KindOf(earlier ? f[4] : f[6], row);
}

// The earlier form's result line: "Side A's time ran out" and the rest.
static void EarlierResult(const std::string& result, RecordGame* game)
{
    if (result == "Side A's time ran out") {
        game->result = "0-1";
        game->termination = "time forfeit";
    } else if (result == "Side B's time ran out") {
        game->result = "1-0";
        game->termination = "time forfeit";
    } else {
        // No side is known to have lost here, so `result` keeps the "*" that ReadGameRecord set.
        game->termination = result == "interrupted" ? "emergency" : "unterminated";
    }
}

// The earlier form's control lines as a PGN TimeControl: "Time control,Fischer", "Increment or delay,10 s" and
// "Side A start,0:05:00.000".
static void EarlierControl(const std::vector<std::string>& lines, RecordGame* game)
{
    std::string mode, increment, start;
    for (const std::string& line : lines) {
        if (line.rfind("Time control,", 0) == 0) {
            mode = line.substr(13);
        } else if (line.rfind("Increment or delay,", 0) == 0) {
            increment = line.substr(19);
            if (increment.size() > 2) {
                // Drops the unit: "10 s" becomes "10".
                increment.resize(increment.size() - 2);
            }
        } else if (line.rfind("Side A start,", 0) == 0) {
            start = line.substr(13);
        }
    }
    INT ms = EarlierMs(start);
    // Without a readable start time, or with a malformed increment, the control stays "?". An
    // empty increment (-1) passes and gives the base time alone.
    if (ms < 0 || Number(increment) == -2) {
        return;
    }
    // Rounds up to whole seconds: 300000 ms gives 300 and 300001 ms gives 301. With Fischer and
    // "10 s" the finished text is "300+10".
    game->control = std::to_string((ms + 999) / 1000);
    const char* join = mode == "Fischer" ? "+" : mode == "Bronstein" ? "b" : mode == "Simple delay" ? "d" : "";
    if (*join && Number(increment) >= 0) {
        game->control += join + increment;
    }
}

// Replaces the extension, or adds one where there is none, so either file of the pair leads to the
// other: "game.pgn" gives "game.csv".
static std::u16string WithExtension(const WCHAR* path, const char16_t* extension)
{
    std::u16string name(path);
    size_t dot = name.rfind(u'.');
    size_t slash = name.rfind(u'/');
    // A dot before the last slash belongs to a folder: "a.b/game" becomes "a.b/game.csv", not
    // "a.csv".
    if (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash)) {
        name.resize(dot);
    }
    return name + extension;
}

// The header file's tags, when it is there and can be read; the record goes without them otherwise.
static void ReadTags(const std::u16string& path, RecordGame* game)
{
    std::string text;
    std::string why;
    PgnGame header;
    PgnError error;
    BOOL more = FALSE;
    if (!ReadWholeFile(path.c_str(), 1024 * 1024, &text, &why) ||
        !ReadPgnGame(text.data(), text.size(), &header, &error, &more)) {
        return;
    }
    if (const std::string* date = FindPgnTag(header, "Date")) {
        game->date = *date;
    }
    if (const std::string* time = FindPgnTag(header, "Time")) {
        game->time = *time;
    }
    if (const std::string* control = FindPgnTag(header, "TimeControl")) {
        game->control = *control;
    }
    // Taken without a test, unlike the tags: a header that could be read decides the result.
    game->result = header.result;
    if (const std::string* termination = FindPgnTag(header, "Termination")) {
        game->termination = *termination;
    }
}

// The start time the record's name gives (2026-12-23_194005...), for a record without its facts.
static void FactsFromName(const std::u16string& path, RecordGame* game)
{
    size_t slash = path.rfind(u'/');
    std::u16string name = path.substr(slash == std::u16string::npos ? 0 : slash + 1);
    if (name.size() < 17) {
        return;
    }
    // A 'd' stands for a digit, and the other characters must match themselves. Only the shape is
    // tested, not whether the month or hour exists, and the name may go on after these 17
    // characters.
    static const char shape[] = "dddd-dd-dd_dddddd";
    for (INT i = 0; i < 17; ++i) {
        char16_t c = name[i];
        if (shape[i] == 'd' ? !(c >= u'0' && c <= u'9') : c != (char16_t)shape[i]) {
            return;
        }
    }
    // Narrowing to char loses nothing, as each of the 17 characters was just found to be a digit,
    // '-' or '_'.
    std::string ascii(name.begin(), name.begin() + 17);
    game->date = ascii.substr(0, 4) + "." + ascii.substr(5, 2) + "." + ascii.substr(8, 2);
    game->time = ascii.substr(11, 2) + ":" + ascii.substr(13, 2) + ":" + ascii.substr(15, 2);
}

// Tells the form by the first line, gathers the facts that stand above the rows in the earlier
// form, then reads the rows. One bad row refuses the whole record, and `game` then keeps what was
// already filled in, so it is to be used only after TRUE.
BOOL ReadGameRecord(const WCHAR* path, RecordGame* game, std::string* why)
{
    *game = RecordGame();
    game->date = "????.??.??";
    game->control = "?";
    game->result = "*";
    std::u16string csv = WithExtension(path, u".csv");
    std::string text;
    if (!ReadWholeFile(csv.c_str(), RECORD_MAX_BYTES, &text, why)) {
        return FALSE;
    }
    std::vector<std::string> lines = SplitLines(text);
    size_t first = 0;
    if (!lines.empty() && lines[0] == "move,side,colour,used_ms,left_ms,clock,note") {
        first = 1;
    } else if (!lines.empty() && lines[0] == "Pendrall game record") {
        game->earlier = TRUE;
        while (first < lines.size() && lines[first] != "Move,Side,Used,Left,Note") {
            const std::string& line = lines[first];
            // The label takes 8 characters, the date 10, the gap 1 and the time 8, together 27, so
            // both substr calls stay within the line. "Started,2026-12-23 19:40:05" gives
            // "2026.12.23" and "19:40:05".
            if (line.rfind("Started,", 0) == 0 && line.size() == 27) {
                game->date = line.substr(8, 10);
                for (char& c : game->date) {
                    c = c == '-' ? '.' : c;
                }
                game->time = line.substr(19, 8);
            } else if (line.rfind("Result,", 0) == 0) {
                EarlierResult(line.substr(7), game);
            }
            ++first;
        }
        if (first == lines.size()) {
            *why = "a game record without its column line";
            return FALSE;
        }
        // Passes the lines above the column line; the step after it moves on to the first row.
        EarlierControl(std::vector<std::string>(lines.begin(), lines.begin() + (long)first), game);
        ++first;
    } else {
        *why = "not a game record (its first line is not the record's column line)";
        return FALSE;
    }
    for (size_t i = first; i < lines.size(); ++i) {
        // One empty line at the very end is let through; elsewhere an empty line splits into a
        // single field and is refused.
        if (lines[i].empty() && i + 1 == lines.size()) {
            break;
        }
        std::vector<std::string> f = Fields(lines[i], game->earlier ? 5 : 7);
        RecordRow row = {};
        if (f.size() != (game->earlier ? 5u : 7u) || !ReadRow(f, game->earlier, &row)) {
            *why = "line " + std::to_string(i + 1) + " is not a row of a game record";
            return FALSE;
        }
        game->rows.push_back(row);
    }
    // The order matters: the name's facts come first and the header file's tags then replace them,
    // so the name serves where the header file is absent, unreadable or lacks a tag. The earlier
    // form carries its facts in its own lines.
    if (!game->earlier) {
        FactsFromName(csv, game);
        ReadTags(WithExtension(path, u".pgn"), game);
    }
    return TRUE;
}

INT RecordMoveCount(const RecordGame& game)
{
    INT count = 0;
    for (const RecordRow& row : game.rows) {
        // A start, a move, an undone move and another move count as 2.
        count += row.kind == PRESS_MOVE && !row.undone ? 1 : 0;
    }
    return count;
}
