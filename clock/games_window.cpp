// SPDX-License-Identifier: MIT
// The games window (Tools > Games...): the recorded games, newest first, and the picture of the selected one,
// with Export PGN and Delete. Everything here runs only while the window is open: the list holds names alone,
// and a record is read when it is shown.
#include <win/platform.h>

#include "clock.h"
#include "control_text.h"
#include "display.h"
#include "game_record_files.h"
#include "merge_clock.h"
#include "record_read.h"
#include "resource.h"
#include "shell.h"

#include <algorithm>

// ShowList opens and reads a record for each row it shows, so this number also bounds the files
// read at every change of selection.
#define LIST_ROWS 4
#define PICTURE_CLASS u"PendrallGamePicture"

static std::vector<std::u16string> gameFiles;  // the records' paths, newest first
// Index into gameFiles, or -1 when there are no games. Code that looks up a path with it has to
// know first that a game is selected.
static INT selectedGame;
static RecordGame shownGame;
// TRUE only while shownGame holds a record that was read successfully; PictureWndProc paints plain
// grey otherwise.
static BOOL shownRead;
static WCHAR gamesPath[MAX_PATH];
// 1 between the first and second press of Delete. It changes through ArmDelete, which keeps the
// button's label in step, and is cleared as the window opens.
static BYTE deleteArmed;

// ---- The list ----

static void ListGames(void)
{
    // Emptied before the folder is looked up, so a failure below leaves no games rather than the
    // list of an earlier call.
    gameFiles.clear();
    DWORD error = 0;
    if (!GamesFolder(gamesPath, FALSE, &error)) {
        return;
    }
    WCHAR pattern[MAX_PATH + 8];
    wsprintfW(pattern, u"%s/*.csv", gamesPath);
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(pattern, &found);
    if (find == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        // A hidden file is a game being written; a folder in a record's place is no record.
        if (found.cFileName[0] != u'.' && !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            // The search returns bare names, so the folder is put in front to make a path the
            // readers can open.
            gameFiles.push_back(std::u16string(gamesPath) + u"/" + found.cFileName);
        }
    } while (FindNextFileW(find, &found));
    FindClose(find);
    // Named by their start times: the newest sorts last.
    std::sort(gameFiles.begin(), gameFiles.end(), [](const std::u16string& a, const std::u16string& b) {
        // All the paths share one folder prefix, so comparing them whole compares the file names.
        return a > b;
    });
}

static std::u16string Widen(const std::string& text)
{
    std::u16string wide;
    for (char c : text) {
        wide.push_back((char16_t)(unsigned char)c < 0x80 ? (char16_t)c : u'?');
    }
    return wide;
}

// "2026-12-23 19:40  300+2  1-0  41": date, control, result and moves.
static std::u16string GameLine(const RecordGame& game)
{
    std::string date = game.date;
    std::replace(date.begin(), date.end(), '.', '-');
    // The first five characters of the time drop its seconds: "19:40:05" becomes "19:40". A
    // shorter or empty time is taken as it is.
    std::string line = date + " " + game.time.substr(0, 5) + "  " + game.control + "  " + game.result + "  " +
                       std::to_string(RecordMoveCount(game));
    return Widen(line);
}

static void ShowList(HWND dialog)
{
    std::u16string text;
    if (gameFiles.empty()) {
        WCHAR none[128];
        LoadStringW(appInstance, IDS_GAMES_NONE, none, 128);
        text = none;
    }
    // Keeps the selected game on the second row where it can, with the newer one above it. With 10
    // games, selecting 5 gives min(4, 6) = 4 and shows 4 to 7; selecting 9 gives min(8, 6) = 6 and
    // shows 6 to 9. With fewer games than rows the limit is negative and the outer max brings it
    // to 0.
    INT top = std::max(0, std::min(selectedGame - 1, (INT)gameFiles.size() - LIST_ROWS));
    for (INT i = top; i < (INT)gameFiles.size() && i < top + LIST_ROWS; ++i) {
        RecordGame game;
        std::string why;
        // A record that cannot be read keeps its row as "?", so the rows still match the indexes
        // of gameFiles and the game can still be selected and deleted.
        std::u16string line = ReadGameRecord(gameFiles[(size_t)i].c_str(), &game, &why) ? GameLine(game) : u"?";
        if (!text.empty()) {
            text += u"\r\n";
        }
        text += (i == selectedGame ? u"> " : u"  ") + line;
    }
    SetDlgItemTextW(dialog, IDC_GAMES_LIST, text.c_str());
}

