// SPDX-License-Identifier: MIT
// Running one of the program's dialogs from its template in the resources.
#include <win/platform.h>

#include "shell.h"

HWND modelessDialog;

// The loaded resource is the template's address; there is no separate locking step.
static LPCDLGTEMPLATEW DialogTemplate(WORD templateId)
{
    HRSRC found = FindResourceW(appInstance, MAKEINTRESOURCEW(templateId), RT_DIALOG);
    if (!found) {
        return nullptr;
    }
    return (LPCDLGTEMPLATEW)LoadResource(appInstance, found);
}

BOOL RunDialog(HWND window, WORD templateId, DLGPROC procedure)
{
    LPCDLGTEMPLATEW loaded = DialogTemplate(templateId);
    if (!loaded) {
        return FALSE;
    }
    DialogBoxIndirectParamW(appInstance, loaded, window, procedure, 0);
    return TRUE;
}

HWND OpenModelessDialog(HWND window, WORD templateId, DLGPROC procedure)
{
    LPCDLGTEMPLATEW loaded = DialogTemplate(templateId);
    if (!loaded) {
        return nullptr;
    }
    HWND dialog = CreateDialogIndirectParamW(appInstance, loaded, window, procedure, 0);
    if (dialog) {
        modelessDialog = dialog;
        ShowWindow(dialog, SW_SHOW);
    }
    return dialog;
}
