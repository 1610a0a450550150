#pragma once
// The four dialog layouts as data, in dialog units, so that every front end builds the same
// windows from the same numbers. A dialog unit is a quarter of the dialog font's average
// character width horizontally and an eighth of its height vertically.

#include <span>
#include <string_view>

enum class ControlKind {
    Label,          // static text, left-aligned
    CentredLabel,   // static text, centred
    ProgressBar,    // bordered progress bar
    PushButton,     // push button, tab stop
    DefaultButton,  // default push button, tab stop
    RadioButton,    // auto radio button; the first of a group starts it
    Picture,        // bitmap picture
};

struct DialogControl {
    int id;  // kNoControlId for controls the dialog never addresses
    ControlKind kind;
    std::string_view text;
    int x, y, cx, cy;
    bool startsGroup = false;
    bool noPrefix = false;  // '&' shown as it is
};

struct DialogTemplate {
    int id;
    std::string_view caption;
    int cx, cy;
    bool systemMenu;  // close box and window menu
    bool appWindow;   // a taskbar button of its own
    std::string_view fontName;
    int fontPoints;
    std::span<const DialogControl> controls;
};

inline constexpr int kNoControlId = -1;

// The control ids the dialog logic and the front ends address.
inline constexpr int IDC_PROGRESS = 1000;
inline constexpr int IDC_STATUS = 1001;
inline constexpr int IDC_COMMAND = 1002;
inline constexpr int IDC_FILE = 1003;
inline constexpr int IDC_FIRST_PORT = 1004;  // COM1; COM10 is IDC_FIRST_PORT + 9
inline constexpr int IDC_START_STOP = 1006;
inline constexpr int IDC_VERSION = 1010;
inline constexpr int IDC_ABOUT_PICTURE = 1007;
inline constexpr int IDC_OK = 1;
inline constexpr int IDC_CANCEL = 2;

inline constexpr int IDD_ABOUT = 100;
inline constexpr int IDD_FLASH_UPDATE = 102;
inline constexpr int IDD_PORT_SELECT = 104;
inline constexpr int IDD_SEARCHING = 136;

const DialogTemplate& FlashUpdateTemplate();
const DialogTemplate& PortSelectTemplate();
const DialogTemplate& SearchingTemplate();
const DialogTemplate& AboutTemplate();

// The control with this id in the template; null when it has none.
const DialogControl* FindControl(const DialogTemplate& dialog, int id);
