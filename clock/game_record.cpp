// SPDX-License-Identifier: MIT
// The game record. From the start tap on, each press is appended as one line to a hidden journal in the games
// folder, `.<start time>-<n>.writing`, which this run holds locked; a `.<start time>-<n>.part` beside it is made
// at the same time. At the game's end the record is written whole into the .part file, synced, moved over the
// journal (so the journal and the finished record never both exist) and then moved to the start time's name, a
// name no other record has. A journal left by a run that ended without this is finished at the next start, with
// the result "interrupted".
#include <win/platform.h>

#include "display.h"
#include "game_record.h"
#include "settings_store.h"
#include "time_control.h"

#define LINE_SIZE 160
#define RECORD_BUFFER_SIZE 4096
// Names tried for a journal, or for a record of one start second, before the folder counts as unusable.
#define MAX_NAME_TRIES 100000
#define STAMP_LENGTH 17  // 2026-12-23_194005
#define NOTICE_MS 6000
#define UNDONE_MARK 'u'

static const char journalMagic[] = "Pendrall game journal";
static const char recordMagic[] = "Pendrall game record";
static const char columnsLine[] = "Move,Side,Used,Left,Note";

// ---- Buffered text ----

struct TextFile {
    HANDLE file;
    char buffer[RECORD_BUFFER_SIZE];
    DWORD used;
    BOOL failed;
    DWORD error;
    DWORD total;  // bytes put since it was set up
};

static void Flush(TextFile& out)
{
    DWORD written = 0;
    if (out.used && !out.failed && !WriteFile(out.file, out.buffer, out.used, &written, nullptr)) {
        out.failed = TRUE;
        out.error = GetLastError();
    }
    out.used = 0;
}

static void PutBytes(TextFile& out, const char* bytes, DWORD count)
{
    for (DWORD i = 0; i < count; ++i) {
        if (out.used == RECORD_BUFFER_SIZE) {
            Flush(out);
        }
        out.buffer[out.used++] = bytes[i];
    }
    out.total += count;
}

// The record is ASCII, so each UTF-16 unit is its own byte.
static void PutLine(TextFile& out, const WCHAR* line)
{
    for (const WCHAR* c = line; *c; ++c) {
        char byte = (char)(*c < 0x80 ? *c : '?');
        PutBytes(out, &byte, 1);
    }
    PutBytes(out, "\n", 1);
}

// ---- The lines of a record ----

