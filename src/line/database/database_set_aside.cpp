/*
 * Opens the journal's outbox under the target's key and turns each row set aside as refused into
 * one line naming the attempt, the server's reason and the journal path. When the outbox cannot be
 * opened or its refused rows cannot be read, the result is a single line with that error.
 */
#include "line/database/database_set_aside.h"

#include "line/database/database_outbox.h"

std::vector<std::string> SetAsideLines(const std::string& journalPath,
                                       const DatabaseTarget& target) {
    std::string error;
    const std::unique_ptr<CDatabaseOutbox> outbox =
        CDatabaseOutbox::Open(journalPath, target.key, &error);
    const std::optional<std::vector<RefusedRow>> refused =
        outbox ? outbox->Refused(&error) : std::nullopt;
    // `error` comes from whichever of Open or Refused failed.
    if (!refused) return {"shared database " + target.shown + ": " + error};
    std::vector<std::string> lines;
    for (const RefusedRow& row : *refused) {
        lines.push_back("shared database " + target.shown + " refused attempt " + row.attemptId +
                        " (" + row.reason + "); it stays in the journal " + journalPath +
                        " and is not sent again");
    }
    return lines;
}
