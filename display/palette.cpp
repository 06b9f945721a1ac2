// SPDX-License-Identifier: MIT
// The board's colours. The seed's palette gives each side a colour of its own for the whole game; high contrast
// gives the running half a bright yellow with black text and the waiting half black with white text (15:1 and
// 21:1), so the colours follow the turn: a yellow-black split reads the same to a red-green colour-blind eye.
#include <win/platform.h>

#include "display.h"
#include "game_state.h"
#include "palette.h"
#include "settings_store.h"

BYTE highContrast;
BYTE reducedMotion;

// COLORREF is 0x00BBGGRR: pure black, white and a yellow of R 255, G 215, B 0.
#define HC_RUNNING ((COLORREF)0x0000D7FF)
#define HC_WAITING ((COLORREF)0x00000000)
#define HC_RUNNING_TEXT ((COLORREF)0x00000000)
#define HC_WAITING_TEXT ((COLORREF)0x00FFFFFF)

// The fills brushA and brushB were made with.
static COLORREF brushColorA;
static COLORREF brushColorB;

static BOOL DesktopHighContrast(void)
{
    HIGHCONTRASTW contrast = {};
    contrast.cbSize = sizeof(contrast);
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0) &&
           (contrast.dwFlags & HCF_HIGHCONTRASTON);
}

static BOOL DesktopAnimates(void)
{
    BOOL animates = TRUE;
    return !SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animates, 0) || animates;
}

void ChoosePalette(void)
{
    highContrast = IsOptionStored(u"HighContrast") || DesktopHighContrast() ? 1 : 0;
    reducedMotion = DesktopAnimates() ? 0 : 1;
}

LRESULT OnDesktopLookChange(HWND window)
{
    BYTE contrastBefore = highContrast;
    BYTE motionBefore = reducedMotion;
    ChoosePalette();
    if (highContrast != contrastBefore || reducedMotion != motionBefore) {
        InvalidateRect(window, nullptr, TRUE);
    }
    return 0;
}

static BOOL Runs(BOOL sideA)
{
    return (gameState.activeSide == 1) == (sideA != FALSE);
}

COLORREF HalfColor(BOOL sideA)
{
    if (!highContrast) {
        return sideA ? COLOR_SIDE_A : COLOR_SIDE_B;
    }
    return Runs(sideA) ? HC_RUNNING : HC_WAITING;
}

COLORREF HalfTextColor(BOOL sideA, BOOL running)
{
    if (!highContrast) {
        return running ? COLOR_TEXT : COLOR_IDLE_TEXT;
    }
    return Runs(sideA) ? HC_RUNNING_TEXT : HC_WAITING_TEXT;
}

COLORREF RunningTextColor(void)
{
    return highContrast ? HC_RUNNING_TEXT : COLOR_TEXT;
}

void CreateSideBrushes(void)
{
    brushColorA = HalfColor(TRUE);
    brushColorB = HalfColor(FALSE);
    brushA = CreateSolidBrush(brushColorA);
    brushB = CreateSolidBrush(brushColorB);
}

void MatchSideBrushes(void)
{
    if (brushColorA != HalfColor(TRUE)) {
        DeleteObject(brushA);
        brushColorA = HalfColor(TRUE);
        brushA = CreateSolidBrush(brushColorA);
    }
    if (brushColorB != HalfColor(FALSE)) {
        DeleteObject(brushB);
        brushColorB = HalfColor(FALSE);
        brushB = CreateSolidBrush(brushColorB);
    }
}
