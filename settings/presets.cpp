// SPDX-License-Identifier: MIT
// Presets: the common controls of "More presets", the player's own under the subkey Presets, and the menu that
// lists them.
#include "presets.h"

#include "clock.h"
#include "game_state.h"
#include "resource.h"
#include "shell.h"
#include "time_control.h"

static const WCHAR PRESETS_KEY[] = u"Software\\Orvane\\Pendrall\\Presets";

static_assert(IDM_USER_PRESET_FIRST + PRESET_MAX - 1 <= IDM_USER_PRESET_LAST &&
                  IDM_REMOVE_PRESET_FIRST + PRESET_MAX - 1 <= IDM_REMOVE_PRESET_LAST,
              "each saved preset needs a command to play it and one to remove it");

// The common controls, each its own line of text, which is also its menu item. Like the first four presets
// they add a Fischer increment as each move begins, as tournament clocks do.
struct CommonPreset {
    WORD command;
    LPCWSTR line;
};

static const CommonPreset commonPresets[] = {
    {IDM_PRESET_1_0, u"1+0"},         {IDM_PRESET_5_0, u"5+0"},           {IDM_PRESET_10_5, u"10+5"},
    {IDM_PRESET_25_10, u"25+10"},     {IDM_PRESET_90_30_INC, u"90+30"},   {IDM_PRESET_G90_D5, u"G/90;d5"},
    {IDM_PRESET_BYOYOMI, u"3600:b5x30"}, {IDM_PRESET_CANADIAN, u"600:c25/300"},
};
#define COMMON_PRESETS (sizeof(commonPresets) / sizeof(commonPresets[0]))

// The names the menu lists now, so that a command finds its preset by name even if the file changed since.
static WCHAR menuNames[PRESET_MAX][PRESET_NAME_MAX + 1];
static INT menuCount;

static INT TextLength(LPCWSTR text)
{
    INT n = 0;
    while (text[n]) {
        n++;
    }
    return n;
}

// The stored line of the preset `name` when it reads as a control; FALSE when it is missing or does not.
static BOOL ReadPresetLine(LPCWSTR name, WCHAR* line)
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, PRESETS_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return FALSE;
    }
    DWORD type = REG_NONE;
    DWORD bytes = (CONTROL_LINE_SIZE - 1) * sizeof(WCHAR);
    LONG result = RegQueryValueExW(key, name, nullptr, &type, (LPBYTE)line, &bytes);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_SZ) {
        return FALSE;
    }
    line[bytes / sizeof(WCHAR)] = 0;
    ControlPlan plan;
    return ParseControlText(line, &plan, nullptr);
}

INT LoadPresets(WCHAR names[][PRESET_NAME_MAX + 1], WCHAR lines[][CONTROL_LINE_SIZE])
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, PRESETS_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return 0;
    }
    INT count = 0;
    for (DWORD index = 0; count < PRESET_MAX; index++) {
        WCHAR name[PRESET_NAME_MAX + 1];
        WCHAR line[CONTROL_LINE_SIZE];
        DWORD nameChars = PRESET_NAME_MAX + 1;
        DWORD type = REG_NONE;
        DWORD bytes = sizeof(line) - sizeof(WCHAR);
        LONG result = RegEnumValueW(key, index, name, &nameChars, nullptr, &type, (LPBYTE)line, &bytes);
        if (result == ERROR_NO_MORE_ITEMS) {
            break;
        }
        if (result != ERROR_SUCCESS && result != ERROR_MORE_DATA) {
            break;
        }
        // A value this program would not have stored is passed over, and left in the file as it is.
        if (result != ERROR_SUCCESS || type != REG_SZ || nameChars == 0) {
            continue;
        }
        line[bytes / sizeof(WCHAR)] = 0;
        ControlPlan plan;
        if (!ParseControlText(line, &plan, nullptr)) {
            continue;
        }
        for (INT i = 0; i <= (INT)nameChars; i++) {
            names[count][i] = name[i];
        }
        for (INT i = 0; i < CONTROL_LINE_SIZE; i++) {
            lines[count][i] = line[i];
            if (!line[i]) {
                break;
            }
        }
        count++;
    }
    RegCloseKey(key);
    return count;
}

