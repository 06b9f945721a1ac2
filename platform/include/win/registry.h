// SPDX-License-Identifier: MIT
// The registry, kept per user.
#pragma once

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Declares access to a tree of keys that hold typed values. RegCreateKeyExW or RegOpenKeyExW
// yields a key handle, the query and set calls use it, and RegCloseKey releases it. Calls return
// an error code directly, with ERROR_SUCCESS as 0.
typedef DWORD REGSAM;
#define HKEY_CURRENT_USER ((HKEY)(UINT_PTR)0x80000001)

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7
#define REG_QWORD 11

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
// Contains the KEY_QUERY_VALUE bit but not KEY_SET_VALUE, so writing needs that right as well.
#define KEY_READ 0x20019

#define REG_OPTION_NON_VOLATILE 0x00000000L
#define REG_CREATED_NEW_KEY 0x00000001L
#define REG_OPENED_EXISTING_KEY 0x00000002L

LONG WINAPI RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR className, DWORD options, REGSAM access,
                            LPSECURITY_ATTRIBUTES security, HKEY* result, LPDWORD disposition);
// Opens an existing key only; ERROR_FILE_NOT_FOUND when it is missing (nothing is created).
LONG WINAPI RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, HKEY* result);
LONG WINAPI RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
LONG WINAPI RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
// The value at `index` of the key, in the order they were first stored: its name (`nameChars` in: the buffer's
// characters with the terminator; out: the name's without it), type and data as RegQueryValueExW gives them;
// ERROR_NO_MORE_ITEMS past the last, ERROR_MORE_DATA when the name or the data does not fit.
LONG WINAPI RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD reserved, LPDWORD type,
                          LPBYTE data, LPDWORD size);
// Removes one value; ERROR_FILE_NOT_FOUND when the key has none of that name.
LONG WINAPI RegDeleteValueW(HKEY key, LPCWSTR name);
LONG WINAPI RegCloseKey(HKEY key);

#ifdef __cplusplus
}
#endif