// h:mm:ss.mmm
static void FormatMs(WCHAR* text, INT ms)
{
    if (ms < 0) {
        ms = 0;
    }
    wsprintfW(text, u"%i:%02i:%02i.%03i", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
}

static LPCWSTR SideName(BYTE side)
{
    return side ? u"A" : u"B";
}

// The result stands in the header; the journal holds "unfinished" there until the record is finished.
static void WriteHeader(TextFile& out, const GameState& start, const SYSTEMTIME& started)
{
    WCHAR line[LINE_SIZE];
    WCHAR time[24];
    PutLine(out, u"Pendrall game record");
    wsprintfW(line, u"Started,%04i-%02i-%02i %02i:%02i:%02i", started.wYear, started.wMonth, started.wDay,
              started.wHour, started.wMinute, started.wSecond);
    PutLine(out, line);
    static const WCHAR* const modes[] = {u"Sudden death", u"Fischer", u"Bronstein", u"Simple delay"};
    wsprintfW(line, u"Time control,%s", modes[start.timeControl & 3]);
    PutLine(out, line);
    wsprintfW(line, u"Increment or delay,%i s", start.incrementMs / 1000);
    PutLine(out, line);
    if (start.stage2Moves > 0) {
        wsprintfW(line, u"Second stage,+%i min after move %i", start.stage2Ms / 60000, start.stage2Moves);
        PutLine(out, line);
    }
    FormatMs(time, start.timeControl ? start.exactA : start.remainingA * 1000);
    wsprintfW(line, u"Side A start,%s", time);
    PutLine(out, line);
    FormatMs(time, start.timeControl ? start.exactB : start.remainingB * 1000);
    wsprintfW(line, u"Side B start,%s", time);
    PutLine(out, line);
    PutLine(out, u"Result,unfinished");
    PutLine(out, u"");
    PutLine(out, u"Move,Side,Used,Left,Note");
}

static void FormatEntry(WCHAR* line, const PressEntry& entry)
{
    static const WCHAR* const notes[] = {u"start", u"", u"correction", u"flag"};
    WCHAR used[24];
    WCHAR left[24];
    FormatMs(used, (INT)entry.usedMs);
    FormatMs(left, entry.leftMs);
    if (entry.kind == PRESS_CORRECTION) {
        used[0] = 0;
    }
    wsprintfW(line, u"%i,%s,%s,%s,%s", entry.move, SideName(entry.side), used, left, notes[entry.kind & 3]);
}

// ---- Saying what went wrong, once ----

static BYTE noticePending;
static DWORD saidError;
static WCHAR saidFolder[MAX_PATH];

static BOOL SameText(const WCHAR* a, const WCHAR* b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

static void CopyText(WCHAR* to, const WCHAR* from, INT size)
{
    INT i = 0;
    for (; i + 1 < size && from[i]; ++i) {
        to[i] = from[i];
    }
    to[i] = 0;
}

static LPCWSTR Reason(DWORD error)
{
    switch (error) {
    case ERROR_ACCESS_DENIED:
        return u"permission denied";
    case ERROR_WRITE_PROTECT:
        return u"the file system is read-only";
    case ERROR_DISK_FULL:
        return u"no space left on the device";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return u"no such folder";
    case ERROR_DIRECTORY:
        return u"not a folder";
    case ERROR_FILENAME_EXCED_RANGE:
        return u"the path is too long";
    case ERROR_INVALID_NAME:
        return u"the path has a \".\" or \"..\" part, or is not UTF-8";
    case ERROR_CANT_RESOLVE_FILENAME:
        return u"too many symbolic links";
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
        return u"every name for it is taken";
    default:
        return u"it cannot be written";
    }
}

// Appends the UTF-8 form of `text` to `out` (of `size` bytes) at `*length`.
static void PutUtf8(char* out, INT size, INT* length, const WCHAR* text)
{
    for (const WCHAR* c = text; *c; ++c) {
        DWORD code = *c;
        if (code >= 0xD800 && code < 0xDC00 && c[1] >= 0xDC00 && c[1] < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (c[1] - 0xDC00);
            ++c;
        } else if (code >= 0xD800 && code < 0xE000) {
            code = 0xFFFD;
        }
        char bytes[4];
        INT count = 0;
        if (code < 0x80) {
            bytes[count++] = (char)code;
        } else if (code < 0x800) {
            bytes[count++] = (char)(0xC0 | (code >> 6));
            bytes[count++] = (char)(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            bytes[count++] = (char)(0xE0 | (code >> 12));
            bytes[count++] = (char)(0x80 | ((code >> 6) & 0x3F));
            bytes[count++] = (char)(0x80 | (code & 0x3F));
        } else {
            bytes[count++] = (char)(0xF0 | (code >> 18));
            bytes[count++] = (char)(0x80 | ((code >> 12) & 0x3F));
            bytes[count++] = (char)(0x80 | ((code >> 6) & 0x3F));
            bytes[count++] = (char)(0x80 | (code & 0x3F));
        }
        if (*length + count >= size) {
            return;
        }
        for (INT i = 0; i < count; ++i) {
            out[(*length)++] = bytes[i];
        }
    }
}

// One line on stderr, "pendrall: <what> <path>: <reason>"; `path` may have been cut short.
static void SayLine(LPCWSTR what, LPCWSTR path, BOOL cutShort, LPCWSTR reason)
{
    char line[4 * MAX_PATH + 200];
    INT length = 0;
    PutUtf8(line, (INT)sizeof line, &length, u"pendrall: ");
    PutUtf8(line, (INT)sizeof line, &length, what);
    PutUtf8(line, (INT)sizeof line, &length, path);
    if (cutShort) {
        PutUtf8(line, (INT)sizeof line, &length, u"...");
    }
    if (reason) {
        PutUtf8(line, (INT)sizeof line, &length, u": ");
        PutUtf8(line, (INT)sizeof line, &length, reason);
    }
    line[length++] = '\n';
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, (DWORD)length, &written, nullptr);
}

// Says once on stderr, and once in the status line, that records cannot be kept in `folder` for `error`: the
// same problem again, for another game, is not said again.
static void SayRecordProblem(LPCWSTR folder, LPCWSTR path, DWORD error)
{
    if (error == saidError && SameText(folder, saidFolder)) {
        return;
    }
    saidError = error;
    CopyText(saidFolder, folder, MAX_PATH);
    SayLine(u"cannot keep the game record in ", path, error == ERROR_FILENAME_EXCED_RANGE, Reason(error));
    noticePending = 1;
}

void ShowRecordNotice(HWND window)
{
    if (noticePending) {
        noticePending = 0;
        ShowStatusNotice(window, u"Not recorded!", NOTICE_MS);
    }
}

// ---- Names ----

static INT TextLength(const WCHAR* text)
{
    INT length = 0;
    while (text[length]) {
        ++length;
    }
    return length;
}

// <data folder>\games, made when `create` is set and it is missing; FALSE, with `folder` naming what could not be
// used and *error why, when there is no usable folder.
static BOOL GamesFolder(WCHAR* folder, BOOL create, DWORD* error)
{
    if (!SHGetSpecialFolderPathW(nullptr, folder, CSIDL_APPDATA, create)) {
        *error = GetLastError();
        return FALSE;
    }
    INT length = TextLength(folder);
    // Room for the folder's own name and the longest name in it.
    if (length + 6 + 40 >= MAX_PATH) {
        *error = ERROR_FILENAME_EXCED_RANGE;
        return FALSE;
    }
    // Slashes, as the host names its folders, so that a message names the folder as the user knows it.
    wsprintfW(folder + length, u"/games");
    if (create && !CreateDirectoryW(folder, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        *error = GetLastError();
        return FALSE;
    }
    DWORD attributes = GetFileAttributesW(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // Whatever has the name (a file, a FIFO, a link to nothing), it is no folder.
        *error = attributes == INVALID_FILE_ATTRIBUTES && !create ? ERROR_PATH_NOT_FOUND : ERROR_DIRECTORY;
        return FALSE;
    }
    return TRUE;
}

static void FormatStamp(WCHAR* stamp, const SYSTEMTIME& time)
{
    wsprintfW(stamp, u"%04i-%02i-%02i_%02i%02i%02i", time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute,
              time.wSecond);
}

// Moves the finished file `from` to <stamp>.csv, or that name with -2, -3, ... when it is taken.
static BOOL MoveToFreeName(const WCHAR* folder, const WCHAR* from, const WCHAR* stamp, WCHAR* name)
{
    for (INT attempt = 1; attempt <= MAX_NAME_TRIES; ++attempt) {
        INT length = wsprintfW(name, u"%s/%s", folder, stamp);
        if (attempt > 1) {
            length += wsprintfW(name + length, u"-%i", attempt);
        }
        wsprintfW(name + length, u".csv");
        if (MoveFileExW(from, name, MOVEFILE_WRITE_THROUGH)) {
            return TRUE;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            return FALSE;
        }
    }
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
}

// The .part name beside a journal: the same with ".writing" replaced.
static BOOL PartName(const WCHAR* journal, WCHAR* part)
{
    INT length = TextLength(journal);
    if (length < 8 || !SameText(journal + length - 8, u".writing")) {
        return FALSE;
    }
    CopyText(part, journal, MAX_PATH);
    wsprintfW(part + length - 8, u".part");
    return TRUE;
}

// ---- Reading a journal ----

struct LineReader {
    HANDLE file;
    char buffer[RECORD_BUFFER_SIZE];
    DWORD have;
    DWORD at;
};

static void Rewind(LineReader& in)
{
    SetFilePointer(in.file, 0, nullptr, FILE_BEGIN);
    in.have = 0;
    in.at = 0;
}

// The next line, without its line break, cut to `size` - 1 bytes; FALSE at the end. A last line without its
// line break was cut off as it was written, and counts as no line.
static BOOL ReadLine(LineReader& in, char* line, INT size)
{
    INT length = 0;
    for (;;) {
        if (in.at == in.have) {
            DWORD read = 0;
            if (!ReadFile(in.file, in.buffer, RECORD_BUFFER_SIZE, &read, nullptr) || read == 0) {
                return FALSE;
            }
            in.have = read;
            in.at = 0;
        }
        char c = in.buffer[in.at++];
        if (c == '\n') {
            line[length] = 0;
            return TRUE;
        }
        if (length + 1 < size) {
            line[length++] = c;
        }
    }
}

static BOOL StartsWith(const char* text, const char* prefix)
{
    while (*prefix && *text == *prefix) {
        ++text;
        ++prefix;
    }
    return *prefix == 0;
}

static BOOL SameBytes(const char* a, const char* b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

static DWORD ByteLength(const char* text)
{
    DWORD length = 0;
    while (text[length]) {
        ++length;
    }
    return length;
}

// A journal's press line: a mark (' ', or UNDONE_MARK once undone), then the record's line. Its note is the text
// after the fourth comma.
static const char* NoteOf(const char* line)
{
    INT commas = 0;
    for (; *line; ++line) {
        if (*line == ',' && ++commas == 4) {
            return line + 1;
        }
    }
    return line;
}

struct JournalSummary {
    char result[LINE_SIZE];
    BOOL started;  // a start tap stands
};

static void Summarize(LineReader& in, JournalSummary* summary, const char* missingResult)
{
    char line[LINE_SIZE];
    BOOL presses = FALSE;
    summary->started = FALSE;
    INT i = 0;
    for (; missingResult[i] && i + 1 < LINE_SIZE; ++i) {
        summary->result[i] = missingResult[i];
    }
    summary->result[i] = 0;
    Rewind(in);
    while (ReadLine(in, line, LINE_SIZE)) {
        if (!presses) {
            presses = SameBytes(line, columnsLine);
        } else if (line[0] == '=') {
            for (i = 0; line[i + 1] && i + 1 < LINE_SIZE; ++i) {
                summary->result[i] = line[i + 1];
            }
            summary->result[i] = 0;
        } else if (line[0] != UNDONE_MARK && SameBytes(NoteOf(line), "start")) {
            summary->started = TRUE;
        }
    }
}

// Writes the record of the journal `in` into `out`: its header with the result, then its press lines, an undone
// press marked so.
static void WriteRecordOf(LineReader& in, TextFile& out, const JournalSummary& summary)
{
    char line[LINE_SIZE];
    BOOL presses = FALSE;
    Rewind(in);
    if (!ReadLine(in, line, LINE_SIZE)) {
        return;
    }
    while (ReadLine(in, line, LINE_SIZE)) {
        INT length = 0;
        while (line[length]) {
            ++length;
        }
        if (!presses) {
            if (StartsWith(line, "Result,")) {
                PutBytes(out, "Result,", 7);
                PutBytes(out, summary.result, ByteLength(summary.result));
            } else {
                PutBytes(out, line, (DWORD)length);
            }
            PutBytes(out, "\n", 1);
            presses = SameBytes(line, columnsLine);
        } else if (line[0] == ' ' || line[0] == UNDONE_MARK) {
            PutBytes(out, line + 1, (DWORD)(length - 1));
            if (line[0] == UNDONE_MARK) {
                const char* note = NoteOf(line);
                PutBytes(out, *note ? " undone" : "undone", *note ? 7 : 6);
            }
            PutBytes(out, "\n", 1);
        }
    }
}

// One reader and one writer serve every journal, one at a time.
static LineReader journalReader;
static TextFile recordOut;

static void SetUpOut(HANDLE file)
{
    recordOut.file = file;
    recordOut.used = 0;
    recordOut.failed = FALSE;
    recordOut.error = 0;
    recordOut.total = 0;
}

// ---- Finishing a journal ----

#define FINISH_DONE 0
#define FINISH_EMPTY 1  // no start tap stands: nothing to keep
#define FINISH_FAILED 2

// Finishes the locked journal `journal` through the empty, locked file `part` beside it; on FINISH_DONE `name` is
// the record's, on FINISH_FAILED *error says why (the journal, or the finished record under its hidden name, is
// left for the next start). `missingResult` is the result of a journal that names none.
static INT FinishJournal(HANDLE journal, HANDLE part, const WCHAR* folder, const WCHAR* journalPath,
                         const WCHAR* partPath, const WCHAR* stamp, const char* missingResult, WCHAR* name,
                         DWORD* error)
{
    journalReader.file = journal;
    JournalSummary summary;
    Summarize(journalReader, &summary, missingResult);
    if (!summary.started) {
        return FINISH_EMPTY;
    }
    SetUpOut(part);
    WriteRecordOf(journalReader, recordOut, summary);
    Flush(recordOut);
    if (recordOut.failed) {
        *error = recordOut.error;
        return FINISH_FAILED;
    }
    // Whole on the disk before it takes the journal's place, and in one step: there is always either the
    // journal or the whole record.
    if (!FlushFileBuffers(part) ||
        !MoveFileExW(partPath, journalPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ||
        !MoveToFreeName(folder, journalPath, stamp, name)) {
        *error = GetLastError();
        return FINISH_FAILED;
    }
    return FINISH_DONE;
}

static BOOL LockWhole(HANDLE file)
{
    OVERLAPPED whole = {};
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 0xFFFFFFFF, 0xFFFFFFFF, &whole);
}

// ---- This run's record ----

static BYTE keepRecords;  // this game's KeepGameRecords
static HANDLE journal = INVALID_HANDLE_VALUE;
static HANDLE part = INVALID_HANDLE_VALUE;
static WCHAR gamesFolder[MAX_PATH];
static WCHAR journalPath[MAX_PATH];
static WCHAR partPath[MAX_PATH];
static WCHAR journalStamp[24];
static DWORD journalSize;  // where the next line begins
static BYTE journalFailed;  // this game's record can no longer be written on

static void CloseRecordFiles(void)
{
    if (journal != INVALID_HANDLE_VALUE) {
        CloseHandle(journal);
        journal = INVALID_HANDLE_VALUE;
    }
    if (part != INVALID_HANDLE_VALUE) {
        CloseHandle(part);
        part = INVALID_HANDLE_VALUE;
    }
}

// Nothing to keep: the .part goes first, so that a cut-off removal leaves a journal the next start removes.
static void RemoveRecordFiles(void)
{
    CloseRecordFiles();
    DeleteFileW(partPath);
    DeleteFileW(journalPath);
}

static void RecordFailed(const WCHAR* path, DWORD error)
{
    journalFailed = 1;
    SayRecordProblem(gamesFolder, path, error);
}

// Makes the journal and its .part under the first free <n> of the start second, and writes the header.
static BOOL OpenJournal(const GameState& start)
{
    DWORD error = 0;
    if (!GamesFolder(gamesFolder, TRUE, &error)) {
        SayRecordProblem(gamesFolder, gamesFolder, error);
        return FALSE;
    }
    SYSTEMTIME started;
    GetLocalTime(&started);
    FormatStamp(journalStamp, started);
    for (INT n = 1; n <= MAX_NAME_TRIES; ++n) {
        wsprintfW(journalPath, u"%s/.%s-%i.writing", gamesFolder, journalStamp, n);
        PartName(journalPath, partPath);
        // A name that is taken (by another run's journal, or by anything at all) is passed over.
        journal = CreateFileW(journalPath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        if (journal == INVALID_HANDLE_VALUE) {
            error = GetLastError();
            if (error == ERROR_FILE_EXISTS) {
                continue;
            }
            SayRecordProblem(gamesFolder, journalPath, error);
            return FALSE;
        }
        part = CreateFileW(partPath, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (part == INVALID_HANDLE_VALUE) {
            error = GetLastError();
            CloseRecordFiles();
            DeleteFileW(journalPath);
            if (error == ERROR_FILE_EXISTS) {
                continue;
            }
            SayRecordProblem(gamesFolder, partPath, error);
            return FALSE;
        }
        // Held until the record is finished: another run's start leaves a locked journal alone.
        LockWhole(journal);
        LockWhole(part);
        SetUpOut(journal);
        PutBytes(recordOut, journalMagic, ByteLength(journalMagic));
        PutBytes(recordOut, "\n", 1);
        WriteHeader(recordOut, start, started);
        Flush(recordOut);
        if (recordOut.failed) {
            SayRecordProblem(gamesFolder, journalPath, recordOut.error);
            RemoveRecordFiles();
            return FALSE;
        }
        journalSize = recordOut.total;
        return TRUE;
    }
    SayRecordProblem(gamesFolder, journalPath, ERROR_ALREADY_EXISTS);
    return FALSE;
}

void RecordPress(PressEntry& entry)
{
    entry.recordAt = 0;
    if (!keepRecords || journalFailed) {
        return;
    }
    if (journal == INVALID_HANDLE_VALUE) {
        if (entry.kind != PRESS_START) {
            return;
        }
        if (!OpenJournal(entry.before)) {
            journalFailed = 1;
            return;
        }
    }
    WCHAR text[LINE_SIZE];
    FormatEntry(text, entry);
    char line[LINE_SIZE + 2];
    DWORD length = 0;
    line[length++] = ' ';
    for (const WCHAR* c = text; *c && length < LINE_SIZE; ++c) {
        line[length++] = (char)(*c < 0x80 ? *c : '?');
    }
    line[length++] = '\n';
    DWORD written = 0;
    if (!WriteFile(journal, line, length, &written, nullptr)) {
        RecordFailed(journalPath, GetLastError());
        return;
    }
    entry.recordAt = journalSize;
    journalSize += length;
}

void RecordUndone(const PressEntry& entry)
{
    if (journal == INVALID_HANDLE_VALUE || journalFailed || entry.recordAt == 0) {
        return;
    }
    LONG high = 0;
    char mark = UNDONE_MARK;
    DWORD written = 0;
    if (SetFilePointer(journal, (LONG)entry.recordAt, &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
        !WriteFile(journal, &mark, 1, &written, nullptr)) {
        RecordFailed(journalPath, GetLastError());
    }
    high = 0;
    SetFilePointer(journal, 0, &high, FILE_END);
}

static void AppendResult(BOOL flagged)
{
    WCHAR text[LINE_SIZE];
    if (flagged) {
        wsprintfW(text, u"=Side %s's time ran out", SideName(gameState.activeSide));
    } else {
        wsprintfW(text, u"=unfinished");
    }
    SetUpOut(journal);
    PutLine(recordOut, text);
    Flush(recordOut);
    if (recordOut.failed) {
        RecordFailed(journalPath, recordOut.error);
    }
}

void WriteGameRecord(BOOL flagged)
{
    if (journal == INVALID_HANDLE_VALUE) {
        return;
    }
    if (flagged) {
        PressEntry last = {};
        last.kind = PRESS_FLAG;
        last.side = gameState.activeSide;
        last.move = gameState.activeSide ? gameState.moveNumberA : gameState.moveNumberB;
        last.usedMs = GameTime(GetTickCount()) - gameState.turnStart;
        last.leftMs = 0;
        RecordPress(last);
    }
    // A record that could not be written on to the end is finished as interrupted.
    if (!journalFailed) {
        AppendResult(flagged);
    }
    WCHAR name[MAX_PATH];
    DWORD error = 0;
    INT finished = FinishJournal(journal, part, gamesFolder, journalPath, partPath, journalStamp, "interrupted",
                                 name, &error);
    if (finished == FINISH_EMPTY) {
        RemoveRecordFiles();
        return;
    }
    CloseRecordFiles();
    if (finished == FINISH_FAILED) {
        SayRecordProblem(gamesFolder, journalPath, error);
    }
}

void PrepareGameRecord(void)
{
    WriteGameRecord(FALSE);
    journalFailed = 0;
    DWORD keep = 1;
    keepRecords = !(AccessSettingDword(u"KeepGameRecords", &keep, 0) && keep == 0);
}

// ---- Records left by earlier runs ----

static BOOL IsDigit(WCHAR c)
{
    return c >= u'0' && c <= u'9';
}

// The start second a journal's name gives (".2026-12-23_194005-1.writing"), else its Started line's, else now.
static void StampOf(const WCHAR* name, LineReader& in, WCHAR* stamp)
{
    static const char shape[] = "dddd-dd-dd_dddddd";
    BOOL named = TRUE;
    for (INT i = 0; i < STAMP_LENGTH; ++i) {
        WCHAR c = name[i + 1];
        named = named && c && (shape[i] == 'd' ? IsDigit(c) : c == (WCHAR)shape[i]);
    }
    if (named) {
        CopyText(stamp, name + 1, STAMP_LENGTH + 1);
        return;
    }
    char line[LINE_SIZE];
    Rewind(in);
    while (ReadLine(in, line, LINE_SIZE)) {
        // Started,2026-12-23 19:40:05
        if (StartsWith(line, "Started,") && ByteLength(line) == 27) {
            static const INT from[] = {8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22, 23, 25, 26};
            for (INT i = 0; i < STAMP_LENGTH; ++i) {
                stamp[i] = (WCHAR)(i == 10 ? '_' : line[from[i]]);
            }
            stamp[STAMP_LENGTH] = 0;
            return;
        }
    }
    SYSTEMTIME now;
    GetLocalTime(&now);
    FormatStamp(stamp, now);
}

static void SayKept(const WCHAR* record)
{
    SayLine(u"kept the game record an earlier run left unfinished as ", record, FALSE, nullptr);
}

// One hidden "*.writing" file of the games folder, unless a running program holds it.
static void FinishLeftRecord(const WCHAR* folder, const WCHAR* name)
{
    WCHAR path[MAX_PATH];
    if (TextLength(folder) + 1 + TextLength(name) >= MAX_PATH) {
        return;
    }
    wsprintfW(path, u"%s/%s", folder, name);
    HANDLE file = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    BY_HANDLE_FILE_INFORMATION info;
    // Locked: its game still runs. No links left: it was finished after it was found.
    if (!LockWhole(file) || !GetFileInformationByHandle(file, &info) || info.nNumberOfLinks == 0) {
        CloseHandle(file);
        return;
    }
    WCHAR partName[MAX_PATH];
    BOOL hasPart = PartName(path, partName);
    journalReader.file = file;
    Rewind(journalReader);
    char first[LINE_SIZE];
    WCHAR stamp[24];
    WCHAR record[MAX_PATH];
    if (!ReadLine(journalReader, first, LINE_SIZE)) {
        // Made by a run that ended before it wrote the first line.
        if (info.nFileSizeLow == 0 && info.nFileSizeHigh == 0) {
            if (hasPart) {
                DeleteFileW(partName);
            }
            DeleteFileW(path);
        }
    } else if (SameBytes(first, recordMagic)) {
        // A finished record, cut off as it took its name: where it has that name too, the hidden one goes.
        StampOf(name, journalReader, stamp);
        if (info.nNumberOfLinks > 1) {
            DeleteFileW(path);
        } else if (MoveToFreeName(folder, path, stamp, record)) {
            SayKept(record);
        } else {
            SayRecordProblem(folder, path, GetLastError());
        }
    } else if (SameBytes(first, journalMagic) && hasPart) {
        StampOf(name, journalReader, stamp);
        DeleteFileW(partName);
        HANDLE partFile = CreateFileW(partName, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (partFile == INVALID_HANDLE_VALUE) {
            SayRecordProblem(folder, partName, GetLastError());
        } else {
            LockWhole(partFile);
            DWORD error = 0;
            INT finished = FinishJournal(file, partFile, folder, path, partName, stamp, "interrupted", record, &error);
            CloseHandle(partFile);
            if (finished == FINISH_EMPTY) {
                DeleteFileW(partName);
                DeleteFileW(path);
            } else if (finished == FINISH_FAILED) {
                SayRecordProblem(folder, path, error);
            } else {
                SayKept(record);
            }
        }
    }
    CloseHandle(file);
}

void FinishInterruptedRecords(void)
{
    WCHAR folder[MAX_PATH];
    DWORD error = 0;
    // No folder yet, or one that cannot be used: that is said when a game would be recorded.
    if (!GamesFolder(folder, FALSE, &error)) {
        return;
    }
    WCHAR pattern[MAX_PATH];
    wsprintfW(pattern, u"%s/*.writing", folder);
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(pattern, &found);
    if (find == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        if (found.cFileName[0] == u'.' && !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            FinishLeftRecord(folder, found.cFileName);
        }
    } while (FindNextFileW(find, &found));
    FindClose(find);
}
