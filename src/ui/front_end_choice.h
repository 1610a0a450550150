#pragma once
// Which front end draws the program. The environment variable ORVANE_UI asks for one:
// "window", "terminal" or "none" (letter case ignored). Without it, the window where one can
// be opened, else the terminal.

#include <functional>
#include <string>

enum class FrontEnd {
    Window,
    Terminal,
    None,               // no view at all, for unattended runs
    WindowUnavailable,  // a window was asked for and cannot be had
};

struct FrontEndChoice {
    FrontEnd frontEnd;
    std::string problem;  // why the request was not followed as asked; empty when it was
};

// setting: ORVANE_UI's value, null when unset. windowCanOpen is asked only when a window
// is wanted and built.
FrontEndChoice ChooseFrontEnd(const char* setting, bool windowBuilt,
                              const std::function<bool()>& windowCanOpen);
