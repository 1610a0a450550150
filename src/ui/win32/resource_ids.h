#pragma once
// Numbers of the program's resources and of the controls in its dialog templates; read by
// the resource compiler and by the C++ code alike (plain #defines only).

#define IDD_ABOUTBOX 100
#define IDD_FLASHUPDATE_DIALOG 102
#define IDD_PORT_SELECT 104
#define IDD_SEARCHING 136

#define IDR_MAINFRAME 133
#define IDB_ABOUT_PICTURE 131

#define IDC_PROGRESS 1000
#define IDC_STATUS_TEXT 1001
#define IDC_COMMAND_TEXT 1002
#define IDC_FILE_TEXT 1003
#define IDC_START_STOP 1006
#define IDC_VERSION_TEXT 1010

#define IDC_PORT_COM1 1004
#define IDC_PORT_COM10 1013

#define IDC_ABOUT_PICTURE 1007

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
