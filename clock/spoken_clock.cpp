// SPDX-License-Identifier: MIT
// The speaking clock. Every text comes from the string table, so a translation says it in its own language;
// durations are said as amounts of time, never as a time of day. Nothing here waits: SpeakTextW only queues.
#include <win/platform.h>

#include "resource.h"
#include "settings_store.h"
#include "shell.h"
#include "spoken_clock.h"

// SAY_SIZE is for a full sentence, PART_SIZE for one piece of it, such as a format, a name or a
// duration. Both count the terminator.
#define SAY_SIZE 200
#define PART_SIZE 80

BYTE speechOn;
// The SAY_ bits of the chosen moments, rebuilt by ReadSpeechOptions. The key handlers look at
// speechOn alone.
static BYTE sayMoments;
// The running side's seconds at the last tick that was looked at, and that side: a moment is said when the
// time crosses it, once.
static INT lastSeconds = -1;
// 2 stands for neither side, so the next SpeakTick sees a change of side and just takes a reading.
static BYTE lastSide = 2;

static INT TextLength(LPCWSTR text)
{
    INT length = 0;
    while (text[length]) {
        ++length;
    }
    return length;
}

// Copies at most size - 1 characters and the terminator.
static void CopyText(WCHAR* to, LPCWSTR from, INT size)
{
    INT i = 0;
    for (; i + 1 < size && from[i]; ++i) {
        to[i] = from[i];
    }
    if (size > 0) {
        to[i] = 0;
    }
}

static void LoadText(UINT id, WCHAR* text, INT size)
{
    // A missing string leaves an empty text, so callers go on without a test of their own. `size`
    // must be above 0, because LoadStringW takes 0 as a request for a pointer to the resource.
    if (LoadStringW(appInstance, id, text, size) <= 0) {
        text[0] = 0;
    }
}

void ReadSpeechOptions(void)
{
    static const struct {
        LPCWSTR name;
        BYTE bit;
    } moments[] = {{u"SayMinutes", SAY_MINUTES}, {u"SayLastTen", SAY_LAST_TEN}, {u"SayFlag", SAY_FLAG},
                   {u"SayStage", SAY_STAGE},     {u"SayPause", SAY_PAUSE}};
    speechOn = IsOptionStored(u"Speech") ? 1 : 0;
    // Starts from nothing, so a moment switched off since the last call is dropped.
    sayMoments = 0;
    for (const auto& moment : moments) {
        if (IsOptionStored(moment.name)) {
            sayMoments |= moment.bit;
        }
    }
    // Forgets the last reading, so the time of a new set-up is not compared with that of the game
    // before.
    lastSeconds = -1;
    lastSide = 2;
    if (!speechOn) {
        // Nothing of the service is held while the clock does not speak.
        SpeechClose();
        return;
    }
    {
        WCHAR language[16];
        // The language comes from the same string table as the words, so the two change together.
        LoadText(IDS_SPEECH_LANGUAGE, language, 16);
        SetSpeechLanguage(language);
    }
}

// One amount with its unit, "1 minute" or "4 minutes", appended to `text` after a space.
static void AppendAmount(WCHAR* text, INT size, INT amount, UINT one, UINT many)
{
    WCHAR format[PART_SIZE];
    WCHAR part[PART_SIZE];
    LoadText(amount == 1 ? one : many, format, PART_SIZE);
    wsprintfW(part, format, amount);
    INT length = TextLength(text);
    // The space goes in only after an earlier amount, and only with room for it and the
    // terminator; CopyText then cuts the part to what is left.
    if (length > 0 && length + 1 < size) {
        text[length++] = u' ';
        text[length] = 0;
    }
    CopyText(text + length, part, size - length);
}

// Units that are 0 are left out: 7265 gives 2 hours 1 minute 5 seconds, and 3600 just 1 hour. A
// time of 0 or less would leave no words at all, so it has a text of its own.
void SayDuration(INT seconds, WCHAR* text, INT size)
{
    text[0] = 0;
    if (seconds <= 0) {
        LoadText(IDS_NO_TIME, text, size);
        return;
    }
    INT hours = seconds / 3600;
    INT minutes = seconds / 60 % 60;
    if (hours > 0) {
        AppendAmount(text, size, hours, IDS_ONE_HOUR, IDS_HOURS);
    }
    if (minutes > 0) {
        AppendAmount(text, size, minutes, IDS_ONE_MINUTE, IDS_MINUTES);
    }
    if (seconds % 60 > 0) {
        AppendAmount(text, size, seconds % 60, IDS_ONE_SECOND, IDS_SECONDS);
    }
}

