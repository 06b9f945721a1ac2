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

// One reader and one writer serve every journal, one at a time.
static LineReader journalReader;
static TextFile finishOut;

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

// What the journal's header says of the game, for the header file beside the record.
struct JournalFacts {
    char started[24];   // 2026-12-23 19:40:05
    char control[LINE_SIZE];
    INT startA;         // ms; -1: not said
    INT startB;
    BOOL exact;         // charged to the millisecond (not sudden death)
    BOOL tenths;
    BOOL fromMove1;     // Fischer's increment added as each clock starts
};

// h:mm:ss.mmm as the journal writes it, in ms; -1 for anything else (an empty column).
static INT ParseJournalMs(const char* text, INT length)
{
    INT parts[4] = {0, 0, 0, 0};
    INT part = 0;
    INT digits = 0;
    for (INT i = 0; i < length; ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9' && parts[part] < 100000000) {
            parts[part] = parts[part] * 10 + (c - '0');
            ++digits;
        } else if ((c == ':' && part < 2) || (c == '.' && part == 2)) {
            ++part;
        } else {
            return -1;
        }
    }
    if (part != 3 || digits == 0 || parts[0] > 500) {
        return -1;
    }
    return ((parts[0] * 60 + parts[1]) * 60 + parts[2]) * 1000 + parts[3];
}

static void CopyBytes(char* to, const char* from, INT size)
{
    INT i = 0;
    for (; from[i] && i + 1 < size; ++i) {
        to[i] = from[i];
    }
    to[i] = 0;
}

static void ReadFacts(LineReader& in, JournalFacts* facts)
{
    char line[LINE_SIZE];
    facts->started[0] = 0;
    CopyBytes(facts->control, "?", LINE_SIZE);
    facts->startA = facts->startB = -1;
    facts->exact = FALSE;
    facts->tenths = FALSE;
    facts->fromMove1 = FALSE;
    Rewind(in);
    while (ReadLine(in, line, LINE_SIZE) && !SameBytes(line, COLUMNS_LINE)) {
        if (StartsWith(line, "Started,")) {
            CopyBytes(facts->started, line + 8, (INT)sizeof facts->started);
        } else if (StartsWith(line, "PGN TimeControl,")) {
            CopyBytes(facts->control, line + 16, LINE_SIZE);
        } else if (StartsWith(line, "Side A start,")) {
            facts->startA = ParseJournalMs(line + 13, (INT)RecordByteLength(line + 13));
        } else if (StartsWith(line, "Side B start,")) {
            facts->startB = ParseJournalMs(line + 13, (INT)RecordByteLength(line + 13));
        } else if (StartsWith(line, "Time control,")) {
            facts->exact = facts->exact || !SameBytes(line + 13, "Sudden death");
        } else if (StartsWith(line, "Control,")) {
            facts->exact = TRUE;  // a control of stages charges milliseconds
        } else if (SameBytes(line, "Tenths,yes")) {
            facts->tenths = TRUE;
        } else if (SameBytes(line, "Increment from move 1,yes")) {
            facts->fromMove1 = TRUE;
        }
    }
}

static void PutNumber(TextFile& out, INT value)
{
    char digits[16];
    INT count = 0;
    do {
        digits[count++] = (char)('0' + value % 10);
        value /= 10;
    } while (value > 0 && count < 16);
    while (count > 0) {
        PutRecordBytes(out, &digits[--count], 1);
    }
}

static void PutTwo(TextFile& out, INT value)
{
    char two[2] = {(char)('0' + value / 10 % 10), (char)('0' + value % 10)};
    PutRecordBytes(out, two, 2);
}

// h:mm:ss of whole seconds.
static void PutClock(TextFile& out, INT seconds)
{
    PutNumber(out, seconds / 3600);
    PutRecordBytes(out, ":", 1);
    PutTwo(out, seconds / 60 % 60);
    PutRecordBytes(out, ":", 1);
    PutTwo(out, seconds % 60);
}

// The time as the clock showed it: whole seconds, rounded up where milliseconds are charged, and tenths (rounded
// up) under 10 s when the game showed them.
static void PutShownTime(TextFile& out, INT ms, const JournalFacts& facts)
{
    if (!facts.exact) {
        PutClock(out, ms / 1000);
        return;
    }
    INT tenths = (ms + 99) / 100;
    if (facts.tenths && ms > 0 && tenths < 100) {
        PutClock(out, tenths / 10);
        PutRecordBytes(out, ".", 1);
        PutNumber(out, tenths % 10);
        return;
    }
    PutClock(out, (ms + 999) / 1000);
}

