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
INT pictureScale = 1;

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
};

// At exactly two, three or four times 96 dpi the knights and the heart come drawn at that size; at any other dpi
// the display enlarges the 96-dpi pictures.
static const ScaledPictures scaledPictures[] = {
    {96, IDB_KNIGHT_LIGHT, IDB_KNIGHT_DARK, IDB_HEART},
    {192, IDB_KNIGHT_LIGHT_2X, IDB_KNIGHT_DARK_2X, IDB_HEART_2X},
    {288, IDB_KNIGHT_LIGHT_3X, IDB_KNIGHT_DARK_3X, IDB_HEART_3X},
    {384, IDB_KNIGHT_LIGHT_4X, IDB_KNIGHT_DARK_4X, IDB_HEART_4X},
};

static const ScaledPictures& PicturesForScreen(void)
{
    HDC screen = GetDC(nullptr);
    INT dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    for (const ScaledPictures& pictures : scaledPictures) {
        if (pictures.dpi == dpi) {
            return pictures;
        }
    }
    return scaledPictures[0];
}

static void LoadBoardBitmaps(void)
{
    const ScaledPictures& pictures = PicturesForScreen();
    pictureScale = pictures.dpi / 96;
    knightLightBitmap = LoadBitmapW(appInstance, MAKEINTRESOURCEW(pictures.knightLight));
    knightDarkBitmap = LoadBitmapW(appInstance, MAKEINTRESOURCEW(pictures.knightDark));
    turnMarkerBitmap = LoadBitmapW(appInstance, MAKEINTRESOURCEW(IDB_TURN_MARKER));
    heartBitmap = LoadBitmapW(appInstance, MAKEINTRESOURCEW(pictures.heart));
}

void ReloadBoardBitmaps(void)
{
    const ScaledPictures& pictures = PicturesForScreen();
    if (pictures.dpi / 96 == pictureScale) {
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
