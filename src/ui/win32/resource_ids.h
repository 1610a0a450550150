#pragma once
// Numbers of the program's resources other than the dialogs, read by the resource compiler
// and by the C++ code alike (plain #defines only). The dialogs and their controls carry the
// numbers of ui/dialog_templates.h, written out in the resource script.

#define IDR_MAINFRAME 133
#define IDB_ABOUT_PICTURE 131

#define IDM_ABOUTBOX 0x0010

#define IDS_ABOUTBOX 101
#define IDS_WAKE_UP 102
#define IDS_WAITING_FOR_REQUEST 103
#define IDS_CAPTION_FORMAT 104
#define IDS_SENDING_FILE 105
#define IDS_REPROGRAM 106
#define IDS_STOP 107
#define IDS_DEFAULT_ALGORITHM 108
#define IDS_DEFAULT_IMAGE 109
#define IDS_IDLE 115
#define IDS_FLASH_COMPLETE 132
#define IDS_SENDING_IMAGE_BLOCK 134
#define IDS_DOWNLOAD_COMMAND 137