// One press line of the journal (after its mark) as a row of the record: move,side,colour,used_ms,left_ms,clock,
// note. Side A moves first: white.
static void PutRow(TextFile& out, const char* line, BOOL undone, const JournalFacts& facts)
{
    const char* fields[5];
    INT lengths[5];
    INT field = 0;
    fields[0] = line;
    for (const char* c = line;; ++c) {
        if (*c == 0 || (*c == ',' && field < 4)) {
            lengths[field] = (INT)(c - fields[field]);
            if (*c == 0) {
                break;
            }
            fields[++field] = c + 1;
        }
    }
    for (++field; field < 5; ++field) {
        fields[field] = "";
        lengths[field] = 0;
    }
    INT used = ParseJournalMs(fields[2], lengths[2]);
    INT left = ParseJournalMs(fields[3], lengths[3]);
    PutRecordBytes(out, fields[0], (DWORD)lengths[0]);
    PutRecordBytes(out, ",", 1);
    PutRecordBytes(out, fields[1], (DWORD)lengths[1]);
    BOOL sideA = lengths[1] == 1 && fields[1][0] == 'A';
    PutRecordBytes(out, sideA ? ",white," : ",black,", 7);
    if (used >= 0) {
        PutNumber(out, used);
    }
    PutRecordBytes(out, ",", 1);
    if (left >= 0) {
        PutNumber(out, left);
    }
    PutRecordBytes(out, ",", 1);
    if (left >= 0) {
        PutShownTime(out, left, facts);
    }
    PutRecordBytes(out, ",", 1);
    PutRecordBytes(out, fields[4], (DWORD)lengths[4]);
    if (undone) {
        PutRecordBytes(out, lengths[4] ? " undone" : "undone", lengths[4] ? 7 : 6);
    }
    PutRecordBytes(out, "\n", 1);
}

// Writes the record of the journal `in` into `out`: the columns, then a row for each press, an undone press
// marked so.
static void WriteRecordOf(LineReader& in, TextFile& out, const JournalFacts& facts)
{
    char line[LINE_SIZE];
    BOOL presses = FALSE;
    Rewind(in);
    PutRecordBytes(out, CSV_COLUMNS "\n", sizeof CSV_COLUMNS);
    while (ReadLine(in, line, LINE_SIZE)) {
        if (!presses) {
            presses = SameBytes(line, COLUMNS_LINE);
        } else if (line[0] == ' ' || line[0] == UNDONE_MARK) {
            PutRow(out, line + 1, line[0] == UNDONE_MARK, facts);
        }
    }
}

static void PutTag(TextFile& out, const char* name, const char* value, INT length)
{
    PutRecordBytes(out, "[", 1);
    PutRecordBytes(out, name, RecordByteLength(name));
    PutRecordBytes(out, " \"", 2);
    PutRecordBytes(out, value, (DWORD)length);
    PutRecordBytes(out, "\"]\n", 3);
}

static void PutClockTag(TextFile& out, const char* name, INT ms, const JournalFacts& facts)
{
    PutRecordBytes(out, "[", 1);
    PutRecordBytes(out, name, RecordByteLength(name));
    PutRecordBytes(out, " \"", 2);
    PutClock(out, facts.exact ? (ms + 999) / 1000 : ms / 1000);
    PutRecordBytes(out, "\"]\n", 3);
}

// EndDate and EndTime, as the sites that export games name the end: the PGN standard has no tag for it.
static void PutEndTags(TextFile& out, const SYSTEMTIME& ended)
{
    // Digit by digit: yyyy.mm.dd and hh:mm:ss.
    const UINT dateParts[] = {ended.wYear, ended.wMonth, ended.wDay};
    const UINT timeParts[] = {ended.wHour, ended.wMinute, ended.wSecond};
    char date[11];
    char time[9];
    INT at = 0;
    for (INT i = 0; i < 3; ++i) {
        INT width = i == 0 ? 4 : 2;
        UINT value = dateParts[i];
        for (INT d = width - 1; d >= 0; --d) {
            date[at + d] = (char)('0' + value % 10);
            value /= 10;
        }
        at += width;
        if (i < 2) {
            date[at++] = '.';
        }
    }
    at = 0;
    for (INT i = 0; i < 3; ++i) {
        time[at] = (char)('0' + timeParts[i] / 10 % 10);
        time[at + 1] = (char)('0' + timeParts[i] % 10);
        at += 2;
        if (i < 2) {
            time[at++] = ':';
        }
    }
    PutTag(out, "EndDate", date, 10);
    PutTag(out, "EndTime", time, 8);
}

