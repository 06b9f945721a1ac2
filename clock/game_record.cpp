// SPDX-License-Identifier: MIT
// The game record. From the start tap on, each press is appended as one line to a hidden journal in the games
// folder, `.<start time>-<n>.writing`, which this run holds locked; a `.<start time>-<n>.part` beside it is made
// at the same time. At the game's end the record is written whole into the .part file, synced, moved over the
// journal (so the journal and the finished record never both exist) and then moved to the start time's name, a
// name no other record has. A journal left by a run that ended without this is finished at the next start, with
// the result "interrupted".
#include <win/platform.h>

#include "game_record.h"
#include "game_record_files.h"
#include "settings_store.h"
#include "time_control.h"
#include "control_text.h"

static TextFile recordOut;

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

static const WCHAR* const modeNames[] = {u"Sudden death", u"Fischer", u"Bronstein", u"Simple delay"};

// The game's control in the PGN form, with each side's starting time as set up (Adjust clocks may have set it
// before the start tap).
static void FormatRecordControl(WCHAR* text, INT size, const GameState& start)
{
    ControlPlan plan = gamePlan;
    if (!start.planned) {
        PlanFromStoredValues(&plan, start.timeControl, start.playMinutes, start.playMinutesB,
                             start.incrementMs / 1000, start.stage2Moves, start.stage2Ms / 60000);
        plan.stages[0].msA = (start.timeControl ? start.exactA + 999 : start.remainingA * 1000) / 1000 * 1000;
        plan.stages[0].msB = (start.timeControl ? start.exactB + 999 : start.remainingB * 1000) / 1000 * 1000;
    }
    if (!FormatPgnControl(&plan, text, size)) {
        wsprintfW(text, u"?");
    }
}

// The result stands in the header; the journal holds "unfinished" there until the record is finished.
static void WriteHeader(TextFile& out, const GameState& start, const SYSTEMTIME& started)
{
    WCHAR line[LINE_SIZE];
    WCHAR time[24];
    PutRecordLine(out, u"Pendrall game record");
    wsprintfW(line, u"Started,%04i-%02i-%02i %02i:%02i:%02i", started.wYear, started.wMonth, started.wDay,
              started.wHour, started.wMinute, started.wSecond);
    PutRecordLine(out, line);
    wsprintfW(line, u"Time control,%s", modeNames[start.timeControl & 3]);
    PutRecordLine(out, line);
    // A control of stages is named whole, in the PGN form a TimeControl tag carries.
    // Only a line the record's reader takes whole: a longer control is left to the lines below.
    WCHAR control[LINE_SIZE - 10];
    WCHAR controlLine[LINE_SIZE];
    if (start.planned && FormatPgnControl(&gamePlan, control, LINE_SIZE - 10)) {
        wsprintfW(controlLine, u"Control,%s", control);
        PutRecordLine(out, controlLine);
    }
    if (start.timeControl != TC_SUDDEN_DEATH) {
        wsprintfW(line, u"Increment or delay,%i s", start.incrementMs / 1000);
        PutRecordLine(out, line);
    }
    // Said only when on, so records of the usual after-each-press increment read as before.
    if (start.timeControl == TC_FISCHER && start.incrementFromMove1) {
        PutRecordLine(out, u"Increment from move 1,yes");
    }
    if (start.stage2Moves > 0) {
        wsprintfW(line, u"Second stage,+%i min after move %i", start.stage2Ms / 60000, start.stage2Moves);
        PutRecordLine(out, line);
    }
    FormatMs(time, start.timeControl || start.planned ? start.exactA : start.remainingA * 1000);
    wsprintfW(line, u"Side A start,%s", time);
    PutRecordLine(out, line);
    FormatMs(time, start.timeControl || start.planned ? start.exactB : start.remainingB * 1000);
    wsprintfW(line, u"Side B start,%s", time);
    PutRecordLine(out, line);
    // What the finished record's header file needs and the lines above do not say.
    if ((start.timeControl != TC_SUDDEN_DEATH || start.planned) && start.showTenths) {
        PutRecordLine(out, u"Tenths,yes");
    }
    FormatRecordControl(control, CONTROL_LINE_SIZE, start);
    wsprintfW(controlLine, u"PGN TimeControl,%s", control);
    PutRecordLine(out, controlLine);
    PutRecordLine(out, u"Result,unfinished");
    PutRecordLine(out, u"");
    PutRecordLine(out, u"Move,Side,Used,Left,Note");
}

// A correction's note names the side's move and clock before it; its Left column holds the new clock.
static void FormatCorrectionNote(WCHAR* note, const PressEntry& entry)
{
    const GameState& b = entry.before;
    WCHAR old[24];
    INT oldMs = b.timeControl != TC_SUDDEN_DEATH || b.planned ? (entry.side ? b.exactA : b.exactB)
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

static void FormatEntry(WCHAR* line, const PressEntry& entry)
{
    static const WCHAR* const notes[] = {u"start", u"", u"correction", u"flag"};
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
    FormatRecordStamp(journalStamp, started);
    for (INT n = 1; n <= MAX_NAME_TRIES; ++n) {
        wsprintfW(journalPath, u"%s/.%s-%i.writing", gamesFolder, journalStamp, n);
        RecordPartName(journalPath, partPath);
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
        LockRecordFile(journal);
        LockRecordFile(part);
        SetUpRecordText(recordOut, journal);
        PutRecordBytes(recordOut, JOURNAL_MAGIC, sizeof JOURNAL_MAGIC - 1);
        PutRecordBytes(recordOut, "\n", 1);
        WriteHeader(recordOut, start, started);
        FlushRecordText(recordOut);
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
    SetUpRecordText(recordOut, journal);
    PutRecordLine(recordOut, text);
    FlushRecordText(recordOut);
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
        // Up to the moment the time ran out, not to the tick that saw it.
        last.usedMs = TurnTimeUsed();
        last.leftMs = 0;
        RecordPress(last);
    }
    // A record that could not be written on to the end is finished as interrupted.
    if (!journalFailed) {
        AppendResult(flagged);
    }
    WCHAR name[MAX_PATH];
    DWORD error = 0;
    SYSTEMTIME ended;
    GetLocalTime(&ended);
    INT finished = FinishJournal(journal, part, gamesFolder, journalPath, partPath, journalStamp, "interrupted",
                                 &ended, name, &error);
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