// Reads the selected game for its picture.
static void ShowSelected(HWND dialog)
{
    // Both are reset first, so an empty list or a failed read leaves the earlier game out of the
    // picture.
    shownRead = FALSE;
    shownGame = RecordGame();
    if (selectedGame >= 0 && selectedGame < (INT)gameFiles.size()) {
        std::string why;
        shownRead = ReadGameRecord(gameFiles[(size_t)selectedGame].c_str(), &shownGame, &why);
    }
    ShowList(dialog);
    // This only marks the picture for repainting. PictureWndProc draws later from shownGame and
    // shownRead, so both must be final by now.
    InvalidateRect(GetDlgItem(dialog, IDC_GAMES_PICTURE), nullptr, TRUE);
}

// ---- The picture ----

struct PictureMove {
    INT usedMs;
    INT leftMs;
    BOOL flag;
    BOOL corrected;  // a correction of this side's clock came before this move
};

// Each side's moves in order (the flag's move last), with the corrections noted on the move after them.
static void SideMoves(const RecordGame& game, BYTE side, std::vector<PictureMove>* moves)
{
    // Carried from a correction to the side's next move and then cleared: several corrections in a
    // row give one mark, and one after the side's last move gives none.
    BOOL corrected = FALSE;
    for (const RecordRow& row : game.rows) {
        if (row.side != side || row.undone) {
            continue;
        }
        if (row.kind == PRESS_CORRECTION) {
            corrected = TRUE;
        } else if (row.kind == PRESS_MOVE || row.kind == PRESS_FLAG) {
            // Negative times become 0, so DrawBand never gets a bar of negative height or a line
            // below the band.
            moves->push_back(PictureMove{std::max(row.usedMs, 0), std::max(row.leftMs, 0), row.kind == PRESS_FLAG,
                                         corrected});
            corrected = FALSE;
        }
    }
}

static void Fill(HDC dc, INT left, INT top, INT right, INT bottom, COLORREF colour)
{
    // Callers may pass empty boxes, such as the bar of a move that used no time; they draw
    // nothing. Right and bottom are exclusive, as in FillRect.
    if (right <= left || bottom <= top) {
        return;
    }
    RECT box = {left, top, right, bottom};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &box, brush);
    DeleteObject(brush);
}

// A COLORREF holds blue, green and red from the high byte to the low one, so these are green,
// magenta and red.
#define PICTURE_STAGE_COLOUR ((COLORREF)0x00A000)
#define PICTURE_CORRECTION_COLOUR ((COLORREF)0xC000C0)
#define PICTURE_FLAG_COLOUR ((COLORREF)0x0000E0)

