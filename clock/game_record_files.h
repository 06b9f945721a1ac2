// SPDX-License-Identifier: MIT
// Inside the game records: what game_record.cpp, game_record_files.cpp and game_record_finish.cpp share.
#pragma once

#include <win/platform.h>

#define LINE_SIZE 192  // room for the longest line of a journal: "PGN TimeControl," and a control's text
#define RECORD_BUFFER_SIZE 4096
// Names tried for a journal, or for the records of one start second, before the folder counts as unusable.
#define MAX_NAME_TRIES 100000
#define STAMP_LENGTH 17  // 2026-12-23_194005
#define UNDONE_MARK 'u'
#define JOURNAL_MAGIC "Pendrall game journal"
#define RECORD_MAGIC "Pendrall game record"
#define COLUMNS_LINE "Move,Side,Used,Left,Note"  // where a journal's presses begin, and an earlier record's
// A finished record's first line: its columns, which any spreadsheet or CSV tool reads as they stand.
#define CSV_COLUMNS "move,side,colour,used_ms,left_ms,clock,note"

// A file written through a buffer; a failed write is kept, and later writes are dropped.
struct TextFile {
    HANDLE file;
    char buffer[RECORD_BUFFER_SIZE];
    DWORD used;
    BOOL failed;
    DWORD error;
    DWORD total;  // bytes put since it was set up
};

void SetUpRecordText(TextFile& out, HANDLE file);
void FlushRecordText(TextFile& out);
void PutRecordBytes(TextFile& out, const char* bytes, DWORD count);
// The line as ASCII (a unit above 0x7F as '?'), then a line break.
void PutRecordLine(TextFile& out, const WCHAR* line);

INT WideLength(const WCHAR* text);
BOOL SameWide(const WCHAR* a, const WCHAR* b);
// At most `size` - 1 units, always ended.
void CopyWide(WCHAR* to, const WCHAR* from, INT size);

// One line on stderr, "pendrall: <what><path>[...][: <reason>]".
void SayRecordLine(LPCWSTR what, LPCWSTR path, BOOL cutShort, LPCWSTR reason);
// Says once on stderr, with `path` and the reason for `error`, and once in the status line (ShowRecordNotice),
// that records cannot be kept in `folder`; the same problem with the same folder again is not said again.
void SayRecordProblem(LPCWSTR folder, LPCWSTR path, DWORD error);

// <data folder>/games, made when `create` is set and it is missing; FALSE, with `folder` naming what could not be
// used and *error why, when there is no usable folder.
BOOL GamesFolder(WCHAR* folder, BOOL create, DWORD* error);
// 2026-12-23_194005
void FormatRecordStamp(WCHAR* stamp, const SYSTEMTIME& time);
// Moves the finished file `from` to <folder>/<stamp>.csv, or that name with -2, -3, ... when it or its .pgn is taken;
// `name` (MAX_PATH) receives the name.
BOOL MoveRecordToFreeName(const WCHAR* folder, const WCHAR* from, const WCHAR* stamp, WCHAR* name);
// The .part name beside a journal: the same with ".writing" replaced; FALSE for another name.
BOOL RecordPartName(const WCHAR* journal, WCHAR* part);
// Locks the whole file for this handle, or fails at once when another open file holds it.
BOOL LockRecordFile(HANDLE file);

#define FINISH_DONE 0
#define FINISH_EMPTY 1  // no start tap stands: nothing to keep
#define FINISH_FAILED 2
// Finishes the locked journal `journal` through the empty, locked file `part` beside it: FINISH_DONE with the
// record's `name`, FINISH_EMPTY, or FINISH_FAILED with *error (the journal, or the finished record under the
// journal's hidden name, is left for the next start). `missingResult` is the result of a journal naming none;
// `ended` is when the game ended, null where that is not known (a journal an earlier run left).
INT FinishJournal(HANDLE journal, HANDLE part, const WCHAR* folder, const WCHAR* journalPath, const WCHAR* partPath,
                  const WCHAR* stamp, const char* missingResult, const SYSTEMTIME* ended, WCHAR* name,
                  DWORD* error);
