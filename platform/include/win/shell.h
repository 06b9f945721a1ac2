// SPDX-License-Identifier: MIT
// The handheld shell: full-screen state, the menu bar and the extra control classes.
#pragma once

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SHFS_SHOWTASKBAR 0x0001
#define SHFS_HIDETASKBAR 0x0002
#define SHFS_SHOWSIPBUTTON 0x0004
#define SHFS_HIDESIPBUTTON 0x0008
#define SHFS_SHOWSTARTICON 0x0010
#define SHFS_HIDESTARTICON 0x0020

typedef struct tagSHMENUBARINFO {
    DWORD cbSize;
    HWND hwndParent;
    DWORD dwFlags;
    UINT nToolBarId;
    HINSTANCE hInstRes;
    int nBmpId;
    int cBmpImages;
    HWND hwndMB;
    COLORREF clrBk;
} SHMENUBARINFO, *PSHMENUBARINFO;

// Menu-bar resource values.
#define I_IMAGENONE 0xFFFE
#define NOMENU 0xFFFF
#define TBSTATE_CHECKED 0x01
#define TBSTATE_PRESSED 0x02
#define TBSTATE_ENABLED 0x04
#define TBSTYLE_BUTTON 0x00
#define TBSTYLE_SEP 0x01
#define TBSTYLE_CHECK 0x02
#define TBSTYLE_GROUP 0x04
#define TBSTYLE_DROPDOWN 0x08
#define TBSTYLE_AUTOSIZE 0x10

// Messages to the menu bar's buttons, by command id.
#define TB_CHECKBUTTON 0x0402      // lParam's low word: TRUE presses the check button, FALSE releases it
#define TB_ISBUTTONCHECKED 0x040A  // nonzero while the check button shows pressed
// The menu of the drop-down button whose command is lParam (wParam 0), which the program may change; the bar
// owns it. A popup already open keeps what it showed.
#define SHCMBM_GETSUBMENU 0x0591  // WM_USER + 401
// Another strip of button images in place of the bar's (as many images), e.g. drawn for a new dpi; lParam
// points to a TBREPLACEBITMAP. TRUE when it was taken. The old instance and id are not looked at.
#define TB_REPLACEBITMAP 0x042E
typedef struct TBREPLACEBITMAP {
    HINSTANCE hInstOld;
    UINT_PTR nIDOld;
    HINSTANCE hInstNew;
    UINT_PTR nIDNew;
    int nButtons;
} TBREPLACEBITMAP;
// The buttons' tool tips (CommandBar_AddToolTips): wParam strings in an array at lParam, one per button that is
// no separator, in order; an empty one gives that button none. They name the buttons for assistive technology.
#define TB_SETTOOLTIPS 0x0451

BOOL WINAPI SHFullScreen(HWND window, DWORD state);
// The menu bar SHCreateMenuBar made for `window`, or null.
HWND WINAPI SHFindMenuBar(HWND window);
BOOL WINAPI SHCreateMenuBar(SHMENUBARINFO* info);
BOOL WINAPI SHInitExtraControls(void);

// The program's own data folder on the host, ${XDG_DATA_HOME:-~/.local/share}/pendrall; made when `create` is
// set. `path` holds MAX_PATH characters.
#define CSIDL_APPDATA 0x001A
#define MAX_PATH 260
BOOL WINAPI SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int folder, BOOL create);

#ifdef __cplusplus
}
#endif