// Under Fischer, Bronstein and simple delay these are the exact times rounded up, so 0 is reached
// only when the time is used up.
static INT SideSeconds(BOOL sideA)
{
    return sideA ? gameState.remainingA : gameState.remainingB;
}

static void SideName(BOOL sideA, WCHAR* text)
{
    LoadText(sideA ? IDS_SIDE_A : IDS_SIDE_B, text, PART_SIZE);
}

// "Side A, 4 minutes 58 seconds"
static void SideTime(BOOL sideA, WCHAR* text, INT size)
{
    WCHAR format[PART_SIZE];
    WCHAR name[PART_SIZE];
    WCHAR duration[PART_SIZE];
    LoadText(IDS_SAY_SIDE_TIME, format, PART_SIZE);
    SideName(sideA, name);
    SayDuration(SideSeconds(sideA), duration, PART_SIZE);
    wsprintfW(text, format, name, duration);
    (void)size;
}

static void SideMove(BOOL sideA, WCHAR* text)
{
    WCHAR format[PART_SIZE];
    WCHAR name[PART_SIZE];
    LoadText(IDS_SAY_SIDE_MOVE, format, PART_SIZE);
    SideName(sideA, name);
    wsprintfW(text, format, name, sideA ? gameState.moveNumberA : gameState.moveNumberB);
}

// Says two sentences as one text, joined the way the translation's format puts it. It goes out
// with SPEAK_PURGE, as the flag does, where the other moments pass 0.
static void SayJoined(LPCWSTR first, LPCWSTR second)
{
    WCHAR format[PART_SIZE];
    // Room for two sentences and the format: 200 * 2 + 80 = 480 characters.
    WCHAR text[SAY_SIZE * 2 + PART_SIZE];
    LoadText(IDS_SAY_JOIN, format, PART_SIZE);
    wsprintfW(text, format, first, second);
    SpeakTextW(text, SPEAK_PURGE);
}

// Any value other than 1 counts as side B.
static BOOL OnMoveIsA(void)
{
    return gameState.activeSide == 1;
}

LRESULT OnSayTimes(HWND window)
{
    (void)window;
    if (!speechOn) {
        return 0;
    }
    WCHAR first[SAY_SIZE];
    WCHAR second[SAY_SIZE];
    SideTime(OnMoveIsA(), first, SAY_SIZE);
    SideTime(!OnMoveIsA(), second, SAY_SIZE);
    SayJoined(first, second);
    return 0;
}

LRESULT OnSayMoves(HWND window)
{
    (void)window;
    if (!speechOn) {
        return 0;
    }
    WCHAR first[SAY_SIZE];
    WCHAR second[SAY_SIZE];
    SideMove(OnMoveIsA(), first);
    SideMove(!OnMoveIsA(), second);
    SayJoined(first, second);
    return 0;
}

static void SayString(UINT id)
{
    WCHAR text[SAY_SIZE];
    LoadText(id, text, SAY_SIZE);
    SpeakTextW(text, 0);
}

// Compares this tick's seconds with the last reading and speaks when a chosen moment was crossed
// in between. The reading is stored before the tests on it, so a tick that says nothing still
// moves the comparison on.
void SpeakTick(void)
{
    if (!speechOn || !(sayMoments & (SAY_MINUTES | SAY_LAST_TEN))) {
        return;
    }
    BOOL sideA = OnMoveIsA();
    INT now = SideSeconds(sideA);
    // After a change of side the stored seconds belong to the other clock, so there is no time
    // before to compare with.
    INT before = lastSide == gameState.activeSide ? lastSeconds : -1;
    lastSide = gameState.activeSide;
    lastSeconds = now;
    // Silent on a first reading, while the same second lasts, when time was gained, and at 0,
    // which is left to SpeakFlag.
    if (before < 0 || now >= before || now <= 0) {
        return;
    }
    // Only the latest moment a tick crossed: a late tick says the time as it is, not every second it skipped.
    if ((sayMoments & SAY_LAST_TEN) && now <= 10) {
        WCHAR format[PART_SIZE];
        WCHAR text[PART_SIZE];
        LoadText(IDS_SAY_COUNT, format, PART_SIZE);
        wsprintfW(text, format, now);
        SpeakTextW(text, 0);
        return;
    }
    INT mark = (before - 1) / 60 * 60;  // the last whole minute below the time before
    // From 241 to 240 the mark is 240 / 60 * 60 = 240 and is said. On the next tick, from 240 to
    // 239, it is 239 / 60 * 60 = 180, not yet reached, so nothing is repeated. 300 is outside the
    // range, so 4 minutes is the highest mark said.
    if ((sayMoments & SAY_MINUTES) && mark >= 60 && mark < 300 && now <= mark) {
        WCHAR format[PART_SIZE];
        WCHAR name[PART_SIZE];
        WCHAR duration[PART_SIZE];
        WCHAR text[SAY_SIZE];
        LoadText(IDS_SAY_SIDE_TIME, format, PART_SIZE);
        SideName(sideA, name);
        SayDuration(mark, duration, PART_SIZE);
        wsprintfW(text, format, name, duration);
        SpeakTextW(text, 0);
    }
}

