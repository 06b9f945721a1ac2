// SPDX-License-Identifier: MIT
// Every resource, command and control id of Pendrall, shared by the C++ code and pendrall.rc.
// The resource compiler reads this file too, so it holds plain #defines only.
// The sounds are named resources ("IDR_PUSH", "IDR_POP", "IDR_GAMEOVER", "IDR_LOWTIME") and have no number here.
#pragma once

// Strings
#define IDS_APP_TITLE 1
#define IDS_CLASS_NAME 3
#define IDS_TOOLS 40022
#define IDS_NEWGAME 40039
// Refusals of the time control's line of text.
#define IDS_CONTROL_UNREADABLE 2300
#define IDS_CONTROL_RANGE 2301
#define IDS_CONTROL_STAGES 2302
#define IDS_CONTROL_SIDES 2303
#define IDS_CONTROL_EMPTY 2304
#define IDS_CONTROL_END 2305
// What the board says of a control of stages.
#define IDS_SIDE_MOVE 2310
#define IDS_SIDE_TO_STAGE 2311
#define IDS_SIDE_PERIODS 2312
#define IDS_SIDE_BLOCK 2313
#define IDS_SIDE_PENALTY 2314
#define IDS_RULE_BYOYOMI 2320
#define IDS_RULE_CANADIAN 2321
#define IDS_RULE_HOURGLASS 2322
#define IDS_RULE_COUNT_UP 2323
#define IDS_RULE_SCRABBLE 2324
#define IDS_RULE_STAGES 2325
// What the clock says and what a screen reader reads; a range of their own
#define IDS_SPEECH_LANGUAGE 2200
#define IDS_SIDE_A 2201
#define IDS_SIDE_B 2202
#define IDS_ONE_HOUR 2203
#define IDS_HOURS 2204
#define IDS_ONE_MINUTE 2205
#define IDS_MINUTES 2206
#define IDS_ONE_SECOND 2207
#define IDS_SECONDS 2208
#define IDS_NO_TIME 2209
#define IDS_SAY_SIDE_TIME 2210
#define IDS_SAY_SIDE_MOVE 2211
#define IDS_SAY_FLAG 2212
#define IDS_SAY_PAUSED 2213
#define IDS_SAY_RESUMED 2214
// The pause button's name for screen readers (its tool tip): it shows only a picture.
#define IDS_PAUSE_BUTTON 3200
#define IDS_SAY_STAGE 2215
#define IDS_SAY_COUNT 2216
#define IDS_SAY_JOIN 2217
#define IDS_SPEECH_FOUND 2230
#define IDS_SPEECH_MISSING 2231
#define IDS_SIDE_A_COLOUR 2240
#define IDS_SIDE_B_COLOUR 2241
#define IDS_HALF_RUNNING 2242
#define IDS_HALF_WAITING 2243
#define IDS_HALF_PAUSED 2244
#define IDS_HALF_FLAG 2245
#define IDS_HALF_OVER 2246
#define IDS_HALF_ARMED 2247
#define IDS_HALF_TEXT 2248

// The program's own texts (status line, messages, the time control's lines, --help): 3000 to 3999
#define IDS_MENU_BAR_FAILED 3000
#define IDS_ERROR 3001
#define IDS_ERROR_BANG 3002
#define IDS_UNDONE 3003
#define IDS_NOT_RECORDED 3004
#define IDS_PAUSED 3005
#define IDS_PRESS_TO_START 3006
#define IDS_GAME_OVER 3007
#define IDS_MOVE_FORMAT 3008
#define IDS_MOVE_FORMAT_SHORT 3009
#define IDS_DELAY_FORMAT 3010
#define IDS_CONTROL_FISCHER 3011
#define IDS_CONTROL_BRONSTEIN 3012
#define IDS_CONTROL_SIMPLE_DELAY 3013
#define IDS_CONTROL_SUDDEN_DEATH 3014
#define IDS_CONTROL_STAGE2 3015
#define IDS_ADJUST_HOURS 3016
#define IDS_ADJUST_MINUTES 3017
#define IDS_ADJUST_SECONDS 3018
#define IDS_ADJUST_TIME_LEFT 3019
#define IDS_ADJUST_MOVE_A 3020
#define IDS_ADJUST_MOVE_B 3021
#define IDS_INCREMENT_RANGE 3022
#define IDS_MOVE_LIST_HEADER 3023
#define IDS_MOVE_LIST_SET 3024
#define IDS_MOVE_LIST_EMPTY 3025
#define IDS_TIME_A_RANGE 3026
#define IDS_TIME_B_RANGE 3027
#define IDS_STAGE2_MOVES_RANGE 3028
#define IDS_STAGE2_MINUTES_RANGE 3029
#define IDS_PLAY_TIME_RANGE 3030
// The answer to --help, read by the launcher
#define IDS_HELP 3999

// Accelerator table
#define IDA_MAIN 3

// Dialogs
#define IDD_ABOUT 103
#define IDD_PLAY_TIME 134
#define IDD_OPTIONS 150
#define IDD_TIME_CONTROL 160
#define IDD_ADJUST_CLOCKS 161
#define IDD_MOVE_TIMES 162
#define IDD_GAMES 200
#define IDD_EXPORT_PGN 201
#define IDD_SPEECH_CONTRAST 180

// Menu and menu-bar data (one number for both)
#define IDR_MENUBAR 110

