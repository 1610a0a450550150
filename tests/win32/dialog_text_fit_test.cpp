// Every fixed text of the program's dialog templates shows whole in its control with the
// template's font: no word wider than its control and no wrapped line below its bottom edge.
// (A face that the system substitutes for the template's font can be wider than the layout
// allows: the labels then wrap and their second line is cut off.)
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ui/dialog_templates.h"

namespace {

INT_PTR CALLBACK IdleDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

struct Clipped {
    std::string text;
    SIZE needed;
    SIZE control;
};

bool ShowsText(HWND control) {
    char className[32] = {};
    GetClassNameA(control, className, sizeof className);
    const LONG type = GetWindowLongA(control, GWL_STYLE) & SS_TYPEMASK;
    return lstrcmpiA(className, "Static") == 0 &&
           (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT || type == SS_SIMPLE ||
            type == SS_LEFTNOWORDWRAP);
}

// The size the control's text takes when drawn as the control draws it.
SIZE TextSize(HWND control, const std::string& text, int width) {
    const HDC dc = GetDC(control);
    const HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    RECT box = {0, 0, width, 0};
    DrawTextA(dc, text.c_str(), -1, &box, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return {box.right - box.left, box.bottom - box.top};
}

std::vector<Clipped> ClippedTexts(int dialogId) {
    std::vector<Clipped> clipped;
    const HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(dialogId),
                                           nullptr, IdleDialogProc, 0);
    if (dialog == nullptr) {
        return {{"not created, error " + std::to_string(GetLastError()), {}, {}}};
    }
    for (HWND control = GetWindow(dialog, GW_CHILD); control != nullptr;
         control = GetWindow(control, GW_HWNDNEXT)) {
        char text[256] = {};
        GetWindowTextA(control, text, sizeof text);
        if (!ShowsText(control) || text[0] == '\0') continue;
        RECT client{};
        GetClientRect(control, &client);
        const SIZE needed = TextSize(control, text, client.right);
        if (needed.cx > client.right || needed.cy > client.bottom) {
            clipped.push_back({text, needed, {client.right, client.bottom}});
        }
    }
    DestroyWindow(dialog);
    return clipped;
}

TEST(Win32DialogText, EveryFixedTextShowsWholeInItsControl) {
    for (const int id : {IDD_ABOUT, IDD_FLASH_UPDATE, IDD_PORT_SELECT, IDD_SEARCHING}) {
        for (const Clipped& c : ClippedTexts(id)) {
            ADD_FAILURE() << "dialog " << id << ": \"" << c.text << "\" needs " << c.needed.cx
                          << "x" << c.needed.cy << " pixels, its control has " << c.control.cx
                          << "x" << c.control.cy;
        }
    }
}

}  // namespace
