// SPDX-License-Identifier: MIT
// The time control's line of text: the PGN form with its extension, and the spoken forms (see control_text.h).
#include <win/platform.h>

#include "control.h"
#include "control_text.h"

// The largest time a stage takes in the text, in seconds: 99:59:59.
#define MAX_STAGE_SECONDS (CONTROL_MAX_STAGE_MS / 1000)

namespace {

// The count stops at 65536, which keeps positions well inside INT.
INT TextLength(LPCWSTR text)
{
    INT n = 0;
    while (text[n] && n < 0x10000) {
        n++;
    }
    return n;
}

// A part of the text being read: [pos, end) of `text`, and the first fault found.
struct Reader {
    LPCWSTR text;
    INT pos;
    INT end;
    ControlTextError error;
};

// The first fault stays and later calls change nothing, so a caller may report a general fault
// after a more exact one from Number. The result is FALSE for the caller to return directly.
BOOL Fail(Reader& r, INT start, INT length, INT reason)
{
    if (r.error.reason == CONTROL_ERR_NONE) {
        r.error.start = start;
        r.error.length = length < 0 ? 0 : length;
        r.error.reason = reason;
    }
    return FALSE;
}

BOOL IsDigit(WCHAR c)
{
    return c >= u'0' && c <= u'9';
}

// The end of the part reads as 0, which is neither a digit nor a mark of the grammar, so callers
// need no end check of their own.
WCHAR Peek(const Reader& r)
{
    return r.pos < r.end ? r.text[r.pos] : 0;
}

BOOL Accept(Reader& r, WCHAR c)
{
    if (Peek(r) != c) {
        return FALSE;
    }
    r.pos++;
    return TRUE;
}

// The length of the part from `start` up to the next separator, for an error that names it.
INT PartLength(const Reader& r, INT start)
{
    INT i = start;
    while (i < r.end && r.text[i] != u':' && r.text[i] != u'|' && r.text[i] != u' ' && r.text[i] != u';') {
        i++;
    }
    return i - start;
}

// Reads a whole number of decimal digits in [low, high]; `start` is where the part an error names begins.
BOOL Number(Reader& r, INT low, INT high, INT* value, INT start)
{
    INT first = r.pos;
    int64_t n = 0;
    while (IsDigit(Peek(r))) {
        n = n * 10 + (Peek(r) - u'0');
        // The cap also keeps the 64-bit sum from overflowing on a long run of digits, while the
        // whole run is still consumed so that the error covers it.
        if (n > 1000000000) {
            n = 1000000000;  // already out of every range; keeps reading the digits
        }
        r.pos++;
    }
    if (r.pos == first) {
        return Fail(r, start, PartLength(r, start), CONTROL_ERR_SYNTAX);
    }
    // `value` is written on success alone; after a fault it keeps what the caller put there.
    if (n < low || n > high) {
        return Fail(r, start, r.pos - start, CONTROL_ERR_RANGE);
    }
    *value = (INT)n;
    return TRUE;
}

BOOL AtFieldEnd(const Reader& r)
{
    return r.pos >= r.end || Peek(r) == u':';
}

// One stage field, "[moves/]seconds[(+|d|b)seconds]"; `minutesRule` reads a lone field as the dialog does.
BOOL StageField(Reader& r, ControlStage* stage, BOOL first, BOOL lone, BOOL minutesRule)
{
    INT start = r.pos;
    INT value = 0;
    *stage = ControlStage{};
    // Until a '/' is seen this number may be moves, seconds or minutes, so it gets a wide bound
    // and the exact ones follow. The bound is 359,999 * 60 = 21,599,940, and even 60 times that,
    // 1,295,996,400, fits in an INT when minutes are converted below.
    if (!Number(r, 0, MAX_STAGE_SECONDS * 60, &value, start)) {
        return FALSE;
    }
    if (Accept(r, u'/')) {
        if (value < 1 || value > CONTROL_MAX_MOVES) {
            return Fail(r, start, r.pos - 1 - start, CONTROL_ERR_RANGE);
        }
        stage->moves = value;
        // After a move count the time is in seconds even in the dialog: "40/90" is 40 moves in 90
        // seconds.
        lone = FALSE;
        INT timeStart = r.pos;
        if (!Number(r, 0, MAX_STAGE_SECONDS * 60, &value, timeStart)) {
            return FALSE;
        }
    }
    INT timeEnd = r.pos;
    BOOL seconds = minutesRule && Accept(r, u's');
    // In the dialog a lone number counts as seconds when it is a multiple of 60 from 60 up, else
    // as minutes: "5" is 300 seconds, "90" is 5400 and "300" stays 300. An 's' forces seconds, so
    // "90s" is 90.
    if (lone && minutesRule && !seconds && (value < 60 || value % 60 != 0)) {
        value *= 60;
    }
    if (value < (first ? 1 : 0) || value > MAX_STAGE_SECONDS) {
        return Fail(r, start, timeEnd - start, CONTROL_ERR_RANGE);
    }
    // Side A's fields alone are filled here; SameForSideB or MergeSideB sets side B's afterwards.
    stage->msA = value * 1000;
    WCHAR c = Peek(r);
    BYTE mode = c == u'+' ? STAGE_FISCHER : c == u'd' ? STAGE_SIMPLE_DELAY : c == u'b' ? STAGE_BRONSTEIN : STAGE_NONE;
    if (mode != STAGE_NONE) {
        r.pos++;
        INT incrementStart = r.pos;
        if (!Number(r, 0, CONTROL_MAX_INCREMENT_MS / 1000, &value, incrementStart)) {
            return FALSE;
        }
        stage->mode = mode;
        stage->incrementA = value * 1000;
    }
    // A ':' is left for PgnSide to consume; anything else still standing here, as in "300x",
    // spoils the field.
    if (!AtFieldEnd(r)) {
        return Fail(r, start, PartLength(r, start), CONTROL_ERR_SYNTAX);
    }
    return TRUE;
}

// The extension's last field: "b<periods>x<seconds>", "c<moves>/<seconds>" or "s".
BOOL OvertimeField(Reader& r, ControlPlan* plan)
{
    INT start = r.pos;
    WCHAR kind = Peek(r);
    r.pos++;
    if (kind == u'b') {
        plan->rule = RULE_BYOYOMI;
        INT seconds = 0;
        // When Number has already failed, its fault is the one kept: "b0x30" reports the range of
        // "b0", not the syntax of the whole field.
        if (!Number(r, 1, CONTROL_MAX_PERIODS, &plan->periods, start) || !Accept(r, u'x')) {
            return Fail(r, start, PartLength(r, start), CONTROL_ERR_SYNTAX);
        }
        if (!Number(r, 1, CONTROL_MAX_PERIOD_MS / 1000, &seconds, start)) {
            return FALSE;
        }
        plan->overtimeMs = seconds * 1000;
    } else if (kind == u'c') {
        plan->rule = RULE_CANADIAN;
        INT seconds = 0;
        if (!Number(r, 1, CONTROL_MAX_MOVES, &plan->blockMoves, start) || !Accept(r, u'/')) {
            return Fail(r, start, PartLength(r, start), CONTROL_ERR_SYNTAX);
        }
        if (!Number(r, 1, CONTROL_MAX_BLOCK_MS / 1000, &seconds, start)) {
            return FALSE;
        }
        plan->overtimeMs = seconds * 1000;
    } else {
        plan->rule = RULE_SCRABBLE;
        plan->overtimeMs = SCRABBLE_LOST_MS;
    }
    // Overtime ends a side's part, so "300:s:60" is refused.
    if (r.pos < r.end) {
        return Fail(r, start, PartLength(r, start), CONTROL_ERR_SYNTAX);
    }
    return TRUE;
}

// One side's part of a PGN text, [r.pos, r.end), into side A's fields of `plan`.
BOOL PgnSide(Reader& r, ControlPlan* plan, BOOL minutesRule)
{
    *plan = ControlPlan{};
    INT start = r.pos;
    if (r.pos >= r.end) {
        return Fail(r, start, 0, CONTROL_ERR_EMPTY);
    }
    // These marks leave stageCount at 0, which IsPlanValid requires of both rules.
    if (r.end - r.pos == 1 && (Peek(r) == u'?' || Peek(r) == u'-')) {
        plan->rule = Peek(r) == u'?' ? RULE_UNKNOWN : RULE_COUNT_UP;
        r.pos++;
        return TRUE;
    }
    // The hourglass time is in seconds whatever `minutesRule` says: "*180" is 3 minutes a side.
    if (Accept(r, u'*')) {
        INT seconds = 0;
        if (!Number(r, 1, MAX_STAGE_SECONDS, &seconds, start)) {
            return FALSE;
        }
        if (r.pos < r.end) {
            return Fail(r, start, PartLength(r, start), CONTROL_ERR_SYNTAX);
        }
        plan->rule = RULE_HOURGLASS;
        plan->stageCount = 1;
        plan->stages[0].msA = seconds * 1000;
        return TRUE;
    }
    // A lone field is one with no ':' in its side's part.
    BOOL lone = TRUE;
    for (INT i = r.pos; i < r.end; i++) {
        lone = lone && r.text[i] != u':';
    }
    while (r.pos < r.end) {
        INT fieldStart = r.pos;
        WCHAR c = Peek(r);
        // The overtime letters count once a stage has been read. As the first field they go to
        // StageField, which refuses them for want of a digit.
        if (plan->stageCount > 0 && (c == u'b' || c == u'c' || c == u's')) {
            return OvertimeField(r, plan);
        }
        // A stage without moves takes the rest of the game, so nothing but overtime may follow it:
        // "300:60" fails, while "40/300:60" is two stages.
        if (plan->stageCount > 0 && plan->stages[plan->stageCount - 1].moves == 0) {
            return Fail(r, fieldStart, PartLength(r, fieldStart), CONTROL_ERR_STAGES);
        }
        // This must come before StageField, which writes to the entry at stageCount.
        if (plan->stageCount == CONTROL_MAX_STAGES) {
            return Fail(r, fieldStart, PartLength(r, fieldStart), CONTROL_ERR_STAGES);
        }
        if (!StageField(r, &plan->stages[plan->stageCount], plan->stageCount == 0, lone, minutesRule)) {
            return FALSE;
        }
        plan->stageCount++;
        // A ':' promises another field, so a part that ends with one is refused.
        if (Accept(r, u':') && r.pos >= r.end) {
            return Fail(r, r.pos, 0, CONTROL_ERR_SYNTAX);
        }
    }
    return TRUE;
}

// Side B's part must have side A's shape; its times and increments become side B's.
BOOL MergeSideB(Reader& r, ControlPlan* plan, const ControlPlan& b, INT start)
{
    // Moves, modes and overtime exist once in a plan for both sides, so a side B that differs in
    // them cannot be stored. "300+3|180+2" passes and gives side B 180,000 ms and a 2000 ms
    // increment; "300+3|180" fails on the mode.
    BOOL same = plan->stageCount == b.stageCount && plan->rule == b.rule && plan->periods == b.periods &&
                plan->overtimeMs == b.overtimeMs && plan->blockMoves == b.blockMoves;
    for (INT i = 0; same && i < plan->stageCount; i++) {
        same = plan->stages[i].moves == b.stages[i].moves && plan->stages[i].mode == b.stages[i].mode;
    }
    if (!same) {
        return Fail(r, start, r.end - start, CONTROL_ERR_SIDES);
    }
    for (INT i = 0; i < plan->stageCount; i++) {
        plan->stages[i].msB = b.stages[i].msA;
        plan->stages[i].incrementB = b.stages[i].incrementA;
    }
    return TRUE;
}

// The readers fill side A alone. This must run before IsPlanValid, which would refuse the 0 left
// as side B's time in the first stage.
void SameForSideB(ControlPlan* plan)
{
    for (INT i = 0; i < plan->stageCount; i++) {
        plan->stages[i].msB = plan->stages[i].msA;
        plan->stages[i].incrementB = plan->stages[i].incrementA;
    }
}

BOOL ParsePgnRange(LPCWSTR text, INT begin, INT end, ControlPlan* plan, ControlTextError* error, BOOL minutesRule)
{
    Reader r{text, begin, end, {}};
    INT bar = -1;
    // The bar is looked for before any field is read, so a second one is reported ahead of other
    // faults.
    for (INT i = begin; i < end; i++) {
        if (text[i] == u'|') {
            if (bar >= 0) {
                Fail(r, i, end - i, CONTROL_ERR_SYNTAX);
                break;
            }
            bar = i;
        }
    }
    BOOL ok = r.error.reason == CONTROL_ERR_NONE;
    if (ok) {
        // Side A's reader stops at the bar, so that its last field ends there as it would at the
        // end of the text.
        r.end = bar >= 0 ? bar : end;
        ok = PgnSide(r, plan, minutesRule);
    }
    if (ok) {
        SameForSideB(plan);
    }
    if (ok && bar >= 0) {
        // Side B is read into a plan of its own, again as side A's fields, and MergeSideB moves
        // its times across.
        ControlPlan b;
        r.pos = bar + 1;
        r.end = end;
        ok = PgnSide(r, &b, minutesRule) && MergeSideB(r, plan, b, bar + 1);
    }
    if (ok && !IsPlanValid(plan)) {
        ok = Fail(r, begin, end - begin, CONTROL_ERR_RANGE);
    }
    // `error` is set on failure alone and may be null. After a failure `plan` can hold the part
    // read so far and must not be played.
    if (!ok && error) {
        *error = r.error;
    }
    return ok;
}

// The text without spaces at either end, as [begin, end).
void Trim(LPCWSTR text, INT* begin, INT* end)
{
    *begin = 0;
    *end = TextLength(text);
    // Blank text ends with both positions at its length, which ParseControlText takes as empty.
    while (*begin < *end && (text[*begin] == u' ' || text[*begin] == u'\t')) {
        (*begin)++;
    }
    while (*end > *begin && (text[*end - 1] == u' ' || text[*end - 1] == u'\t')) {
        (*end)--;
    }
}

// The choice changes the meaning: the PGN form puts moves before the slash and seconds after it,
// the spoken form minutes before and moves after. A plain "5+3" goes to the PGN reader, whose rule
// for a lone field makes it 5 minutes and 3 seconds as well.
BOOL IsSpokenText(LPCWSTR text, INT begin, INT end)
{
    if (begin < end && (text[begin] == u'G' || text[begin] == u'g')) {
        return TRUE;
    }
    for (INT i = begin; i < end; i++) {
        if (text[i] == u' ' || text[i] == u'\t' || text[i] == u';') {
            return TRUE;
        }
    }
    return FALSE;
}

void SkipSpaces(Reader& r)
{
    while (Peek(r) == u' ' || Peek(r) == u'\t') {
        r.pos++;
    }
}

// Setting bit 0x20 turns an ASCII capital into its small letter, so `word` must be given in small
// letters. It matches as a prefix, letting "d" take the start of "d5", and a mismatch consumes
// nothing, so the caller can try the next word.
BOOL AcceptWord(Reader& r, const char* word)
{
    INT i = 0;
    while (word[i] && r.pos + i < r.end && (r.text[r.pos + i] | 0x20) == word[i]) {
        i++;
    }
    if (word[i]) {
        return FALSE;
    }
    r.pos += i;
    return TRUE;
}

// A spoken increment or delay, "+30", "inc30", "d5", "b5", for every stage; a second one is refused.
BOOL SpokenIncrement(Reader& r, ControlPlan* plan)
{
    INT start = r.pos;
    BYTE mode = STAGE_NONE;
    if (Accept(r, u'+') || AcceptWord(r, "inc")) {
        mode = STAGE_FISCHER;
    } else if (AcceptWord(r, "d")) {
        mode = STAGE_SIMPLE_DELAY;
    } else if (AcceptWord(r, "b")) {
        mode = STAGE_BRONSTEIN;
    } else {
        return Fail(r, start, PartLength(r, start), CONTROL_ERR_SYNTAX);
    }
    INT seconds = 0;
    if (!Number(r, 0, CONTROL_MAX_INCREMENT_MS / 1000, &seconds, start)) {
        return FALSE;
    }
    AcceptWord(r, "s");
    // The first stage's mode shows whether an increment was already given. Even "+0" sets it, so
    // "+0 +5" is refused.
    if (plan->stages[0].mode != STAGE_NONE) {
        return Fail(r, start, r.pos - start, CONTROL_ERR_SYNTAX);
    }
    // This covers the stages known so far, so it has to run after SpokenStages has read them all.
    for (INT i = 0; i < plan->stageCount; i++) {
        plan->stages[i].mode = mode;
        plan->stages[i].incrementA = seconds * 1000;
    }
    return TRUE;
}

// Minutes in a spoken stage; the first stage needs some.
BOOL SpokenMinutes(Reader& r, INT* ms, BOOL first)
{
    INT start = r.pos;
    INT minutes = 0;
    // The limit is 359,999 / 60 = 5999 minutes, or 359,940,000 ms, which fits in an INT.
    if (!Number(r, first ? 1 : 0, MAX_STAGE_SECONDS / 60, &minutes, start)) {
        return FALSE;
    }
    *ms = minutes * 60000;
    return TRUE;
}

// "G/90", "90/40+30" (stages: minutes/moves joined by '+', the last one's minutes for the rest), "5+3".
BOOL SpokenStages(Reader& r, ControlPlan* plan)
{
    // The slash after the G may be left out: "G90" and "G/90" both give one stage of 90 minutes
    // with moves 0.
    if (AcceptWord(r, "g")) {
        Accept(r, u'/');
        plan->stageCount = 1;
        return SpokenMinutes(r, &plan->stages[0].msA, TRUE);
    }
    // For "90/40+30" the first pass reads 90 minutes and 40 moves and takes the '+', and the
    // second reads 30 minutes, finds no '/' and leaves the loop with two stages.
    for (;;) {
        INT start = r.pos;
        if (plan->stageCount == CONTROL_MAX_STAGES) {
            return Fail(r, start, PartLength(r, start), CONTROL_ERR_STAGES);
        }
        ControlStage& stage = plan->stages[plan->stageCount];
        if (!SpokenMinutes(r, &stage.msA, plan->stageCount == 0)) {
            return FALSE;
        }
        plan->stageCount++;
        if (!Accept(r, u'/')) {
            break;
        }
        INT movesStart = r.pos;
        if (!Number(r, 1, CONTROL_MAX_MOVES, &stage.moves, movesStart)) {
            return FALSE;
        }
        if (!Accept(r, u'+')) {
            // The last stage lasts the rest of the game, so a last stage with moves needs a time after it.
            return Fail(r, r.pos, 0, CONTROL_ERR_SYNTAX);
        }
    }
    // "5+3": after a lone time a '+' is the increment.
    if (plan->stageCount == 1 && Peek(r) == u'+') {
        return SpokenIncrement(r, plan);
    }
    return TRUE;
}

BOOL ParseSpoken(LPCWSTR text, INT begin, INT end, ControlPlan* plan, ControlTextError* error)
{
    Reader r{text, begin, end, {}};
    *plan = ControlPlan{};
    plan->rule = RULE_STAGES;
    BOOL ok = SpokenStages(r, plan);
    // SpokenIncrement either moves forward or fails, so the loop ends. An option needs a ';' or a
    // '+' before it: "G/90;d5" and "G/90 +30" are read, "G/90 d5" is refused.
    while (ok && r.pos < r.end) {
        SkipSpaces(r);
        BOOL option = Accept(r, u';');
        SkipSpaces(r);
        if (!option && Peek(r) != u'+') {
            ok = Fail(r, r.pos, PartLength(r, r.pos), CONTROL_ERR_SYNTAX);
            break;
        }
        ok = SpokenIncrement(r, plan);
    }
    if (ok) {
        SameForSideB(plan);
        if (!IsPlanValid(plan)) {
            ok = Fail(r, begin, end - begin, CONTROL_ERR_RANGE);
        }
    }
    if (!ok && error) {
        *error = r.error;
    }
    return ok;
}

// Appends `add` to text[*length], within `size`; FALSE when it does not fit.
BOOL Append(WCHAR* text, INT size, INT* length, LPCWSTR add)
{
    INT n = TextLength(add);
    // The extra 1 is the terminator. With size 8 and 5 characters present, 2 more fit and 3 do
    // not; when they do not, nothing is written.
    if (*length + n + 1 > size) {
        return FALSE;
    }
    // The terminator is copied too but not counted in the length, so the text is whole after each
    // call and the next one writes over it.
    for (INT i = 0; i <= n; i++) {
        text[*length + i] = add[i];
    }
    *length += n;
    return TRUE;
}

BOOL WholeSeconds(INT ms)
{
    return ms % 1000 == 0;
}

// One side's part in the PGN form; `dialog` marks a lone base time that would read as minutes with "s".
BOOL FormatSide(const ControlPlan* plan, BOOL sideB, BOOL dialog, WCHAR* text, INT size, INT* length)
{
    // wsprintfW is not told the size. The longest form holds two INTs of at most 11 characters
    // each and a few marks, well under 48.
    WCHAR part[48];
    if (plan->rule == RULE_UNKNOWN || plan->rule == RULE_COUNT_UP) {
        return Append(text, size, length, plan->rule == RULE_UNKNOWN ? u"?" : u"-");
    }
    if (plan->rule == RULE_HOURGLASS) {
        INT ms = sideB ? plan->stages[0].msB : plan->stages[0].msA;
        wsprintfW(part, u"*%i", ms / 1000);
        return WholeSeconds(ms) && Append(text, size, length, part);
    }
    // This mirrors PgnSide, where a field is lone when its part has no ':'; a second stage or an
    // overtime field would add one.
    BOOL lone = plan->stageCount == 1 && plan->rule == RULE_STAGES;
    for (INT i = 0; i < plan->stageCount; i++) {
        const ControlStage& stage = plan->stages[i];
        INT ms = sideB ? stage.msB : stage.msA;
        INT increment = sideB ? stage.incrementB : stage.incrementA;
        // The text has no fractions of a second, so a plan with 1500 ms is refused rather than
        // rounded to another control.
        if (!WholeSeconds(ms) || !WholeSeconds(increment)) {
            return FALSE;
        }
        if ((i > 0 && !Append(text, size, length, u":"))) {
            return FALSE;
        }
        if (stage.moves > 0) {
            wsprintfW(part, u"%i/", stage.moves);
            if (!Append(text, size, length, part)) {
                return FALSE;
            }
        }
        INT seconds = ms / 1000;
        // The same test as in StageField, so the text reads back as the same time: 90 seconds
        // becomes "90s" in the dialog, as "90" would return as 90 minutes, while 300 needs no
        // mark.
        BOOL readsAsMinutes = lone && stage.moves == 0 && (seconds < 60 || seconds % 60 != 0);
        wsprintfW(part, dialog && readsAsMinutes ? u"%is" : u"%i", seconds);
        if (!Append(text, size, length, part)) {
            return FALSE;
        }
        // The mode decides, not the increment, so a Fischer stage of 0 seconds is written "+0" and
        // keeps its mode when read again.
        if (stage.mode != STAGE_NONE) {
            LPCWSTR form = stage.mode == STAGE_FISCHER ? u"+%i" : stage.mode == STAGE_SIMPLE_DELAY ? u"d%i" : u"b%i";
            wsprintfW(part, form, increment / 1000);
            if (!Append(text, size, length, part)) {
                return FALSE;
            }
        }
    }
    if (plan->rule == RULE_BYOYOMI) {
        wsprintfW(part, u":b%ix%i", plan->periods, plan->overtimeMs / 1000);
        return WholeSeconds(plan->overtimeMs) && Append(text, size, length, part);
    }
    if (plan->rule == RULE_CANADIAN) {
        wsprintfW(part, u":c%i/%i", plan->blockMoves, plan->overtimeMs / 1000);
        return WholeSeconds(plan->overtimeMs) && Append(text, size, length, part);
    }
    if (plan->rule == RULE_SCRABBLE) {
        return Append(text, size, length, u":s");
    }
    return TRUE;
}

// Times and increments are the fields kept per side, so they alone decide whether a '|' and side
// B's part are written.
BOOL SidesDiffer(const ControlPlan* plan)
{
    for (INT i = 0; i < plan->stageCount; i++) {
        const ControlStage& stage = plan->stages[i];
        if (stage.msA != stage.msB || stage.incrementA != stage.incrementB) {
            return TRUE;
        }
    }
    return FALSE;
}

BOOL FormatPlan(const ControlPlan* plan, WCHAR* text, INT size, BOOL dialog)
{
    if (size < 1) {
        return FALSE;
    }
    text[0] = 0;
    INT length = 0;
    // Validity comes first because FormatSide trusts stageCount as its loop bound.
    BOOL ok = IsPlanValid(plan) && FormatSide(plan, FALSE, dialog, text, size, &length);
    if (ok && SidesDiffer(plan)) {
        ok = Append(text, size, &length, u"|") && FormatSide(plan, TRUE, dialog, text, size, &length);
    }
    // A failure midway leaves part of a control in the buffer, so it is emptied; the caller gets
    // the whole text or none.
    if (!ok) {
        text[0] = 0;
    }
    return ok;
}

}  // namespace

