/*
 * Maps an attempt's result to the word journals and run_end events use, and maps such a word back.
 */
#include "line/attempts/attempt_result.h"

const char* ResultName(AttemptResult result) {
    switch (result) {
        case AttemptResult::None:
            return "";
        case AttemptResult::Ok:
            return "ok";
        case AttemptResult::Failed:
            return "failed";
        case AttemptResult::Stopped:
            return "stopped";
    }
    // Reached only by a value outside the enum's four cases.
    return "";
}

AttemptResult ResultNamed(std::string_view name) {
    if (name.empty()) return AttemptResult::None;
    if (name == "ok") return AttemptResult::Ok;
    if (name == "stopped") return AttemptResult::Stopped;
    // Every unknown word is a failure: "error" gives Failed, the same as "failed".
    return AttemptResult::Failed;
}