// One side's band: its moves' used times as bars from the bottom, its time left as a line, the stage changes,
// corrections and the flag marked.
static void DrawBand(HDC dc, const RECT& band, const std::vector<PictureMove>& moves, INT slots, INT maxUsed,
                     INT maxLeft, const std::vector<INT>& stageMoves, BOOL light, INT thick)
{
    Fill(dc, band.left, band.top, band.right, band.bottom, light ? COLOR_SIDE_A : COLOR_SIDE_B);
    INT width = band.right - band.left;
    INT height = band.bottom - band.top;
    // The bars take the other side's colour, to stand out from the band's own ground.
    COLORREF bar = light ? COLOR_SIDE_B : COLOR_SIDE_A;
    COLORREF line = light ? (COLORREF)0x000000 : (COLORREF)0xFFFFFF;
    // -1 means no move has been drawn yet, which relies on the band not starting left of 0.
    INT lastX = -1;
    INT lastY = 0;
    for (size_t i = 0; i < moves.size(); ++i) {
        // Each edge is worked out from the full width, not by adding up a rounded slot width, so
        // the slots fill the band without drift: a width of 100 in 3 slots gives edges at 0, 33,
        // 66 and 100.
        INT x0 = band.left + (INT)((int64_t)width * (INT)i / slots);
        INT x1 = band.left + (INT)((int64_t)width * ((INT)i + 1) / slots);
        // Narrow slots go without the gap, which would otherwise take up much of the bar.
        INT gap = x1 - x0 > 3 ? 1 : 0;
        // The product needs 64 bits: an hour is 3,600,000 ms, and times a height of 600 that is
        // already past the range of an INT. The longest move of the game fills the whole height.
        INT barHeight = maxUsed > 0 ? (INT)((int64_t)moves[i].usedMs * height / maxUsed) : 0;
        Fill(dc, x0, band.bottom - barHeight, x1 - gap, band.bottom, bar);
        if (moves[i].corrected) {
            Fill(dc, x0, band.top, x0 + thick, band.bottom, PICTURE_CORRECTION_COLOUR);
        }
        if (moves[i].flag) {
            Fill(dc, x0, band.top, x1, band.top + 3 * thick, PICTURE_FLAG_COLOUR);
        }
        // The time left after the move, a step of the line at the move's middle.
        INT x = (x0 + x1) / 2;
        // The line's own thickness is taken off the height, so the full maxLeft lands on band.top
        // and no time left lands just inside the bottom. With height 100, thick 1 and half of
        // maxLeft left, y is bottom - 1 - 49.
        INT y = band.bottom - thick - (maxLeft > 0 ? (INT)((int64_t)moves[i].leftMs * (height - thick) / maxLeft) : 0);
        if (lastX >= 0) {
            // The upright part of the step, at the previous move's middle. The time left can rise
            // as well as fall, so the two levels are put in order first; the added thickness
            // closes the corner.
            Fill(dc, lastX, std::min(lastY, y), lastX + thick, std::max(lastY, y) + thick, line);
            Fill(dc, lastX, y, x + thick, y + thick, line);
        } else {
            Fill(dc, x0, y, x + thick, y + thick, line);
        }
        lastX = x;
        lastY = y;
    }
    for (INT stageEnd : stageMoves) {
        // A stage end is drawn only when a move was played after it. With 50 slots over a width of
        // 500, the end at move 40 falls at 400, between the bars of moves 40 and 41.
        if (stageEnd > 0 && stageEnd < slots) {
            INT x = band.left + (INT)((int64_t)width * stageEnd / slots);
            for (INT y = band.top; y < band.bottom; y += 4 * thick) {
                Fill(dc, x, y, x + thick, std::min(y + 2 * thick, (INT)band.bottom), PICTURE_STAGE_COLOUR);
            }
        }
    }
}

// The moves that end the control's stages: 40 for "40/5400+30:1800+30".
static void StageEnds(const std::string& control, std::vector<INT>* ends)
{
    ControlPlan plan;
    std::u16string wide = Widen(control);
    // A control that does not parse leaves the list empty, and the picture is drawn without stage
    // marks.
    if (!ParsePgnControl(wide.c_str(), &plan, nullptr)) {
        return;
    }
    INT total = 0;
    // The last stage is left out, as no stage follows it. The move counts add up: stages of 40 and
    // 20 moves before the last one give 40 and 60.
    for (INT i = 0; i + 1 < plan.stageCount; ++i) {
        total += plan.stages[i].moves;
        ends->push_back(total);
    }
}

void DrawGamePicture(HDC dc, const RECT& area, const RecordGame& game)
{
    std::vector<PictureMove> a;
    std::vector<PictureMove> b;
    SideMoves(game, 1, &a);
    SideMoves(game, 0, &b);
    // Both bands share the slots and the scales below, so the sides can be compared move by move.
    // The minimum of 1 keeps DrawBand from dividing by zero for a game without moves.
    INT slots = std::max<INT>(1, (INT)std::max(a.size(), b.size()));
    INT maxUsed = 1;
    INT maxLeft = 1;
    for (const std::vector<PictureMove>* side : {&a, &b}) {
        for (const PictureMove& move : *side) {
            maxUsed = std::max(maxUsed, move.usedMs);
            maxLeft = std::max(maxLeft, move.leftMs);
        }
    }
    // Takes in the rows SideMoves leaves out too, such as corrections and undone moves, so the
    // scale covers the highest time in the record.
    for (const RecordRow& row : game.rows) {
        maxLeft = std::max(maxLeft, row.leftMs);
    }
    std::vector<INT> stages;
    StageEnds(game.control, &stages);
    // One pixel at 96 dots per inch and two at 192; the maximum keeps lines visible on a coarser
    // display.
    INT thick = std::max(1, GetDeviceCaps(dc, LOGPIXELSY) / 96);
    INT middle = (area.top + area.bottom) / 2;
    RECT top = {area.left, area.top, area.right, middle};
    RECT bottom = {area.left, middle + thick, area.right, area.bottom};
    Fill(dc, area.left, middle, area.right, middle + thick, (COLORREF)0x000000);
    DrawBand(dc, top, a, slots, maxUsed, maxLeft, stages, TRUE, thick);
    DrawBand(dc, bottom, b, slots, maxUsed, maxLeft, stages, FALSE, thick);
}

