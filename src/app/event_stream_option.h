#pragma once
// "--events": the event stream opened before the program touches the port or takes the lock.

#include <optional>
#include <string>

#include "app/json_event_stream.h"

class CFlashUtilityApp;
class CPersonCommandLine;

// Opens the stream the command line asks for and hands it to app, with frontEnd for its
// program start. When the value cannot be used, says why on standard error and returns
// kUnusableEventsExitCode; nothing is returned otherwise (also when no stream was asked for).
std::optional<int> AttachEventStream(const CPersonCommandLine& person, CFlashUtilityApp& app,
                                     const std::string& frontEnd,
                                     const CJsonEventStream::ExitStatusOf& exitStatusOf);
