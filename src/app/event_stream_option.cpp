/*
 * Turns the --events option into a JSON event stream on the app. With no option it does nothing.
 * An unusable target is refused with one line on standard error and its own exit code. A usable
 * one is opened and handed over, together with the received arguments and the front-end name.
 */
#include "app/event_stream_option.h"

#include <cstdio>
#include <memory>

#include "app/flash_utility_app.h"
#include "app/person_command_line.h"
#include "flash/printable_text.h"
#include "platform/clock.h"
#include "platform/event_output.h"

namespace {

std::optional<int> Refuse(const CPersonCommandLine& person, const std::string& value,
                          const std::string& why) {
    const std::string text = person.AppName() + ": --events=" + PrintableLine(value) +
                             ": the event stream cannot go there: " + PrintableLine(why) + "\n";
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    return kUnusableEventsExitCode;
}

}  // namespace

std::optional<int> AttachEventStream(const CPersonCommandLine& person, CFlashUtilityApp& app,
                                     const std::string& frontEnd,
                                     const CJsonEventStream::ExitStatusOf& exitStatusOf) {
    const PersonOptions& options = person.Options();
    if (!options.events) return std::nullopt;
    const std::string& value = *options.events;
    // "-" would share standard output with the log, so it is refused before anything is opened.
    if (value == "-" && options.logOnStdout) {
        return Refuse(person, value, "the log is on standard output (stdout)");
    }
    EventOutputOpening opening = OpenEventOutput(value);
    // A failed open reports the opener's own reason.
    if (!opening.output) return Refuse(person, value, opening.why);
    // The exit-code callback captures app by reference, so the stream reads the code as it stands
    // at each event; app keeps the stream it now owns.
    app.UseEventStream(
        std::make_unique<CJsonEventStream>(std::move(opening.output), SystemClock(), exitStatusOf,
                                           [&app] { return app.GetExitCode(); }),
        person.ReceivedArgs(), frontEnd);
    return std::nullopt;
}
