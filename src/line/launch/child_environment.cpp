/*
 * Copies the launcher's environment without three variables, then appends fixed values, so
 * ORVANE_UI and TMPDIR each appear exactly once and PGPASSWORD never does.
 */
#include "line/launch/child_environment.h"

std::vector<std::string> ChildEnvironment(const std::vector<std::string>& own,
                                          const std::string& fifoFolder) {
    std::vector<std::string> env;
    for (const std::string& text : own) {
        if (!text.starts_with("ORVANE_UI=") && !text.starts_with("TMPDIR=") &&
            !text.starts_with("PGPASSWORD=")) {
            env.push_back(text);
        }
    }
    env.push_back("ORVANE_UI=none");
    env.push_back("TMPDIR=" + fifoFolder);
    return env;
}
