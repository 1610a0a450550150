/*
 * Maps the front-end setting to a front end, with letter case ignored. An unset or empty value
 * chooses automatically, and the three known words are followed as given. Any other value also
 * chooses automatically but carries a problem text naming the value.
 */
#include "ui/front_end_choice.h"

#include <algorithm>
#include <cctype>

#include "platform/ascii_text.h"

namespace {

FrontEndChoice Automatic(bool windowBuilt, const std::function<bool()>& windowCanOpen,
                         std::string problem) {
    // The && asks windowCanOpen only when a window is built.
    const bool window = windowBuilt && windowCanOpen();
    return {window ? FrontEnd::Window : FrontEnd::Terminal, std::move(problem)};
}

}  // namespace

FrontEndChoice ChooseFrontEnd(const char* setting, bool windowBuilt,
                              const std::function<bool()>& windowCanOpen) {
    const std::string asked = setting != nullptr ? AsciiLower(setting) : "";
    if (asked.empty()) return Automatic(windowBuilt, windowCanOpen, "");
    if (asked == "terminal") return {FrontEnd::Terminal, ""};
    if (asked == "none") return {FrontEnd::None, ""};
    // An explicit request for a window never falls back to the terminal; it yields
    // WindowUnavailable with the reason.
    if (asked == "window") {
        if (!windowBuilt) return {FrontEnd::WindowUnavailable, "this build has no window"};
        if (!windowCanOpen()) {
            return {FrontEnd::WindowUnavailable, "no display to open a window on"};
        }
        return {FrontEnd::Window, ""};
    }
    return Automatic(windowBuilt, windowCanOpen,
                     "ORVANE_UI=" + std::string(setting) +
                         " is not window, terminal or none; the front end is chosen as without it");
}
