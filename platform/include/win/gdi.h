// SPDX-License-Identifier: MIT
// Device contexts, drawing objects and drawing.
#pragma once

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Declares the drawing side of the platform's C API. A device context comes from GetDC or, while
// WM_PAINT is handled, from BeginPaint, and goes back through ReleaseDC or EndPaint. It carries
// the state the drawing calls share: the selected font, the text and background colours and the
// background mode. SelectObject and the Set functions change that state, and text calls such as
// ExtTextOutW and DrawTextW read it.
#define LF_FACESIZE 32

typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
} PAINTSTRUCT, *LPPAINTSTRUCT;


typedef struct tagLOGFONTW {
    // Negative asks for a character height, positive for a cell height that includes internal
    // leading, and 0 for the default size.
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    // The array counts the terminator, so a face name has at most 31 UTF-16 units.
    WCHAR lfFaceName[LF_FACESIZE];
} LOGFONTW;

typedef struct tagTEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    // Already part of tmHeight, whereas external leading is not: lines are spaced by tmHeight +
    // tmExternalLeading.
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
} TEXTMETRICW;

typedef struct tagLOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    UINT_PTR lbHatch;
} LOGBRUSH;

// Brush styles share the BS_ prefix with the button styles in user.h; BS_NULL and BS_DEFPUSHBUTTON
// are both 1.
#define BS_SOLID 0
#define BS_NULL 1
// RGB leaves the top byte 0, so no colour it builds can equal this value.
#define CLR_INVALID 0xFFFFFFFF

typedef struct tagBITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    // Bytes from one row to the next, padding included; step through rows by this and not by a
    // size computed from bmWidth.
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
} BITMAP;

// Stock objects.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define SYSTEM_FONT 13

// Device capabilities.
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define LOGPIXELSX 88
#define LOGPIXELSY 90

// Fonts.
#define FW_NORMAL 400
#define FW_BOLD 700
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define OUT_DEFAULT_PRECIS 0
#define OUT_RASTER_PRECIS 6
#define DEFAULT_QUALITY 0
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4

// Background modes.
#define TRANSPARENT 1
// Neither mode is 0, which leaves 0 free as SetBkMode's failure result.
#define OPAQUE 2

// ExtTextOutW.
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004

// DrawTextW.
#define DT_TOP 0x00000000
// Zero, like DT_TOP, so it can't be tested with &; left alignment means that DT_CENTER and
// DT_RIGHT are both absent.
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
// Takes effect together with DT_SINGLELINE.
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
// Measures instead of drawing: DrawTextW writes the needed size back into the rectangle.
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800

// DrawEdge.
#define BDR_RAISEDOUTER 0x0001
#define BDR_SUNKENOUTER 0x0002
#define BDR_RAISEDINNER 0x0004
#define BDR_SUNKENINNER 0x0008
#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
// Mixes one outer and one inner bit: 0x0002 | 0x0004 = 0x0006, against 0x0005 for raised and
// 0x000A for sunken.
#define EDGE_ETCHED (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define BF_LEFT 0x0001
#define BF_TOP 0x0002
#define BF_RIGHT 0x0004
#define BF_BOTTOM 0x0008
#define BF_RECT (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)

// System colours (GetSysColor).
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24

#define OBJ_BRUSH 2
#define OBJ_FONT 6
#define OBJ_BITMAP 7

HDC WINAPI GetDC(HWND window);
int WINAPI ReleaseDC(HWND window, HDC dc);
// Clears the pending update area; a WM_PAINT handler that skips it keeps getting WM_PAINT.
HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint);
BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint);
int WINAPI GetDeviceCaps(HDC dc, int index);

HGDIOBJ WINAPI GetStockObject(int index);
HBRUSH WINAPI CreateSolidBrush(COLORREF color);
HFONT WINAPI CreateFontIndirectW(const LOGFONTW* font);
// Returns the object that was selected before. Select that one back before deleting your own.
HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object);
BOOL WINAPI DeleteObject(HGDIOBJ object);
int WINAPI GetObjectW(HGDIOBJ object, int size, LPVOID out);
// Brush, font and bitmap handles are the same C type, so this run-time check tells them apart
// where the compiler can't.
DWORD WINAPI GetObjectType(HGDIOBJ object);
COLORREF WINAPI GetSysColor(int index);
HBRUSH WINAPI GetSysColorBrush(int index);

// The right and bottom edges are excluded: left 0 and right 10 fill columns 0 to 9.
int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL WINAPI DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags);
BOOL WINAPI TransparentImage(HDC dc, int x, int y, int width, int height, HANDLE source, int sourceX, int sourceY,
                             int sourceWidth, int sourceHeight, COLORREF key);
BOOL WINAPI DrawIcon(HDC dc, int x, int y, HICON icon);
COLORREF WINAPI GetPixel(HDC dc, int x, int y);
COLORREF WINAPI SetPixel(HDC dc, int x, int y, COLORREF color);

// A context's state (selected objects, colours, background mode, clipping) kept on a small stack: SaveDC gives
// its level (0 when the stack is full), RestoreDC brings back a level (negative: that many back from the last).
int WINAPI SaveDC(HDC dc);
BOOL WINAPI RestoreDC(HDC dc, int savedDc);
// Narrows the context's clipping to the rectangle (client coordinates, right and bottom left out).
#define NULLREGION 1
#define SIMPLEREGION 2
int WINAPI IntersectClipRect(HDC dc, int left, int top, int right, int bottom);

COLORREF WINAPI SetBkColor(HDC dc, COLORREF color);
COLORREF WINAPI GetBkColor(HDC dc);
int WINAPI SetBkMode(HDC dc, int mode);
int WINAPI GetBkMode(HDC dc);
COLORREF WINAPI SetTextColor(HDC dc, COLORREF color);
COLORREF WINAPI GetTextColor(HDC dc);
BOOL WINAPI ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                        const int* dx);
int WINAPI DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format);
BOOL WINAPI GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);
BOOL WINAPI GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size);

// The platform's own: a context that draws on `area` of `dc` (its coordinates) turned by `quarterTurns` quarter
// turns clockwise (1, 2 or 3), for a reader on another side of the screen. In it (0, 0) is the area's top-left
// corner as that reader sees it, and it is as wide as the area looks to them. What it draws reaches `dc` when
// ReleaseTurnedDC releases it, before `dc` is released; it starts from what the area shows. Null for no turn, an
// empty area or no context to spare.
HDC WINAPI GetTurnedDC(HDC dc, const RECT* area, int quarterTurns);
BOOL WINAPI ReleaseTurnedDC(HDC turned);

#ifdef __cplusplus
}
#endif
