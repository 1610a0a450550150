#pragma once
// What the simulated device saw, printed as stable key=value lines at the end.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "transfer_receiver.h"

struct TransferRecord {
    std::string tag;
    TransferEnd end = TransferEnd::ErrorLimit;
    size_t bytes = 0;
};

struct SimReport {
    std::string port;
    std::string scenario;
    std::string mode;
    std::string handshake = "not-seen";
    int64_t pauseMs = -1;
    std::vector<TransferRecord> transfers;
    size_t algorithmBytes = 0;
    std::string algorithm = "unchecked";
    std::string params = "none";
    size_t blocks = 0;
    size_t imageBytes = 0;
    std::string image = "unchecked";
    int refusalsSent = 0;
    int versionQueries = 0;
    uint64_t bytesFromHost = 0;
    uint64_t bytesToHost = 0;
    std::vector<int64_t> answerTimesUs;
    std::string failure;  // empty when the flash was complete and consistent

    bool Ok() const { return failure.empty(); }
};

void PrintReport(const SimReport& report, std::ostream& out);
