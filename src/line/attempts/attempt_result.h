#pragma once
// How an attempt ended, and the word the journal, the summaries and the event stream use for it.

#include <string_view>

enum class AttemptResult {
    None,  // not ended yet
    Ok,
    Failed,
    Stopped,
};

// "ok", "failed", "stopped"; "" for None.
const char* ResultName(AttemptResult result);
// The result a run_end event names: "" is None, a word it does not know a failure.
AttemptResult ResultNamed(std::string_view name);