INT SavePreset(LPCWSTR name, LPCWSTR line)
{
    WCHAR trimmed[PRESET_NAME_MAX + 1];
    while (*name == u' ') {
        name++;
    }
    INT length = TextLength(name);
    while (length > 0 && name[length - 1] == u' ') {
        length--;
    }
    if (length == 0) {
        return PRESET_NAME_EMPTY;
    }
    if (length > PRESET_NAME_MAX) {
        return PRESET_NAME_LONG;
    }
    for (INT i = 0; i < length; i++) {
        // A line break or tab would not show in a menu item.
        if (name[i] < 0x20) {
            return PRESET_NAME_EMPTY;
        }
        trimmed[i] = name[i];
    }
    trimmed[length] = 0;
    ControlPlan plan;
    WCHAR stored[CONTROL_LINE_SIZE];
    if (!ParseControlText(line, &plan, nullptr) || !FormatControlText(&plan, stored, CONTROL_LINE_SIZE)) {
        return PRESET_CONTROL_UNREADABLE;
    }
    // A name saved already (in any case, as the registry compares names) takes the new control in its place.
    WCHAR names[PRESET_MAX][PRESET_NAME_MAX + 1];
    WCHAR lines[PRESET_MAX][CONTROL_LINE_SIZE];
    WCHAR known[CONTROL_LINE_SIZE];
    if (!ReadPresetLine(trimmed, known) && LoadPresets(names, lines) >= PRESET_MAX) {
        return PRESET_FULL;
    }
    HKEY key;
    DWORD disposition;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, PRESETS_KEY, 0, nullptr, REG_OPTION_NON_VOLATILE, 0, nullptr, &key,
                        &disposition) != ERROR_SUCCESS) {
        return PRESET_NOT_STORED;
    }
    LONG result = RegSetValueExW(key, trimmed, 0, REG_SZ, (const BYTE*)stored,
                                 (DWORD)((TextLength(stored) + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? PRESET_SAVED : PRESET_NOT_STORED;
}

BOOL RemovePreset(LPCWSTR name)
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, PRESETS_KEY, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) {
        return FALSE;
    }
    LONG result = RegDeleteValueW(key, name);
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

// "More presets" in the NewGame menu of the window's menu bar, or null.
static HMENU PresetMenu(HWND window)
{
    HWND bar = SHFindMenuBar(window);
    HMENU newGame = bar ? (HMENU)SendMessageW(bar, SHCMBM_GETSUBMENU, 0, IDM_NEWGAME_MENU) : nullptr;
    INT count = GetMenuItemCount(newGame);
    for (INT i = 0; i < count; i++) {
        HMENU sub = GetSubMenu(newGame, i);
        if (sub && GetMenuItemID(sub, 0) == IDM_PRESET_1_0) {
            return sub;
        }
    }
    return nullptr;
}

// A name as a menu item shows it: each & doubled, so that it is shown rather than taken as a mnemonic.
static void MenuText(LPCWSTR name, WCHAR* text)
{
    INT at = 0;
    for (; *name; name++) {
        if (*name == u'&') {
            text[at++] = u'&';
        }
        text[at++] = *name;
    }
    text[at] = 0;
}

void BuildPresetMenu(HWND window)
{
    HMENU menu = PresetMenu(window);
    if (!menu) {
        return;
    }
    while (GetMenuItemCount(menu) > (INT)COMMON_PRESETS) {
        DeleteMenu(menu, COMMON_PRESETS, MF_BYPOSITION);
    }
    WCHAR lines[PRESET_MAX][CONTROL_LINE_SIZE];
    menuCount = LoadPresets(menuNames, lines);
    if (menuCount == 0) {
        return;
    }
    HMENU removal = CreatePopupMenu();
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    for (INT i = 0; i < menuCount; i++) {
        WCHAR text[2 * PRESET_NAME_MAX + 1];
        MenuText(menuNames[i], text);
        AppendMenuW(menu, MF_STRING, IDM_USER_PRESET_FIRST + i, text);
        AppendMenuW(removal, MF_STRING, IDM_REMOVE_PRESET_FIRST + i, text);
    }
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_POPUP, (UINT_PTR)removal, ProgramText(IDS_REMOVE_PRESET));
}

// A new game of `line`, with nothing stored changed, as the fixed-time games and the first presets start.
static BOOL StartLineGame(HWND window, LPCWSTR line)
{
    ControlPlan plan;
    if (!ParseControlText(line, &plan, nullptr)) {
        return FALSE;
    }
    nextPlan = plan;
    gameState.nextPlanned = 1;
    gameState.nextIncrementFromMove1 = 1;
    StartNewGame(window);
    return TRUE;
}

BOOL OnPresetCommand(HWND window, WORD command)
{
    for (const CommonPreset& preset : commonPresets) {
        if (preset.command == command) {
            return StartLineGame(window, preset.line);
        }
    }
    if (command >= IDM_USER_PRESET_FIRST && command < IDM_USER_PRESET_FIRST + menuCount) {
        WCHAR line[CONTROL_LINE_SIZE];
        // One removed or spoilt in the file since: nothing starts, and the menu shows what is there now.
        if (!ReadPresetLine(menuNames[command - IDM_USER_PRESET_FIRST], line) || !StartLineGame(window, line)) {
            BuildPresetMenu(window);
        }
        return TRUE;
    }
    if (command >= IDM_REMOVE_PRESET_FIRST && command < IDM_REMOVE_PRESET_FIRST + menuCount) {
        RemovePreset(menuNames[command - IDM_REMOVE_PRESET_FIRST]);
        BuildPresetMenu(window);
        return TRUE;
    }
    return command >= IDM_PRESET_1_0 && command <= IDM_REMOVE_PRESET_LAST;
}
