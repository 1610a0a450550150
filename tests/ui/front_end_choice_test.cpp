/*
 * Checks how ChooseFrontEnd picks the window, the terminal or no view from the ORVANE_UI setting,
 * whether a window was built, and a display probe passed in as a callback, and when it adds a
 * reason for the person. The probe is a lambda, so the second test can count calls and show that
 * no display is tried unless a window could be chosen.
 */
#include "ui/front_end_choice.h"

#include <gtest/gtest.h>

namespace {

struct ChoiceCase {
    const char* setting;  // ORVANE_UI, null when unset
    bool windowBuilt;
    bool windowCanOpen;
    FrontEnd expected;
    bool problem;  // the person is told why the request was not followed
};

TEST(FrontEndChoice, SettingBuildAndDisplayDecide) {
    // Unset or empty means a window when one can be shown and the terminal quietly otherwise, and
    // the words are matched without regard to case. An explicit "window" that cannot be shown
    // gives WindowUnavailable with a reason. An unknown word such as "windows" acts like an unset
    // value but still says why.
    const ChoiceCase cases[] = {
        {nullptr, true, true, FrontEnd::Window, false},
        {nullptr, true, false, FrontEnd::Terminal, false},
        {nullptr, false, true, FrontEnd::Terminal, false},
        {"", true, true, FrontEnd::Window, false},
        {"window", true, true, FrontEnd::Window, false},
        {"WINDOW", true, true, FrontEnd::Window, false},
        {"window", true, false, FrontEnd::WindowUnavailable, true},
        {"window", false, true, FrontEnd::WindowUnavailable, true},
        {"terminal", true, true, FrontEnd::Terminal, false},
        {"Terminal", true, false, FrontEnd::Terminal, false},
        {"none", true, true, FrontEnd::None, false},
        {"windows", true, true, FrontEnd::Window, true},
        {"windows", true, false, FrontEnd::Terminal, true},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(std::string(c.setting ? c.setting : "(unset)") + " built " +
                     std::to_string(c.windowBuilt) + " opens " + std::to_string(c.windowCanOpen));
        // The probe only returns the case's canned answer for whether a display opens.
        const FrontEndChoice choice =
            ChooseFrontEnd(c.setting, c.windowBuilt, [&] { return c.windowCanOpen; });
        EXPECT_EQ(choice.frontEnd, c.expected);
        EXPECT_EQ(!choice.problem.empty(), c.problem) << choice.problem;
    }
}

TEST(FrontEndChoice, DisplayIsNotTriedWhenNoWindowIsWanted) {
    int trials = 0;
    const auto tryDisplay = [&] {
        ++trials;
        return true;
    };
    // Asking for the terminal, asking for no view, and a build without a window must all leave the
    // counter at zero.
    ChooseFrontEnd("terminal", true, tryDisplay);
    ChooseFrontEnd("none", true, tryDisplay);
    ChooseFrontEnd(nullptr, false, tryDisplay);
    EXPECT_EQ(trials, 0);
}

}  // namespace
