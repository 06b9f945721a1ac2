// SPDX-License-Identifier: MIT
// Resources of a module, read from its compiled resource data.
#pragma once

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Declares how resources are found and read. Raw data goes through FindResourceW, LoadResource and
// LockResource in that order, with SizeofResource giving its length; strings, bitmaps and icons
// have loaders of their own.
#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_ACCELERATOR MAKEINTRESOURCEW(9)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)

HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource);
LPVOID WINAPI LockResource(HGLOBAL data);
DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource);
// The size counts characters, not bytes, and includes the terminator.
int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size);
HBITMAP WINAPI LoadBitmapW(HINSTANCE instance, LPCWSTR name);
HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name);
BOOL WINAPI DestroyIcon(HICON icon);

#ifdef __cplusplus
}
#endif
