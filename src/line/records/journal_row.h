#pragma once
// One row of the results journal: one attempt on one port.

#include <cstdint>
#include <optional>
#include <string>

#include "line/attempts/port_slot.h"
#include "platform/program_settings.h"

// The attempt's identity and set-up, then its ending as the launcher recorded it.
struct JournalRow : AttemptEnding {
    std::string attemptId;
    std::string startedUtc;
    std::string endedUtc;
    std::string station;
    std::string slot;
    std::string port;
    std::string usbVendor;
    std::string usbProduct;
    std::string usbSerial;
    std::string algorithmFile;
    std::string algorithmSha256;
    std::string imageFile;
    std::string imageSha256;
    int baudRate = 0;
    int32_t blockSize = 0;
    int64_t baseAddress = 0;
    int attempt = 0;
    std::string logPath;
    std::string eventsPath;
    std::string stderrPath;
    std::string unitSerial;
    std::string recipeName;
    std::string recipeVersion;
};

// The row of an ended attempt; settings are those the launcher read, for an attempt whose
// events did not tell what the child read.
JournalRow MakeJournalRow(const std::string& station, const PortSlot& slot,
                          const AttemptRecord& attempt, const CProgramSettings& settings);
