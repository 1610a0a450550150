#pragma once
// The fixed words the event stream uses for the run's codes and kinds; programs compare them,
// so a word once given never changes.

#include <cstdint>
#include <string>

#include "flash/request_tag.h"
#include "flash/run_ending.h"
#include "flash/run_events.h"

// "none", "port", "run", "silent", "file_open", "image", "cancelled", "handshake",
// "device_error", "instance", "no_terminal"; "unknown" for any other stage.
std::string StageWord(int32_t stage);
// A LinkStatus as a word ("timeout", "unsupported_request", ...); empty for LINK_OK.
std::string DetailWord(int32_t detail);
// "algorithm", "parameters", "block", "error", "message", "success", "unknown".
std::string RequestKindWord(RequestKind kind);
std::string TransferKindWord(TransferKind kind);
// "ok", "stopped" or "failed".
std::string ResultWord(RunEnding ending);