void SpeakPress(const GameState& before)
{
    // Done before any return, so the next tick starts a fresh comparison even when no stage is
    // said.
    lastSide = 2;
    // The start tap ends no move, and a stage2Moves of 0 means there is no second stage.
    if (!speechOn || !(sayMoments & SAY_STAGE) || before.awaitingStart || gameState.stage2Moves <= 0) {
        return;
    }
    // The side that pressed reached its next stage with this press.
    BOOL pressedA = before.activeSide == 1;
    INT moves = pressedA ? gameState.moveNumberA : gameState.moveNumberB;
    // Tested for equality, so the moves after the stage stay silent: with 40, move 40 speaks and
    // move 41 does not. CreditPress adds the stage's time by the same kind of comparison.
    if (moves != gameState.stage2Moves) {
        return;
    }
    WCHAR format[PART_SIZE];
    WCHAR name[PART_SIZE];
    WCHAR duration[PART_SIZE];
    WCHAR text[SAY_SIZE];
    LoadText(IDS_SAY_STAGE, format, PART_SIZE);
    SideName(pressedA, name);
    SayDuration(gameState.stage2Ms / 1000, duration, PART_SIZE);
    wsprintfW(text, format, name, duration);
    SpeakTextW(text, 0);
}

// Names the side on move as the one whose time ran out, so it must be called while activeSide
// still points at that side.
void SpeakFlag(void)
{
    if (!speechOn || !(sayMoments & SAY_FLAG)) {
        return;
    }
    WCHAR format[PART_SIZE];
    WCHAR name[PART_SIZE];
    WCHAR text[SAY_SIZE];
    LoadText(IDS_SAY_FLAG, format, PART_SIZE);
    SideName(OnMoveIsA(), name);
    wsprintfW(text, format, name);
    SpeakTextW(text, SPEAK_PURGE);
}

// Must be called after the switch, since it says the state `paused` has now.
void SpeakPause(void)
{
    if (speechOn && (sayMoments & SAY_PAUSE)) {
        SayString(gameState.paused ? IDS_SAY_PAUSED : IDS_SAY_RESUMED);
    }
}

void DescribeHalf(BOOL sideA, WCHAR* text, INT size)
{
    WCHAR format[PART_SIZE];
    WCHAR name[PART_SIZE];
    WCHAR colour[PART_SIZE];
    WCHAR duration[PART_SIZE];
    WCHAR state[PART_SIZE];
    BOOL runs = OnMoveIsA() == sideA;
    UINT stateId = IDS_HALF_WAITING;
    // The order decides: the end of the game outranks the rest, and a game still awaiting its
    // start is armed even if it is also paused. The side not on move stays at waiting until the
    // game is over.
    if (gameState.gameOver) {
        stateId = SideSeconds(sideA) <= 0 ? IDS_HALF_FLAG : IDS_HALF_OVER;
    } else if (runs && gameState.awaitingStart) {
        stateId = IDS_HALF_ARMED;
    } else if (runs && gameState.paused) {
        stateId = IDS_HALF_PAUSED;
    } else if (runs) {
        stateId = IDS_HALF_RUNNING;
    }
    LoadText(IDS_HALF_TEXT, format, PART_SIZE);
    SideName(sideA, name);
    LoadText(sideA ? IDS_SIDE_A_COLOUR : IDS_SIDE_B_COLOUR, colour, PART_SIZE);
    SayDuration(SideSeconds(sideA), duration, PART_SIZE);
    LoadText(stateId, state, PART_SIZE);
    // Formatted whole first, since wsprintfW is given no buffer size; CopyText then cuts the text
    // to the caller's.
    WCHAR whole[SAY_SIZE * 2];
    wsprintfW(whole, format, name, colour, duration, sideA ? gameState.moveNumberA : gameState.moveNumberB, state);
    CopyText(text, whole, size);
}
