/*
 * Holds the layouts of the program's four dialogs as compile-time tables. Each template carries
 * its id, caption, size, two flags, the shared font and its list of controls. The accessors hand
 * out references to these static objects, so the references stay valid for the whole program.
 * FindControl looks up one control of a given template by its id.
 */
#include "ui/dialog_templates.h"

#include <array>

namespace {

// Every template uses this font and point size.
constexpr std::string_view kFont = "MS Sans Serif";
constexpr int kFontPoints = 8;

using K = ControlKind;

// Fixed labels carry kNoControlId. Looking that id up finds only the first such label, never a
// particular one.
constexpr std::array kFlashUpdateControls = {
    DialogControl{kNoControlId, K::Label, "Status:", 7, 10, 23, 8},
    DialogControl{kNoControlId, K::Label, "Current Cmd:", 7, 22, 42, 8},
    DialogControl{kNoControlId, K::Label, "Current File:", 7, 34, 38, 8},
    DialogControl{kNoControlId, K::Label, "Download Progress:", 7, 46, 64, 8},
    DialogControl{IDC_PROGRESS, K::ProgressBar, "Progress1", 75, 45, 120, 14},
    DialogControl{IDC_STATUS, K::Label, "Status", 75, 10, 120, 8},
    DialogControl{IDC_COMMAND, K::Label, "Command", 75, 22, 120, 8},
    DialogControl{IDC_FILE, K::Label, "File", 75, 34, 120, 8},
    DialogControl{IDC_START_STOP, K::PushButton, "Start", 75, 64, 50, 14},
    DialogControl{IDC_VERSION, K::Label, "Static", 7, 64, 64, 8},
};

// The ten radio buttons take consecutive ids from IDC_FIRST_PORT, so COMn has id IDC_FIRST_PORT +
// n - 1. For example, COM10 is IDC_FIRST_PORT + 9. Only COM1 sets the extra flag.
constexpr std::array kPortSelectControls = {
    DialogControl{IDC_FIRST_PORT + 0, K::RadioButton, "COM1", 7, 7, 36, 10, true},
    DialogControl{IDC_FIRST_PORT + 1, K::RadioButton, "COM2", 7, 17, 36, 10},
    DialogControl{IDC_FIRST_PORT + 2, K::RadioButton, "COM3", 7, 27, 36, 10},
    DialogControl{IDC_FIRST_PORT + 3, K::RadioButton, "COM4", 7, 37, 36, 10},
    DialogControl{IDC_FIRST_PORT + 4, K::RadioButton, "COM5", 7, 47, 36, 10},
    DialogControl{IDC_FIRST_PORT + 5, K::RadioButton, "COM6", 109, 7, 36, 10},
    DialogControl{IDC_FIRST_PORT + 6, K::RadioButton, "COM7", 109, 17, 36, 10},
    DialogControl{IDC_FIRST_PORT + 7, K::RadioButton, "COM8", 109, 27, 36, 10},
    DialogControl{IDC_FIRST_PORT + 8, K::RadioButton, "COM9", 109, 37, 36, 10},
    DialogControl{IDC_FIRST_PORT + 9, K::RadioButton, "COM10", 109, 47, 40, 10},
    DialogControl{IDC_OK, K::DefaultButton, "OK", 7, 58, 50, 14},
    DialogControl{IDC_CANCEL, K::PushButton, "Cancel", 98, 58, 50, 14},
};

constexpr std::array kSearchingControls = {
    DialogControl{kNoControlId, K::CentredLabel, "Please Wait", 7, 7, 130, 9},
};

// These texts repeat CAboutDlg's version and notice lines, and kAbout's caption repeats its
// kCaption. A change to one must be made in the other, or the two About boxes will differ.
constexpr std::array kAboutControls = {
    DialogControl{kNoControlId, K::Label, "Tarnwick Flash Utility Version 1.3.d", 110, 10, 119, 8,
                  false, true},
    DialogControl{kNoControlId, K::Label, "Copyright (C) Orvane", 110, 25, 119, 8},
    DialogControl{IDC_OK, K::DefaultButton, "OK", 110, 42, 50, 14},
    DialogControl{IDC_ABOUT_PICTURE, K::Picture, "", 7, 12, 96, 34},
};

constexpr DialogTemplate kFlashUpdate{
    IDD_FLASH_UPDATE,    "Tarnwick Flash Update Utility", 202, 85, true, true, kFont, kFontPoints,
    kFlashUpdateControls};
// This dialog's second flag is false, like the searching box; only the main dialog sets both.
constexpr DialogTemplate kPortSelect{IDD_PORT_SELECT,
                                     "Identify PC to Tarnwick Serial Port",
                                     155,
                                     79,
                                     true,
                                     false,
                                     kFont,
                                     kFontPoints,
                                     kPortSelectControls};
constexpr DialogTemplate kSearching{
    IDD_SEARCHING, "Searching for Tarnwick", 144, 23, false, false, kFont,
    kFontPoints,   kSearchingControls};
constexpr DialogTemplate kAbout{IDD_ABOUT, "About OrvaneFlash", 256,           63, true, false,
                                kFont,     kFontPoints,         kAboutControls};

}  // namespace

const DialogTemplate& FlashUpdateTemplate() { return kFlashUpdate; }
const DialogTemplate& PortSelectTemplate() { return kPortSelect; }
const DialogTemplate& SearchingTemplate() { return kSearching; }
const DialogTemplate& AboutTemplate() { return kAbout; }

// A linear search in declaration order that returns the first control with the id, or nullptr when
// none has it. For these templates the pointer stays valid for the program's life.
const DialogControl* FindControl(const DialogTemplate& dialog, int id) {
    for (const DialogControl& control : dialog.controls) {
        if (control.id == id) return &control;
    }
    return nullptr;
}