static LRESULT CALLBACK PictureWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    PAINTSTRUCT paint;
    // BeginPaint also marks the window as painted; without it WM_PAINT would keep coming. It has
    // to be paired with EndPaint on both paths.
    HDC dc = BeginPaint(window, &paint);
    RECT area;
    GetClientRect(window, &area);
    if (shownRead) {
        DrawGamePicture(dc, area, shownGame);
    } else {
        FillRect(dc, &area, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
    }
    EndPaint(window, &paint);
    return 0;
}

// ---- Export and delete ----

static std::u16string DialogText(HWND dialog, INT id)
{
    WCHAR text[MAX_PATH * 2];
    GetDlgItemTextW(dialog, id, text, MAX_PATH * 2);
    return text;
}

// Writes `text` to the new file `path`; an existing file is never replaced.
static BOOL WriteNewFile(const WCHAR* path, const std::string& text, std::string* why)
{
    // CREATE_NEW checks and creates in one step, so a file made by another program in the meantime
    // is not overwritten either.
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *why = GetLastError() == ERROR_FILE_EXISTS ? "the file is there already" : "the file cannot be made";
        return FALSE;
    }
    DWORD written = 0;
    BOOL ok = WriteFile(file, text.data(), (DWORD)text.size(), &written, nullptr) && written == text.size();
    // Closed before the deletion below, which would fail while this unshared handle is open.
    CloseHandle(file);
    if (!ok) {
        // A partly written file is removed; left behind, it would make the next try at the same
        // name fail as already there.
        DeleteFileW(path);
        *why = "the file cannot be written";
    }
    return ok;
}

static void SayResult(HWND dialog, UINT format, const std::u16string& detail)
{
    WCHAR pattern[128];
    WCHAR caption[64];
    LoadStringW(appInstance, format, pattern, 128);
    LoadStringW(appInstance, IDS_GAMES_ERROR, caption, 64);
    std::u16string text(pattern);
    // The detail is put in by hand rather than through wsprintfW, so its length is not limited by
    // a buffer and a percent sign in it stays plain text. A pattern without "%s" is shown as it
    // is.
    size_t at = text.find(u"%s");
    if (at != std::u16string::npos) {
        text.replace(at, 2, detail);
    }
    MessageBoxW(dialog, text.c_str(), caption, MB_OK);
}

// OnGamesCommand opens this dialog only with a game selected, and the lookups by selectedGame
// below depend on that.
static INT_PTR CALLBACK ExportDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    if (message == WM_INITDIALOG) {
        PlaceDialog(dialog, 3);
        std::u16string to = gameFiles[(size_t)selectedGame];
        // Cuts the four characters of ".csv" that the search pattern asked for, so "x.csv" is
        // offered as "x-with-clock.pgn" beside the record.
        to.resize(to.size() - 4);
        SetDlgItemTextW(dialog, IDC_EXPORT_TO, (to + u"-with-clock.pgn").c_str());
        return TRUE;
    }
    if (message != WM_COMMAND) {
        return FALSE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    if (LOWORD(wParam) != IDOK) {
        return FALSE;
    }
    std::u16string game = DialogText(dialog, IDC_EXPORT_GAME);
    std::u16string to = DialogText(dialog, IDC_EXPORT_TO);
    const WCHAR* record = gameFiles[(size_t)selectedGame].c_str();
    std::string output, note, why;
    // With the game field left empty the output comes from the record alone; otherwise the record
    // is merged with the named game file.
    BOOL made = game.empty() ? RecordHeaderText(record, &output, &why)
                             : MergeClockFiles(record, game.c_str(), &output, &note, &why);
    if (made) {
        made = WriteNewFile(to.c_str(), output, &why);
    }
    if (!made) {
        SayResult(dialog, IDS_GAMES_CANNOT_EXPORT, Widen(why));
        // The dialog stays open after a failure, so the names can be corrected and tried again.
        return TRUE;
    }
    SayResult(dialog, IDS_GAMES_EXPORTED, to + (note.empty() ? u"" : u"\r\n" + Widen(note)));
    EndDialog(dialog, IDOK);
    return TRUE;
}

