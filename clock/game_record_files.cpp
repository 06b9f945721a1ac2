// SPDX-License-Identifier: MIT
// What the game records share: their buffered text, the games folder and the names in it, and what went wrong
// with them, said once on stderr and once in the status line.
#include <win/platform.h>

#include "display.h"
#include "game_record.h"
#include "game_record_files.h"
#include "shell.h"
#include "resource.h"

// Text for a record gathers in a TextFile's fixed buffer and reaches the file when the buffer
// fills or the caller flushes, with a failed write kept in the TextFile for the caller to find.
// The naming functions check or make the games folder, build stamps, and move a finished file to a
// name nobody has taken. They report failure through an error code, which a caller can pass on to
// be said on stderr. Saying it also sets a flag that a later call with a window turns into a
// status notice. The last problem said and that flag are static state shared by all records, with
// no locking.
#define NOTICE_MS 6000

// ---- Buffered text ----

void SetUpRecordText(TextFile& out, HANDLE file)
{
    out.file = file;
    out.used = 0;
    out.failed = FALSE;
    out.error = 0;
    out.total = 0;
}

// Must be called once more after the last put, since a partly filled buffer is not written by
// itself. The buffer is emptied even after a failure, so callers can go on putting bytes without
// overrunning it; the first error stays in out.error.
void FlushRecordText(TextFile& out)
{
    DWORD written = 0;
    if (out.used && !out.failed && !WriteFile(out.file, out.buffer, out.used, &written, nullptr)) {
        out.failed = TRUE;
        out.error = GetLastError();
    }
    out.used = 0;
}

void PutRecordBytes(TextFile& out, const char* bytes, DWORD count)
{
    for (DWORD i = 0; i < count; ++i) {
        if (out.used == RECORD_BUFFER_SIZE) {
            FlushRecordText(out);
        }
        out.buffer[out.used++] = bytes[i];
    }
    // Counts bytes accepted, including those dropped after a failed write, so it is not proof of
    // what is in the file.
    out.total += count;
}

// The record is ASCII, so each UTF-16 unit is its own byte.
void PutRecordLine(TextFile& out, const WCHAR* line)
{
    for (const WCHAR* c = line; *c; ++c) {
        char byte = (char)(*c < 0x80 ? *c : '?');
        PutRecordBytes(out, &byte, 1);
    }
    PutRecordBytes(out, "\n", 1);
}

// ---- Saying what went wrong, once ----

static BYTE noticePending;
// Only the latest problem is remembered: two problems that alternate are said each time they
// change.
static DWORD saidError;
static WCHAR saidFolder[MAX_PATH];

// Also right when one text is a prefix of the other: "ab" and "abc" stop with 0 against 'c', which
// differ.
BOOL SameWide(const WCHAR* a, const WCHAR* b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// `size` counts the closing zero and must be at least 1: a size of 18 copies up to 17 units.
void CopyWide(WCHAR* to, const WCHAR* from, INT size)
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
            // A surrogate pair is joined into one code point: D83D DE00 gives 0x10000 + (0x3D <<
            // 10) + 0x200 = 0x1F600. Looking at c[1] is within bounds, as at worst it is the
            // closing zero.
            code = 0x10000 + ((code - 0xD800) << 10) + (c[1] - 0xDC00);
            ++c;
        } else if (code >= 0xD800 && code < 0xE000) {
            // Half a pair has no UTF-8 form, so U+FFFD stands in for it.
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
        // A character goes in whole or not at all, and at least one byte stays free, which
        // SayRecordLine needs for its line break.
        if (*length + count >= size) {
            return;
        }
        for (INT i = 0; i < count; ++i) {
            out[(*length)++] = bytes[i];
        }
    }
}

void SayRecordLine(LPCWSTR what, LPCWSTR path, BOOL cutShort, LPCWSTR reason)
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