// Icon
#define IDI_APP 131
// The same clock at the sizes of 144 to 384 dpi (48 to 128 pixels), for the About box beside larger text.
#define IDI_APP_LARGE 270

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
#define IDB_KNIGHT_LIGHT_4X 250
#define IDB_KNIGHT_DARK_4X 251
#define IDB_HEART_4X 252
// The same at one and a half times their size, for 144 dpi, and the pause button at each scale offered.
#define IDB_KNIGHT_LIGHT_1_5X 260
#define IDB_KNIGHT_DARK_1_5X 261
#define IDB_HEART_1_5X 262
#define IDB_PAUSE_1_5X 263
#define IDB_PAUSE_2X 264
#define IDB_PAUSE_3X 265
#define IDB_PAUSE_4X 266
// The turn marker's letter drawn anew for 144 dpi; at the whole multiples it is enlarged evenly.
#define IDB_TURN_MARKER_1_5X 267

// Dialog controls
#define IDC_STATIC (-1)
#define IDC_MINUTES 1005
#define IDC_HOURS 1010
#define IDC_NO_POWER_OFF 1011
#define IDC_NO_GAMEOVER_SOUND 1014
#define IDC_MODE_SUDDEN_DEATH 1020
#define IDC_MODE_FISCHER 1021
#define IDC_MODE_BRONSTEIN 1022
#define IDC_MODE_SIMPLE_DELAY 1023
#define IDC_HOURS_A 1024
#define IDC_MINUTES_A 1025
#define IDC_SAME_AS_A 1026
#define IDC_HOURS_B 1027
#define IDC_MINUTES_B 1028
#define IDC_INCREMENT 1029
#define IDC_STAGE2_MOVES 1030
#define IDC_STAGE2_MINUTES 1031
#define IDC_SHOW_TENTHS 1032
#define IDC_INCREMENT_FROM_MOVE1 1033
#define IDC_HOURS_LEFT_A 1040
#define IDC_MINUTES_LEFT_A 1041
#define IDC_SECONDS_LEFT_A 1042
#define IDC_MOVE_A 1043
#define IDC_HOURS_LEFT_B 1044
#define IDC_MINUTES_LEFT_B 1045
#define IDC_SECONDS_LEFT_B 1046
#define IDC_MOVE_B 1047
#define IDC_ON_MOVE_A 1048
#define IDC_ON_MOVE_B 1049
#define IDC_MOVE_LIST 1050
#define IDC_GAMES_LIST 1300
#define IDC_GAMES_NEWER 1301
#define IDC_GAMES_OLDER 1302
#define IDC_GAMES_PICTURE 1303
#define IDC_GAMES_EXPORT 1304
#define IDC_GAMES_DELETE 1305
#define IDC_GAMES_FOLDER 1306
#define IDC_EXPORT_GAME 1310
#define IDC_EXPORT_TO 1311
// The time control's line of text.
#define IDC_CONTROL_LINE 1200
#define IDC_HIGH_CONTRAST 1151
#define IDC_SPEECH 1152
#define IDC_SAY_MINUTES 1153
#define IDC_SAY_LAST_TEN 1154
#define IDC_SAY_FLAG 1155
#define IDC_SAY_STAGE 1156
#define IDC_SAY_PAUSE 1157
#define IDC_SPEECH_STATUS 1158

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
#define IDM_TIME_CONTROL 40050
#define IDM_PRESET_3_2 40051
#define IDM_PRESET_5_3 40052
#define IDM_PRESET_15_10 40053
#define IDM_PRESET_90_30 40054
#define IDM_UNDO_PRESS 40055
#define IDM_ADJUST_CLOCKS 40056
#define IDM_MOVE_TIMES 40057
#define IDM_FACE_TO_FACE 40200
#define IDM_GAMES 40400

// Strings of the games window
#define IDS_GAMES_NONE 2400
#define IDS_GAMES_DELETE_AGAIN 2401
#define IDS_GAMES_EXPORTED 2402
#define IDS_GAMES_CANNOT_EXPORT 2403
#define IDS_GAMES_CANNOT_READ 2404
#define IDS_GAMES_DELETE 2405
#define IDS_GAMES_CANNOT_DELETE 2406
#define IDS_GAMES_NO_FOLDER 2407
#define IDS_GAMES_ERROR 2408

// Commands of the keyboard alone (accelerators only, no menu item); a range of their own
#define IDM_PRESS_SIDE_A 40100
#define IDM_PRESS_SIDE_B 40101
#define IDM_PRESS_ARMED 40102
#define IDM_PRESS_PAUSE 40103

// Speech and contrast: the keys that have the clock say the times and the moves
#define IDM_SAY_TIMES 40250
#define IDM_SAY_MOVES 40251
#define IDM_SPEECH_CONTRAST 40252

// Presets: the common controls beyond the first four, in the NewGame menu's "More presets", and the player's own,
// saved from the Time control dialog; each of those takes one command to play it and one to remove it.
#define IDD_SAVE_PRESET 205
#define IDC_PRESET_NAME 2500
#define IDC_PRESET_CONTROL 2501
#define IDC_SAVE_PRESET 2502
#define IDS_REMOVE_PRESET 3100
#define IDS_PRESET_NAME_EMPTY 3101
#define IDS_PRESET_NAME_LONG 3102
#define IDS_PRESET_FULL 3103
#define IDS_PRESET_NOT_SAVED 3104
#define IDM_PRESET_1_0 40500
#define IDM_PRESET_5_0 40501
#define IDM_PRESET_10_5 40502
#define IDM_PRESET_25_10 40503
#define IDM_PRESET_90_30_INC 40504
#define IDM_PRESET_G90_D5 40505
#define IDM_PRESET_BYOYOMI 40506
#define IDM_PRESET_CANADIAN 40507
#define IDM_USER_PRESET_FIRST 40550
#define IDM_USER_PRESET_LAST 40569
#define IDM_REMOVE_PRESET_FIRST 40570
#define IDM_REMOVE_PRESET_LAST 40589