static void DeleteSelected(HWND dialog)
{
    std::u16string csv = gameFiles[(size_t)selectedGame];
    std::u16string pgn = csv.substr(0, csv.size() - 4) + u".pgn";
    // The record goes first: if it cannot be deleted, its header file and the list stay as they
    // were.
    if (!DeleteFileW(csv.c_str())) {
        SayResult(dialog, IDS_GAMES_CANNOT_DELETE, u"");
        return;
    }
    // Its header file goes with it, when it is a file.
    DWORD attributes = GetFileAttributesW(pgn.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileW(pgn.c_str());
    }
    gameFiles.erase(gameFiles.begin() + selectedGame);
    // The index stays, so the next older game moves into the selection. After the oldest of 3 is
    // deleted, min(2, 1) selects the new last one; after the only game, min(0, -1) gives -1.
    selectedGame = std::min(selectedGame, (INT)gameFiles.size() - 1);
}

static void ArmDelete(HWND dialog, BYTE armed)
{
    deleteArmed = armed;
    WCHAR text[64];
    LoadStringW(appInstance, armed ? IDS_GAMES_DELETE_AGAIN : IDS_GAMES_DELETE, text, 64);
    SetDlgItemTextW(dialog, IDC_GAMES_DELETE, text);
}

static void OnGamesCommand(HWND dialog, WORD command)
{
    BOOL any = selectedGame >= 0 && selectedGame < (INT)gameFiles.size();
    if (command == IDC_GAMES_DELETE && any) {
        // A record is deleted on the second press: one slip of the stylus loses nothing.
        if (deleteArmed) {
            DeleteSelected(dialog);
            // Disarmed whether or not the deletion worked, so every deletion takes two fresh
            // presses.
            ArmDelete(dialog, 0);
            ShowSelected(dialog);
        } else {
            ArmDelete(dialog, 1);
        }
        return;
    }
    // Any other command takes the first press back, so a Delete armed on one game cannot remove
    // another after a move through the list.
    if (deleteArmed) {
        ArmDelete(dialog, 0);
    }
    // The list runs from newest to oldest, so a newer game has the lower index. At either end the
    // command does nothing.
    if (command == IDC_GAMES_NEWER && selectedGame > 0) {
        --selectedGame;
        ShowSelected(dialog);
    } else if (command == IDC_GAMES_OLDER && selectedGame + 1 < (INT)gameFiles.size()) {
        ++selectedGame;
        ShowSelected(dialog);
    } else if (command == IDC_GAMES_EXPORT && any) {
        RunDialog(dialog, IDD_EXPORT_PGN, ExportDlgProc);
    }
}

static INT_PTR CALLBACK GamesDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    switch (message) {
    case WM_INITDIALOG:
        PlaceDialog(dialog, 3);
        deleteArmed = 0;
        // Must run before the selection and the folder text are set, since it fills both gameFiles
        // and gamesPath.
        ListGames();
        selectedGame = gameFiles.empty() ? -1 : 0;
        if (gamesPath[0]) {
            SetDlgItemTextW(dialog, IDC_GAMES_FOLDER, gamesPath);
        } else {
            WCHAR none[128];
            LoadStringW(appInstance, IDS_GAMES_NO_FOLDER, none, 128);
            SetDlgItemTextW(dialog, IDC_GAMES_FOLDER, none);
        }
        ShowSelected(dialog);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        OnGamesCommand(dialog, LOWORD(wParam));
        return TRUE;
    default:
        return FALSE;
    }
}

LRESULT OnGames(HWND window)
{
    static BOOL registered = FALSE;
    if (!registered) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = PictureWndProc;
        wc.hInstance = appInstance;
        wc.lpszClassName = PICTURE_CLASS;
        // Done before the dialog opens, since a control of an unregistered class cannot be
        // created. A failed registration leaves the flag FALSE and is tried again at the next
        // opening.
        registered = RegisterClassW(&wc);
    }
    // GamesDlgProc takes an empty path to mean there is no folder, so the path of an earlier
    // opening must not remain.
    gamesPath[0] = 0;
    RunDialog(window, IDD_GAMES, GamesDlgProc);
    // Nothing of the games is kept once the window is closed.
    gameFiles = std::vector<std::u16string>();
    shownGame = RecordGame();
    shownRead = FALSE;
    return 0;
}