void SayRecordProblem(LPCWSTR folder, LPCWSTR path, DWORD error)
{
    if (error == saidError && SameWide(folder, saidFolder)) {
        return;
    }
    saidError = error;
    CopyWide(saidFolder, folder, MAX_PATH);
    SayRecordLine(u"cannot keep the game record in ", path, error == ERROR_FILENAME_EXCED_RANGE, Reason(error));
    noticePending = 1;
}

void ShowRecordNotice(HWND window)
{
    if (noticePending) {
        noticePending = 0;
        ShowStatusNotice(window, ProgramText(IDS_NOT_RECORDED), NOTICE_MS);
    }
}


// ---- Names ----

INT WideLength(const WCHAR* text)
{
    INT length = 0;
    while (text[length]) {
        ++length;
    }
    return length;
}

BOOL GamesFolder(WCHAR* folder, BOOL create, DWORD* error)
{
    if (!SHGetSpecialFolderPathW(nullptr, folder, CSIDL_APPDATA, create)) {
        *error = GetLastError();
        return FALSE;
    }
    // Checked before anything is appended. The 6 is "/games"; with MAX_PATH at 260, a data folder
    // of 213 units passes and one of 214 fails.
    INT length = WideLength(folder);
    // Room for the folder's own name and the longest name in it.
    if (length + 6 + 40 >= MAX_PATH) {
        *error = ERROR_FILENAME_EXCED_RANGE;
        return FALSE;
    }
    // Slashes, as the host names its folders, so that a message names the folder as the user knows it.
    wsprintfW(folder + length, u"/games");
    // An existing name is accepted here even if it is a file; the attributes below decide whether
    // it is a folder.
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

void FormatRecordStamp(WCHAR* stamp, const SYSTEMTIME& time)
{
    wsprintfW(stamp, u"%04i-%02i-%02i_%02i%02i%02i", time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute,
              time.wSecond);
}

// For a stamp 2026-12-23_194005 the names tried are that, then with -2, -3 and so on. On failure
// the reason is in GetLastError, which FinishJournal reads.
BOOL MoveRecordToFreeName(const WCHAR* folder, const WCHAR* from, const WCHAR* stamp, WCHAR* name)
{
    for (INT attempt = 1; attempt <= MAX_NAME_TRIES; ++attempt) {
        INT length = wsprintfW(name, u"%s/%s", folder, stamp);
        if (attempt > 1) {
            length += wsprintfW(name + length, u"-%i", attempt);
        }
        // The header file beside it takes the same name: a name whose .pgn is taken is passed over too.
        wsprintfW(name + length, u".pgn");
        if (GetFileAttributesW(name) != INVALID_FILE_ATTRIBUTES) {
            continue;
        }
        wsprintfW(name + length, u".csv");
        // Without MOVEFILE_REPLACE_EXISTING the move itself tests whether the .csv is taken, so no
        // other record is overwritten even if the name is taken just before.
        if (MoveFileExW(from, name, MOVEFILE_WRITE_THROUGH)) {
            return TRUE;
        }
        // Only a taken name is worth another try; other errors end the search with their code
        // intact.
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            return FALSE;
        }
    }
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
}

BOOL RecordPartName(const WCHAR* journal, WCHAR* part)
{
    INT length = WideLength(journal);
    // The length test comes first so that the suffix is not looked for before the start of the
    // text.
    if (length < 8 || !SameWide(journal + length - 8, u".writing")) {
        return FALSE;
    }
    CopyWide(part, journal, MAX_PATH);
    wsprintfW(part + length - 8, u".part");
    return TRUE;
}


BOOL LockRecordFile(HANDLE file)
{
    // A zero offset with the largest length covers the whole file, including bytes appended later.
    // Failing at once lets start-up pass over a journal whose game still runs instead of waiting
    // for it.
    OVERLAPPED whole = {};
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 0xFFFFFFFF, 0xFFFFFFFF, &whole);
}