// The game's facts as a PGN game without moves: the seven tags every PGN game has ("?" where the clock cannot
// know), the start and (where known) the end, the control, the result and how the game ended, and each clock at
// the start. Side A moves first: White.
static void WriteHeaderFileOf(TextFile& out, const JournalFacts& facts, const char* result, const SYSTEMTIME* ended)
{
    const char* score = "*";
    const char* termination = "unterminated";
    if (SameBytes(result, "Side A's time ran out")) {
        score = "0-1";
        termination = "time forfeit";
    } else if (SameBytes(result, "Side B's time ran out")) {
        score = "1-0";
        termination = "time forfeit";
    } else if (SameBytes(result, "interrupted")) {
        termination = "emergency";
    }
    char date[11] = "????.??.??";
    char time[9] = "??:??:??";
    if (RecordByteLength(facts.started) == 19) {
        for (INT i = 0; i < 10; ++i) {
            date[i] = facts.started[i] == '-' ? '.' : facts.started[i];
        }
        for (INT i = 0; i < 8; ++i) {
            time[i] = facts.started[11 + i];
        }
    }
    PutTag(out, "Event", "?", 1);
    PutTag(out, "Site", "?", 1);
    PutTag(out, "Date", date, 10);
    PutTag(out, "Round", "?", 1);
    PutTag(out, "White", "?", 1);
    PutTag(out, "Black", "?", 1);
    PutTag(out, "Result", score, (INT)RecordByteLength(score));
    PutTag(out, "Time", time, 8);
    if (ended) {
        PutEndTags(out, *ended);
    }
    // A quote or backslash cannot stand in a tag's value unescaped; the control's text has neither.
    BOOL plain = TRUE;
    for (const char* c = facts.control; *c; ++c) {
        plain = plain && *c != '"' && *c != '\\';
    }
    PutTag(out, "TimeControl", plain ? facts.control : "?", plain ? (INT)RecordByteLength(facts.control) : 1);
    PutTag(out, "Termination", termination, (INT)RecordByteLength(termination));
    // The TimeControl tag has no form for it: a tag of the clock's own, said only when on.
    if (facts.fromMove1) {
        PutTag(out, "IncrementTiming", "before each move", 16);
    }
    if (facts.startA >= 0) {
        PutClockTag(out, "WhiteClock", facts.startA, facts);
    }
    if (facts.startB >= 0) {
        PutClockTag(out, "BlackClock", facts.startB, facts);
    }
    PutRecordBytes(out, "\n", 1);
    PutRecordBytes(out, score, RecordByteLength(score));
    PutRecordBytes(out, "\n", 1);
}

// Writes the header file beside the record `name` (<stamp>.csv), which took a name whose .pgn was free. A
// header file that cannot be written leaves the record as it is, and is said.
static void WriteHeaderFile(const WCHAR* folder, const WCHAR* name, const JournalFacts& facts, const char* result,
                            const SYSTEMTIME* ended)
{
    WCHAR path[MAX_PATH];
    CopyWide(path, name, MAX_PATH);
    INT length = WideLength(path);
    if (length < 4) {
        return;
    }
    wsprintfW(path + length - 4, u".pgn");
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        SayRecordProblem(folder, path, GetLastError());
        return;
    }
    SetUpRecordText(finishOut, file);
    WriteHeaderFileOf(finishOut, facts, result, ended);
    FlushRecordText(finishOut);
    if (finishOut.failed) {
        SayRecordProblem(folder, path, finishOut.error);
    }
    CloseHandle(file);
}

// ---- Finishing a journal ----

INT FinishJournal(HANDLE journal, HANDLE part, const WCHAR* folder, const WCHAR* journalPath, const WCHAR* partPath,
                  const WCHAR* stamp, const char* missingResult, const SYSTEMTIME* ended, WCHAR* name,
                  DWORD* error)
{
    journalReader.file = journal;
    JournalSummary summary;
    Summarize(journalReader, &summary, missingResult);
    if (!summary.started) {
        return FINISH_EMPTY;
    }
    JournalFacts facts;
    ReadFacts(journalReader, &facts);
    SetUpRecordText(finishOut, part);
    WriteRecordOf(journalReader, finishOut, facts);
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
    WriteHeaderFile(folder, name, facts, summary.result, ended);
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
    } else if (SameBytes(first, CSV_COLUMNS) || SameBytes(first, RECORD_MAGIC)) {
        // A finished record (of this or an earlier version), cut off as it took its name: where it has that name
        // too, the hidden one goes. Its header file was not written yet, and the facts for it are gone with the
        // journal: the record is kept without one.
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
            INT finished = FinishJournal(file, partFile, folder, path, partName, stamp, "interrupted", nullptr, record,
                                          &error);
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
