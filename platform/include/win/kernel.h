// SPDX-License-Identifier: MIT
// Kernel objects, errors and text formatting.
#pragma once

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_DATA 13L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_WRITE_PROTECT 19L
#define ERROR_WRITE_FAULT 29L
#define ERROR_READ_FAULT 30L
#define ERROR_LOCK_VIOLATION 33L
#define ERROR_HANDLE_EOF 38L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_FILE_EXISTS 80L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_DISK_FULL 112L
#define ERROR_INVALID_NAME 123L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_DIRECTORY 267L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_CANT_RESOLVE_FILENAME 1921L
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_BADDB 1009L

typedef struct _SECURITY_ATTRIBUTES SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name);
BOOL WINAPI CloseHandle(HANDLE object);
DWORD WINAPI GetLastError(void);
void WINAPI SetLastError(DWORD error);

// Files. A path that starts with "/" is one of the host's (as SHGetSpecialFolderPathW gives them), one that starts
// with a backslash lies in the handheld's file system; backslashes and slashes both separate.
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
#define GENERIC_WRITE 0x40000000UL
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define FILE_ATTRIBUTE_NORMAL 0x00000080UL
#define MOVEFILE_REPLACE_EXISTING 0x00000001UL
#define MOVEFILE_WRITE_THROUGH 0x00000008UL

typedef struct _SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
} SYSTEMTIME, *LPSYSTEMTIME;

#define GENERIC_READ 0x80000000UL
#define OPEN_EXISTING 3
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010UL
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define INVALID_SET_FILE_POINTER ((DWORD)-1)
#define LOCKFILE_FAIL_IMMEDIATELY 0x00000001UL
#define LOCKFILE_EXCLUSIVE_LOCK 0x00000002UL
#define STD_ERROR_HANDLE ((DWORD)-12)
#ifndef MAX_PATH
#define MAX_PATH 260
#endif

typedef struct _OVERLAPPED {
    UINT_PTR Internal;
    UINT_PTR InternalHigh;
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
} OVERLAPPED, *LPOVERLAPPED;

typedef struct _FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME;

typedef struct _BY_HANDLE_FILE_INFORMATION {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD dwVolumeSerialNumber;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD nNumberOfLinks;
    DWORD nFileIndexHigh;
    DWORD nFileIndexLow;
} BY_HANDLE_FILE_INFORMATION, *LPBY_HANDLE_FILE_INFORMATION;

typedef struct _WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    WCHAR cFileName[MAX_PATH];
    WCHAR cAlternateFileName[14];
} WIN32_FIND_DATAW, *LPWIN32_FIND_DATAW;

// Regular files only (anything else is ERROR_ACCESS_DENIED), never through a symbolic link at the last step.
// GENERIC_READ and GENERIC_WRITE alone or together; CREATE_NEW and CREATE_ALWAYS make a file, OPEN_EXISTING
// opens one. CloseHandle closes the file and releases its lock.
HANDLE WINAPI CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES attributes,
                          DWORD disposition, DWORD flags, HANDLE templateFile);
// Also to GetStdHandle(STD_ERROR_HANDLE).
BOOL WINAPI WriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPVOID overlapped);
// At the end of the file: TRUE with *read 0.
BOOL WINAPI ReadFile(HANDLE file, LPVOID data, DWORD size, LPDWORD read, LPOVERLAPPED overlapped);
// The new position's low 32 bits, or INVALID_SET_FILE_POINTER.
DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
// The lock covers the whole file whatever the range (as an advisory lock between programs of the host); it is
// released when the handle closes. With LOCKFILE_FAIL_IMMEDIATELY a lock held elsewhere is ERROR_LOCK_VIOLATION.
BOOL WINAPI LockFileEx(HANDLE file, DWORD flags, DWORD reserved, DWORD lowBytes, DWORD highBytes,
                       LPOVERLAPPED overlapped);
BOOL WINAPI GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information);
// Follows symbolic links; INVALID_FILE_ATTRIBUTES when nothing is there.
DWORD WINAPI GetFileAttributesW(LPCWSTR path);
// "folder\pattern", the pattern's * and ? matching any characters of a name; "." and ".." are left out.
HANDLE WINAPI FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW found);
BOOL WINAPI FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW found);
BOOL WINAPI FindClose(HANDLE find);
// Only STD_ERROR_HANDLE: the program's standard error, for WriteFile.
HANDLE WINAPI GetStdHandle(DWORD which);
BOOL WINAPI FlushFileBuffers(HANDLE file);
BOOL WINAPI DeleteFileW(LPCWSTR path);
BOOL WINAPI CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES attributes);
// Without MOVEFILE_REPLACE_EXISTING an existing target is never replaced (ERROR_ALREADY_EXISTS).
BOOL WINAPI MoveFileExW(LPCWSTR existing, LPCWSTR target, DWORD flags);
void WINAPI GetLocalTime(LPSYSTEMTIME time);

// A line for whoever debugs the program: written to stderr as it stands when PENDRALL_TRACE=1, else dropped.
void WINAPI OutputDebugStringW(LPCWSTR text);

// Supports %i, %d, %u, %x, %s (wide), %c, %%, with flags 0 and -, a width, and l/h size prefixes.
int wsprintfW(LPWSTR buffer, LPCWSTR format, ...);

#ifdef __cplusplus
}
#endif
