/*
 * Builds a one-line standard-error notice that flag S makes a given port go unused, with how to
 * rewrite the first plain parameter. It is empty unless auto-search, an interactive run and a port
 * all hold.
 */
#include "app/search_notice.h"

#include <string>

#include "app/flash_utility_app.h"
#include "app/person_options.h"

namespace {

// How to write the first plain parameter so that it sets no S.
std::string WithoutSearch(const std::string& flagWord) {
    if (IsOptionWord(flagWord)) return "write -" + flagWord + " (with a leading -)";
    std::string kept = flagWord;
    // For example "DS" becomes "D", giving "write D instead of DS"; "S" alone leaves nothing, so
    // it is to be left out.
    std::erase_if(kept, [](char c) { return c == 's' || c == 'S'; });
    if (kept.empty()) return "leave out " + flagWord;
    return "write " + kept + " instead of " + flagWord;
}

}  // namespace

std::string SearchDiscardsPortNotice(const CFlashUtilityApp& app) {
    const std::string port = app.CommandLine().GetPort();
    if (!app.AutoSearch() || !app.IsInteractive() || port.empty()) return {};
    const std::string& flagWord = app.CommandLine().GetFirstPlainParam();
    return app.AppName() + ": flag S in '" + flagWord + "' searches COM1 and COM2, so the port " +
           port + " is not used; to use it, " + WithoutSearch(flagWord) + "\n";
}