BOOL FormatPgnControl(const ControlPlan* plan, WCHAR* text, INT size)
{
    return FormatPlan(plan, text, size, FALSE);
}

BOOL FormatControlText(const ControlPlan* plan, WCHAR* text, INT size)
{
    return FormatPlan(plan, text, size, TRUE);
}

BOOL ParsePgnControl(LPCWSTR text, ControlPlan* plan, ControlTextError* error)
{
    // Spaces are not trimmed here, so one at either end is a syntax fault. A lone number is in
    // seconds: "5" is 5 seconds, not 5 minutes.
    INT end = TextLength(text);
    if (end == 0) {
        if (error) {
            *error = ControlTextError{0, 0, CONTROL_ERR_EMPTY};
        }
        return FALSE;
    }
    return ParsePgnRange(text, 0, end, plan, error, FALSE);
}

BOOL ParseControlText(LPCWSTR text, ControlPlan* plan, ControlTextError* error)
{
    INT begin = 0;
    INT end = 0;
    Trim(text, &begin, &end);
    if (begin == end) {
        if (error) {
            *error = ControlTextError{begin, 0, CONTROL_ERR_EMPTY};
        }
        return FALSE;
    }
    // Both readers get the whole text with a range instead of a trimmed copy, so the error's start
    // counts from the beginning of what was typed, leading spaces included.
    if (IsSpokenText(text, begin, end)) {
        return ParseSpoken(text, begin, end, plan, error);
    }
    return ParsePgnRange(text, begin, end, plan, error, TRUE);
}
