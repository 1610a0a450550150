// Acts on a running program's window from outside, for the screenshots: finds the visible
// top-level window with the given caption (waiting a few seconds for it), then
//   about    posts the About command, as its system menu would
//   ok       presses OK (a message box's only button)
//   cancel   posts Cancel, as Escape does
//   find     does nothing: the exit status says whether the window shows
//   ended    waits for the main dialog's run to have ended: its status "Idle" and a reason
//            or summary on its line below the template's controls
// With --desktop it looks on that desktop (a Wine virtual desktop) instead of its own.
// Usage: window_poke [--desktop NAME] about|ok|cancel|find|ended CAPTION
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr WPARAM kAboutCommand = 0x0010;
constexpr int kAttempts = 100;
constexpr DWORD kAttemptPauseMs = 100;
constexpr int kStatusControl = 1001;
constexpr int kOutcomeLine = 1021;
constexpr int kRunEndAttempts = 600;

struct Search {
    const wchar_t* caption;
    HWND found;
};

BOOL CALLBACK FindVisible(HWND window, LPARAM lParam) {
    auto* search = reinterpret_cast<Search*>(lParam);
    wchar_t caption[256] = {};
    GetWindowTextW(window, caption, 256);
    if (IsWindowVisible(window) && std::wcscmp(caption, search->caption) == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND WaitForWindow(const wchar_t* caption) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        Search search{caption, nullptr};
        EnumWindows(FindVisible, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr) return search.found;
        Sleep(kAttemptPauseMs);
    }
    return nullptr;
}

std::wstring ControlText(HWND window, int id) {
    wchar_t text[512] = {};
    GetDlgItemTextW(window, id, text, 512);
    return text;
}

bool WaitForRunEnd(HWND window) {
    for (int attempt = 0; attempt < kRunEndAttempts; ++attempt) {
        if (ControlText(window, kStatusControl) == L"Idle" &&
            !ControlText(window, kOutcomeLine).empty()) {
            return true;
        }
        Sleep(kAttemptPauseMs);
    }
    return false;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 5 && std::wstring_view(argv[1]) == L"--desktop") {
        // The desktop may still be starting, as the windows may.
        HDESK desktop = nullptr;
        for (int attempt = 0; attempt < kAttempts && desktop == nullptr; ++attempt) {
            desktop = OpenDesktopW(argv[2], 0, FALSE, GENERIC_ALL);
            if (desktop == nullptr) Sleep(kAttemptPauseMs);
        }
        if (desktop == nullptr || !SetThreadDesktop(desktop)) {
            std::fprintf(stderr, "no desktop \"%ls\"\n", argv[2]);
            return 1;
        }
        argc -= 2;
        argv += 2;
    }
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: window_poke [--desktop NAME] about|ok|cancel|find|ended CAPTION\n");
        return 2;
    }
    const HWND window = WaitForWindow(argv[2]);
    if (window == nullptr) {
        std::fprintf(stderr, "no window \"%ls\"\n", argv[2]);
        return 1;
    }
    const std::wstring_view action = argv[1];
    if (action == L"about") PostMessageW(window, WM_SYSCOMMAND, kAboutCommand, 0);
    if (action == L"ok") PostMessageW(window, WM_COMMAND, IDOK, 0);
    if (action == L"cancel") PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    if (action == L"ended" && !WaitForRunEnd(window)) {
        std::fprintf(stderr, "the run in \"%ls\" did not end\n", argv[2]);
        return 1;
    }
    return 0;
}
