// SPDX-License-Identifier: MIT
// The press log and the game record: one UTF-8 text file a game under <data folder>\games, named by the start
// tap's local time, written whole under a hidden name first and then moved to a name no other record has.
#include <win/platform.h>

#include "press_log.h"
#include "settings_store.h"
#include "time_control.h"

PressEntry pressLog[MAX_PRESSES];
INT pressCount;

// The presses below this index stand: a correction was made after them.
static INT undoFloor;
static BYTE recordWritten;
// Set once a press found the log full: the last logged press is then not the last press, and undo stops.
static BYTE logFull;
static SYSTEMTIME recordStart;

#define LINE_SIZE 160
#define RECORD_BUFFER_SIZE 8192
#define MAX_NAME_TRIES 100

DWORD GameTime(DWORD now)
{
    DWORD paused = gameState.paused ? now - gameState.pausedSince : 0;
    return now - gameState.pausedTotal - paused;
}

void ClearPressLog(void)
{
    pressCount = 0;
    undoFloor = 0;
    recordWritten = 0;
    logFull = 0;
}

void LogPress(const GameState& before, DWORD now, BYTE kind, BYTE side, INT move)
{
    if (pressCount == 0) {
        GetLocalTime(&recordStart);
    }
    if (pressCount >= MAX_PRESSES) {
        logFull = 1;
        return;
    }
    PressEntry& entry = pressLog[pressCount++];
    entry.before = before;
    entry.pressTick = now;
    entry.gameTime = GameTime(now);
    entry.kind = kind;
    entry.side = side;
    entry.move = move;
    // The exact controls' turn as charged, so that used, left and what was credited agree to the ms.
    if (kind == PRESS_START) {
        entry.usedMs = 0;
    } else if (IsExactControl()) {
        entry.usedMs = TurnTimeUsed();
    } else {
        entry.usedMs = entry.gameTime - before.turnStart;
    }
    if (IsExactControl()) {
        entry.leftMs = side ? gameState.exactA : gameState.exactB;
    } else {
        entry.leftMs = (side ? gameState.remainingA : gameState.remainingB) * 1000;
    }
}

void LogCorrection(const GameState& before)
{
    DWORD now = GetTickCount();
    for (BYTE side = 1;; side = 0) {
        LogPress(before, now, PRESS_CORRECTION, side, side ? gameState.moveNumberA : gameState.moveNumberB);
        if (side == 0) {
            break;
        }
    }
    if (before.timeControl != gameState.timeControl || before.incrementMs != gameState.incrementMs) {
        BYTE side = gameState.activeSide;
        LogPress(gameState, now, PRESS_CONTROL, side, side ? gameState.moveNumberA : gameState.moveNumberB);
    }
    undoFloor = pressCount;
}

BOOL PopPress(PressEntry* entry)
{
    if (pressCount <= undoFloor || logFull) {
        return FALSE;
    }
    *entry = pressLog[--pressCount];
    return TRUE;
}

// ---- Writing ----

struct RecordFile {
    HANDLE file;
    char buffer[RECORD_BUFFER_SIZE];
    DWORD used;
    BOOL failed;
};

static RecordFile record;

static void Flush(void)
{
    DWORD written = 0;
    if (record.used && !WriteFile(record.file, record.buffer, record.used, &written, nullptr)) {
        record.failed = TRUE;
    }
    record.used = 0;
}

// The record is ASCII, so each UTF-16 unit is its own byte.
static void WriteLine(const WCHAR* line)
{
    for (const WCHAR* c = line; *c; ++c) {
        if (record.used + 2 > RECORD_BUFFER_SIZE) {
            Flush();
        }
        record.buffer[record.used++] = (char)(*c < 0x80 ? *c : '?');
    }
    record.buffer[record.used++] = '\n';
}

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

static const WCHAR* const modeNames[] = {u"Sudden death", u"Fischer", u"Bronstein", u"Simple delay"};

static void WriteHeader(BOOL flagged)
{
    WCHAR line[LINE_SIZE];
    WCHAR time[24];
    WriteLine(u"Pendrall game record");
    wsprintfW(line, u"Started,%04i-%02i-%02i %02i:%02i:%02i", recordStart.wYear, recordStart.wMonth, recordStart.wDay,
              recordStart.wHour, recordStart.wMinute, recordStart.wSecond);
    WriteLine(line);
    const GameState& start = pressLog[0].before;
    wsprintfW(line, u"Time control,%s", modeNames[start.timeControl & 3]);
    WriteLine(line);
    if (start.timeControl != TC_SUDDEN_DEATH) {
        wsprintfW(line, u"Increment or delay,%i s", start.incrementMs / 1000);
        WriteLine(line);
    }
    // Said only when on, so records of the usual after-each-press increment read as before.
    if (start.timeControl == TC_FISCHER && start.incrementFromMove1) {
        WriteLine(u"Increment from move 1,yes");
    }
    if (start.stage2Moves > 0) {
        wsprintfW(line, u"Second stage,+%i min after move %i", start.stage2Ms / 60000, start.stage2Moves);
        WriteLine(line);
    }
    FormatMs(time, start.timeControl ? start.exactA : start.remainingA * 1000);
    wsprintfW(line, u"Side A start,%s", time);
    WriteLine(line);
    FormatMs(time, start.timeControl ? start.exactB : start.remainingB * 1000);
    wsprintfW(line, u"Side B start,%s", time);
    WriteLine(line);
    if (flagged) {
        wsprintfW(line, u"Result,Side %s's time ran out", SideName(gameState.activeSide));
    } else {
        wsprintfW(line, u"Result,unfinished");
    }
    WriteLine(line);
    WriteLine(u"");
    WriteLine(u"Move,Side,Used,Left,Note");
}

