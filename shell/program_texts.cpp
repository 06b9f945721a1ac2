// SPDX-License-Identifier: MIT
// The program's texts from the string table, each loaded on first use and kept, so a tick or a tap that
// draws one neither searches the resources nor allocates.
#include <win/platform.h>

#include "shell.h"

#define TEXT_SLOTS 64
#define TEXT_CHARS 400

struct ProgramTextSlot {
    UINT id;
    WCHAR text[TEXT_CHARS];
};

static ProgramTextSlot textSlots[TEXT_SLOTS];
static INT textSlotCount;
static const WCHAR emptyText[1] = {0};

LPCWSTR ProgramText(UINT id)
{
    for (INT i = 0; i < textSlotCount; ++i) {
        if (textSlots[i].id == id) {
            return textSlots[i].text;
        }
    }
    if (textSlotCount == TEXT_SLOTS) {
        return emptyText;
    }
    ProgramTextSlot& slot = textSlots[textSlotCount];
    slot.id = id;
    LoadStringW(appInstance, id, slot.text, TEXT_CHARS);
    ++textSlotCount;
    return slot.text;
}
