// SPDX-License-Identifier: MIT
// The main window procedure and the routing of its commands.
#include <win/platform.h>

#include "clock.h"
#include "display.h"
#include "palette.h"
#include "resource.h"
#include "dialogs.h"
#include "shell.h"
#include "main_window.h"
#include "spoken_clock.h"
#include "presets.h"

typedef LRESULT (*CommandHandler)(HWND window);

struct CommandRoute {
    WORD id;
    CommandHandler handler;
};

// The drop-down buttons IDM_NEWGAME_MENU and IDM_TOOLS_MENU have no entry: the menu bar opens their popups itself.
static const CommandRoute commandRoutes[] = {
    {IDM_CLOSE, OnClose},
    {IDM_ABOUT, OnAbout},
    {IDM_PLAY_SETUP_GAME, OnPlaySetupGame},
    {IDM_EXIT, OnExit},
    {IDM_SET_PLAY_TIME, OnSetPlayTime},
    {IDM_PAUSE, TogglePause},
    {IDM_OPTIONS, OnOptions},
    // The keyboard alone.
    {IDM_PRESS_SIDE_A, OnPressSideA},
    {IDM_PRESS_SIDE_B, OnPressSideB},
    {IDM_PRESS_ARMED, OnPressArmed},
    {IDM_PRESS_PAUSE, OnPressPause},
    {IDM_TIME_CONTROL, OnTimeControl},
    {IDM_UNDO_PRESS, OnUndoPress},
    {IDM_ADJUST_CLOCKS, OnAdjustClocks},
    {IDM_MOVE_TIMES, OnMoveTimes},
    {IDM_GAMES, OnGames},
    {IDM_SAY_TIMES, OnSayTimes},
    {IDM_SAY_MOVES, OnSayMoves},
    {IDM_SPEECH_CONTRAST, OnSpeechContrast},
    {IDM_FACE_TO_FACE, OnFaceToFace},
};

// Only the low word names the command, so a menu item, a button and an accelerator with one id act alike.
static LRESULT OnCommand(HWND window, WPARAM wParam, LPARAM lParam)
{
    WORD id = LOWORD(wParam);
    for (const CommandRoute& route : commandRoutes) {
        if (route.id == id) {
            return route.handler(window);
        }
    }
    // The menu's fixed-time games and presets are one table of their own.
    if (StartMenuGame(window, id) || OnPresetCommand(window, id)) {
        return 0;
    }
    return DefWindowProcW(window, WM_COMMAND, wParam, lParam);
}

static LRESULT OnDestroy(HWND window)
{
    TeardownGame(window);
    PostQuitMessage(0);
    return 0;
}

// Back from a dialog or another program, the shell state of start-up returns.
static LRESULT OnSetFocus(HWND window)
{
    SHFullScreen(window, MAIN_SHELL_STATE);
    return 0;
}

// The whole board is drawn, whatever the update region.
static LRESULT OnPaint(HWND window)
{
    PAINTSTRUCT paint = {};
    HDC dc = BeginPaint(window, &paint);
    PaintBoard(dc);
    EndPaint(window, &paint);
    return 0;
}

// The screen was laid out again at another size or dpi: the pictures for its dpi, then the board at its size.
static LRESULT OnResized(HWND window)
{
    ReloadBoardBitmaps();
    MatchMenuBarPictures(window);
    return OnBoardResized(window);
}

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        return ResetGame(window);
    case WM_DESTROY:
        return OnDestroy(window);
    case WM_SETFOCUS:
        return OnSetFocus(window);
    case WM_PAINT:
        return OnPaint(window);
    case WM_TIMER:
        // Only the clock timer posts here; the keep-awake timer has a callback of its own.
        return OnClockTick(window);
    case WM_SIZE:
        return OnResized(window);
    case WM_LBUTTONDOWN:
        return OnTap(window, LOWORD(lParam), HIWORD(lParam));
    case WM_COMMAND:
        return OnCommand(window, wParam, lParam);
    case WM_SETTINGCHANGE:
        return OnDesktopLookChange(window);
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}
