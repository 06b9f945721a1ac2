// SPDX-License-Identifier: MIT
// Running one of the program's dialogs from its template in the resources.
#include <win/platform.h>

#include "shell.h"

BOOL RunDialog(HWND window, WORD templateId, DLGPROC procedure)
{
    HRSRC found = FindResourceW(appInstance, MAKEINTRESOURCEW(templateId), RT_DIALOG);
    if (!found) {
        return FALSE;
    }
    // The loaded resource is the template's address; there is no separate locking step.
    HGLOBAL loaded = LoadResource(appInstance, found);
    if (!loaded) {
        return FALSE;
    }
    DialogBoxIndirectParamW(appInstance, (LPCDLGTEMPLATEW)loaded, window, procedure, 0);
    return TRUE;
}
