// SPDX-License-Identifier: MIT
// Finishing a game's journal into its record: at the game's end, and at the next start for a journal an earlier
// run left (killed, crashed, the machine gone down), then marked interrupted.
#include <win/platform.h>

#include "game_record.h"
#include "game_record_files.h"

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

static DWORD RecordByteLength(const char* text)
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
            presses = SameBytes(line, COLUMNS_LINE);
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
                PutRecordBytes(out, "Result,", 7);
                PutRecordBytes(out, summary.result, RecordByteLength(summary.result));
            } else {
                PutRecordBytes(out, line, (DWORD)length);
            }
            PutRecordBytes(out, "\n", 1);
            presses = SameBytes(line, COLUMNS_LINE);
        } else if (line[0] == ' ' || line[0] == UNDONE_MARK) {
            PutRecordBytes(out, line + 1, (DWORD)(length - 1));
            if (line[0] == UNDONE_MARK) {
                const char* note = NoteOf(line);
                PutRecordBytes(out, *note ? " undone" : "undone", *note ? 7 : 6);
            }
            PutRecordBytes(out, "\n", 1);
        }
    }
}

// One reader and one writer serve every journal, one at a time.
static LineReader journalReader;
static TextFile finishOut;

// ---- Finishing a journal ----

INT FinishJournal(HANDLE journal, HANDLE part, const WCHAR* folder, const WCHAR* journalPath, const WCHAR* partPath,
                  const WCHAR* stamp, const char* missingResult, WCHAR* name, DWORD* error)
{
    journalReader.file = journal;
    JournalSummary summary;
    Summarize(journalReader, &summary, missingResult);
    if (!summary.started) {
        return FINISH_EMPTY;
    }
    SetUpRecordText(finishOut, part);
    WriteRecordOf(journalReader, finishOut, summary);
    FlushRecordText(finishOut);
    if (finishOut.failed) {
        *error = finishOut.error;
        return FINISH_FAILED;
    }
    // Whole on the disk before it takes the journal's place, and in one step: there is always either the
    // journal or the whole record. The folder is synced once, by the move to the record's name, which is in it
    // too; a finish adds one sync of the file and one of the folder to the end of a game, and no more.
    if (!FlushFileBuffers(part) || !MoveFileExW(partPath, journalPath, MOVEFILE_REPLACE_EXISTING) ||
        !MoveRecordToFreeName(folder, journalPath, stamp, name)) {
        *error = GetLastError();
        return FINISH_FAILED;
    }
    return FINISH_DONE;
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
        CopyWide(stamp, name + 1, STAMP_LENGTH + 1);
        return;
    }
    char line[LINE_SIZE];
    Rewind(in);
    while (ReadLine(in, line, LINE_SIZE)) {
        // Started,2026-12-23 19:40:05
        if (StartsWith(line, "Started,") && RecordByteLength(line) == 27) {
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
    FormatRecordStamp(stamp, now);
}

static void SayKept(const WCHAR* record)
{
    SayRecordLine(u"kept the game record an earlier run left unfinished as ", record, FALSE, nullptr);
}

// One hidden "*.writing" file of the games folder, unless a running program holds it.
static void FinishLeftRecord(const WCHAR* folder, const WCHAR* name)
{
    WCHAR path[MAX_PATH];
    if (WideLength(folder) + 1 + WideLength(name) >= MAX_PATH) {
        return;
    }
    wsprintfW(path, u"%s/%s", folder, name);
    HANDLE file = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    BY_HANDLE_FILE_INFORMATION info;
    // Locked: its game still runs. No links left: it was finished after it was found.
    if (!LockRecordFile(file) || !GetFileInformationByHandle(file, &info) || info.nNumberOfLinks == 0) {
        CloseHandle(file);
        return;
    }
    WCHAR partName[MAX_PATH];
    BOOL hasPart = RecordPartName(path, partName);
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
    } else if (SameBytes(first, RECORD_MAGIC)) {
        // A finished record, cut off as it took its name: where it has that name too, the hidden one goes.
        StampOf(name, journalReader, stamp);
        if (info.nNumberOfLinks > 1) {
            DeleteFileW(path);
        } else if (MoveRecordToFreeName(folder, path, stamp, record)) {
            SayKept(record);
        } else {
            SayRecordProblem(folder, path, GetLastError());
        }
    } else if (SameBytes(first, JOURNAL_MAGIC) && hasPart) {
        StampOf(name, journalReader, stamp);
        DeleteFileW(partName);
        HANDLE partFile = CreateFileW(partName, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (partFile == INVALID_HANDLE_VALUE) {
            SayRecordProblem(folder, partName, GetLastError());
        } else {
            LockRecordFile(partFile);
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
