// Opens the About box of a running program from outside, as its system menu would: posts the
// About command to the top-level window with the given caption. For the screenshots.
// Usage: window_poke CAPTION
#include <windows.h>

#include <cstdio>

namespace {

constexpr WPARAM kAboutCommand = 0x0010;
constexpr int kAttempts = 100;
constexpr DWORD kAttemptPauseMs = 100;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_poke CAPTION\n");
        return 2;
    }
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const HWND window = FindWindowA(nullptr, argv[1]);
        if (window != nullptr) {
            PostMessageA(window, WM_SYSCOMMAND, kAboutCommand, 0);
            return 0;
        }
        Sleep(kAttemptPauseMs);
    }
    std::fprintf(stderr, "no window \"%s\"\n", argv[1]);
    return 1;
}