// A correction's note names the side's move and clock before it; its Left column holds the new clock.
static void FormatCorrectionNote(WCHAR* note, const PressEntry& entry)
{
    const GameState& b = entry.before;
    WCHAR old[24];
    INT oldMs = b.timeControl != TC_SUDDEN_DEATH ? (entry.side ? b.exactA : b.exactB)
                                                 : (entry.side ? b.remainingA : b.remainingB) * 1000;
    FormatMs(old, oldMs);
    wsprintfW(note, u"correction from move %i at %s", entry.side ? b.moveNumberA : b.moveNumberB, old);
}

static void FormatControlNote(WCHAR* note, const PressEntry& entry)
{
    const GameState& now = entry.before;
    INT seconds = now.incrementMs / 1000;
    if (now.timeControl == TC_SUDDEN_DEATH) {
        wsprintfW(note, u"control changed to Sudden death");
    } else if (now.timeControl == TC_FISCHER) {
        wsprintfW(note, u"control changed to Fischer %i s %s each move", seconds,
                  now.incrementFromMove1 ? u"before" : u"after");
    } else {
        wsprintfW(note, u"control changed to %s %i s", modeNames[now.timeControl & 3], seconds);
    }
}

static void WriteEntry(const PressEntry& entry)
{
    static const WCHAR* const notes[] = {u"start", u"", u"correction", u"flag"};
    WCHAR line[LINE_SIZE];
    WCHAR used[24];
    WCHAR left[24];
    WCHAR note[LINE_SIZE / 2];
    FormatMs(used, (INT)entry.usedMs);
    FormatMs(left, entry.leftMs);
    wsprintfW(note, u"%s", notes[entry.kind & 3]);
    if (entry.kind == PRESS_CORRECTION) {
        used[0] = 0;
        FormatCorrectionNote(note, entry);
    } else if (entry.kind == PRESS_CONTROL) {
        used[0] = 0;
        left[0] = 0;
        FormatControlNote(note, entry);
    }
    wsprintfW(line, u"%i,%s,%s,%s,%s", entry.move, SideName(entry.side), used, left, note);
    WriteLine(line);
}

// <data folder>\games, made when missing; FALSE when there is no such folder.
static BOOL GamesFolder(WCHAR* folder)
{
    if (!SHGetSpecialFolderPathW(nullptr, folder, CSIDL_APPDATA, TRUE)) {
        return FALSE;
    }
    INT length = 0;
    while (folder[length]) {
        ++length;
    }
    if (length + 40 >= MAX_PATH) {
        return FALSE;
    }
    wsprintfW(folder + length, u"\\games");
    return CreateDirectoryW(folder, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// Moves the finished file to the start time's name, or that name with -2, -3, ... when it is taken.
static BOOL MoveToFreeName(const WCHAR* folder, const WCHAR* temporary)
{
    WCHAR name[MAX_PATH];
    for (INT attempt = 1; attempt <= MAX_NAME_TRIES; ++attempt) {
        INT length = wsprintfW(name, u"%s\\%04i-%02i-%02i_%02i%02i%02i", folder, recordStart.wYear,
                               recordStart.wMonth, recordStart.wDay, recordStart.wHour, recordStart.wMinute,
                               recordStart.wSecond);
        if (attempt > 1) {
            length += wsprintfW(name + length, u"-%i", attempt);
        }
        wsprintfW(name + length, u".csv");
        if (MoveFileExW(temporary, name, MOVEFILE_WRITE_THROUGH)) {
            return TRUE;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            return FALSE;
        }
    }
    return FALSE;
}

static BOOL GameStarted(void)
{
    for (INT i = 0; i < pressCount; ++i) {
        if (pressLog[i].kind == PRESS_START) {
            return TRUE;
        }
    }
    return FALSE;
}

void WriteGameRecord(BOOL flagged)
{
    if (recordWritten || !GameStarted()) {
        return;
    }
    recordWritten = 1;
    DWORD keep = 1;
    if (AccessSettingDword(u"KeepGameRecords", &keep, 0) && keep == 0) {
        return;
    }
    WCHAR folder[MAX_PATH];
    WCHAR temporary[MAX_PATH];
    if (!GamesFolder(folder)) {
        return;
    }
    // One hidden name for the file being written: a write cut off leaves at most this, and the next write
    // replaces it.
    wsprintfW(temporary, u"%s\\.writing", folder);
    // A write cut off as its file took its name may have left the hidden name on that finished record too:
    // removed first, it is never written through.
    DeleteFileW(temporary);
    record.file = CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (record.file == INVALID_HANDLE_VALUE) {
        return;
    }
    record.used = 0;
    record.failed = FALSE;
    WriteHeader(flagged);
    for (INT i = 0; i < pressCount; ++i) {
        WriteEntry(pressLog[i]);
    }
    if (flagged) {
        PressEntry last = {};
        last.kind = PRESS_FLAG;
        last.side = gameState.activeSide;
        last.move = gameState.activeSide ? gameState.moveNumberA : gameState.moveNumberB;
        // Up to the moment the time ran out, not to the tick that saw it.
        last.usedMs = TurnTimeUsed();
        last.leftMs = 0;
        WriteEntry(last);
    }
    Flush();
    BOOL whole = !record.failed && FlushFileBuffers(record.file);
    CloseHandle(record.file);
    if (!whole || !MoveToFreeName(folder, temporary)) {
        DeleteFileW(temporary);
    }
}
