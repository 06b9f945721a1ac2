// SPDX-License-Identifier: MIT
// Every resource, command and control id of Pendrall, shared by the C++ code and pendrall.rc.
// The resource compiler reads this file too, so it holds plain #defines only.
// The sounds are named resources ("IDR_PUSH", "IDR_POP", "IDR_GAMEOVER") and have no number here.
#pragma once

// Strings
#define IDS_APP_TITLE 1
#define IDS_CLASS_NAME 3
#define IDS_TOOLS 40022
#define IDS_NEWGAME 40039

// Accelerator table
#define IDA_MAIN 3

// Dialogs
#define IDD_ABOUT 103
#define IDD_PLAY_TIME 134
#define IDD_OPTIONS 150

// Menu and menu-bar data (one number for both)
#define IDR_MENUBAR 110

// Icon
#define IDI_APP 131

// Bitmaps
#define IDB_PAUSE 140
#define IDB_KNIGHT_LIGHT 145
#define IDB_KNIGHT_DARK 146
#define IDB_TURN_MARKER 152
#define IDB_HEART 156
// The knights and the heart drawn at twice and three times their size, for screens of 192 and 288 dpi
#define IDB_KNIGHT_LIGHT_2X 240
#define IDB_KNIGHT_DARK_2X 241
#define IDB_HEART_2X 242
#define IDB_KNIGHT_LIGHT_3X 243
#define IDB_KNIGHT_DARK_3X 244
#define IDB_HEART_3X 245

// Dialog controls
#define IDC_STATIC (-1)
#define IDC_MINUTES 1005
#define IDC_HOURS 1010
#define IDC_NO_POWER_OFF 1011
#define IDC_NO_GAMEOVER_SOUND 1014

// Commands: menu items, menu-bar buttons and accelerators
#define IDM_CLOSE 40002
#define IDM_ABOUT 40003
#define IDM_NEWGAME_MENU 40014
#define IDM_PLAY_SETUP_GAME 40017
#define IDM_EXIT 40018
#define IDM_TOOLS_MENU 40019
#define IDM_SET_PLAY_TIME 40028
#define IDM_PAUSE 40032
#define IDM_GAME_15 40034
#define IDM_GAME_30 40035
#define IDM_GAME_5 40036
#define IDM_GAME_45 40037
#define IDM_OPTIONS 40042

// Commands of the keyboard alone (accelerators only, no menu item); a range of their own
#define IDM_PRESS_SIDE_A 40100
#define IDM_PRESS_SIDE_B 40101
#define IDM_PRESS_ARMED 40102
#define IDM_PRESS_PAUSE 40103
