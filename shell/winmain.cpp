// SPDX-License-Identifier: MIT
// Start-up, the message loop and the clean-up at exit.
#include <win/platform.h>

#include "game_record.h"
#include "resource.h"
#include "shell.h"
#include "main_window.h"

#define NAME_BUFFER_SIZE 100

HINSTANCE appInstance;
HANDLE instanceMutex;
HBITMAP knightLightBitmap;
HBITMAP knightDarkBitmap;
HBITMAP turnMarkerBitmap;
HBITMAP heartBitmap;
INT pictureDpi = 96;
INT turnMarkerDpi = 96;

BOOL RegisterMainClass(HINSTANCE instance, LPCWSTR className)
{
    WNDCLASSW windowClass = {};
    // No CS_DBLCLKS: every stylus-down, however quick, must arrive as WM_LBUTTONDOWN.
    windowClass.style = 0;
    windowClass.lpfnWndProc = MainWndProc;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = (HBRUSH)GetStockObject(LTGRAY_BRUSH);
    windowClass.lpszClassName = className;
    return RegisterClassW(&windowClass);
}

struct ScaledPictures {
    INT dpi;
    WORD knightLight;
    WORD knightDark;
    WORD heart;
    WORD pause;
    WORD turnMarker;
    INT turnMarkerDpi;
};

// The knights, the heart and the pause button come drawn for each of these dpis; at any other dpi the display
// fits the nearest set to it.
static const ScaledPictures scaledPictures[] = {
    {96, IDB_KNIGHT_LIGHT, IDB_KNIGHT_DARK, IDB_HEART, IDB_PAUSE, IDB_TURN_MARKER, 96},
    {144, IDB_KNIGHT_LIGHT_1_5X, IDB_KNIGHT_DARK_1_5X, IDB_HEART_1_5X, IDB_PAUSE_1_5X, IDB_TURN_MARKER_1_5X, 144},
    {192, IDB_KNIGHT_LIGHT_2X, IDB_KNIGHT_DARK_2X, IDB_HEART_2X, IDB_PAUSE_2X, IDB_TURN_MARKER, 96},
    {288, IDB_KNIGHT_LIGHT_3X, IDB_KNIGHT_DARK_3X, IDB_HEART_3X, IDB_PAUSE_3X, IDB_TURN_MARKER, 96},
    {384, IDB_KNIGHT_LIGHT_4X, IDB_KNIGHT_DARK_4X, IDB_HEART_4X, IDB_PAUSE_4X, IDB_TURN_MARKER, 96},
};

static const ScaledPictures& PicturesNearest(INT screenDpi)
{
    const ScaledPictures* best = &scaledPictures[0];
    for (const ScaledPictures& pictures : scaledPictures) {
        INT distance = pictures.dpi > screenDpi ? pictures.dpi - screenDpi : screenDpi - pictures.dpi;
        INT bestDistance = best->dpi > screenDpi ? best->dpi - screenDpi : screenDpi - best->dpi;
        // The table runs from small to large, so a tie goes to the larger set.
        if (distance <= bestDistance) {
            best = &pictures;
        }
    }
    return *best;
}

INT PictureDpiNearest(INT screenDpi)
{
    return PicturesNearest(screenDpi).dpi;
}

WORD PauseBitmapFor(INT dpi)
{
    return PicturesNearest(dpi).pause;
}

static INT ScreenDpi(void)
{
    HDC screen = GetDC(nullptr);
    INT dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

static void LoadBoardBitmaps(void)
{
    const ScaledPictures& pictures = PicturesNearest(ScreenDpi());
    pictureDpi = pictures.dpi;
    turnMarkerDpi = pictures.turnMarkerDpi;
    knightLightBitmap = LoadBitmapW(appInstance, MAKEINTRESOURCEW(pictures.knightLight));
    knightDarkBitmap = LoadBitmapW(appInstance, MAKEINTRESOURCEW(pictures.knightDark));
    turnMarkerBitmap = LoadBitmapW(appInstance, MAKEINTRESOURCEW(pictures.turnMarker));
    heartBitmap = LoadBitmapW(appInstance, MAKEINTRESOURCEW(pictures.heart));
}

void ReloadBoardBitmaps(void)
{
    if (PictureDpiNearest(ScreenDpi()) == pictureDpi) {
        return;
    }
    DeleteObject(knightDarkBitmap);
    DeleteObject(knightLightBitmap);
    DeleteObject(turnMarkerBitmap);
    DeleteObject(heartBitmap);
    LoadBoardBitmaps();
}

BOOL CreateMainWindow(HINSTANCE instance, int showCommand)
{
    WCHAR className[NAME_BUFFER_SIZE] = {};
    WCHAR title[NAME_BUFFER_SIZE] = {};

    appInstance = instance;
    LoadStringW(instance, IDS_CLASS_NAME, className, NAME_BUFFER_SIZE);
    LoadBoardBitmaps();
    RegisterMainClass(instance, className);
    LoadStringW(instance, IDS_APP_TITLE, title, NAME_BUFFER_SIZE);

    instanceMutex = CreateMutexW(nullptr, TRUE, title);
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        // Another instance runs: bring it forward and leave quietly.
        SetForegroundWindow(FindWindowW(className, title));
        return FALSE;
    }

    // What an earlier run was cut off from finishing is kept before this run records anything.
    FinishInterruptedRecords();

    // WM_CREATE, and with it the first game's set-up, runs inside this call.
    HWND window = CreateWindowExW(0, className, title, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    if (!window) {
        return FALSE;
    }

    SHFullScreen(window, MAIN_SHELL_STATE);
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    ShowRecordNotice(window);
    BuildMenuBar(window);
    // Registers "TTBUTTON", which the Options dialog is built from.
    SHInitExtraControls();
    return TRUE;
}

static void ReleaseStartupObjects(void)
{
    if (instanceMutex) {
        CloseHandle(instanceMutex);
        instanceMutex = nullptr;
    }
    DeleteObject(knightDarkBitmap);
    DeleteObject(knightLightBitmap);
    DeleteObject(turnMarkerBitmap);
    DeleteObject(heartBitmap);
}

static BOOL IsInModelessDialog(HWND window)
{
    for (; window && modelessDialog; window = GetParent(window)) {
        if (window == modelessDialog) {
            return TRUE;
        }
    }
    return FALSE;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPWSTR commandLine, int showCommand)
{
    (void)previousInstance;
    (void)commandLine;

    if (!CreateMainWindow(instance, showCommand)) {
        return 0;
    }

    HACCEL accelerators = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDA_MAIN));
    MSG msg = {};
    while (GetMessageW(&msg, nullptr, 0, 0)) {
        // The accelerators go with the window the message is for, so a dialog's own keys are left alone. The
        // modeless dialog's own keys are Enter, Escape and Alt+F4, which close it: the clock's keys play on
        // while it is open.
        BOOL toModeless = IsInModelessDialog(msg.hwnd);
        BOOL altKey = msg.message == WM_SYSKEYDOWN || msg.message == WM_SYSCHAR;
        HWND keysFor = toModeless ? GetWindow(modelessDialog, GW_OWNER) : msg.hwnd;
        if (!(toModeless && altKey) && TranslateAcceleratorW(keysFor, accelerators, &msg)) {
            continue;
        }
        if (toModeless && IsDialogMessageW(modelessDialog, &msg)) {
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }

    ReleaseStartupObjects();
    return (int)msg.wParam;
}
