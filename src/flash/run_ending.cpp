/*
 * Turns each way a run ends into the record the controller applies: status, exit code, error
 * notifications and the worker's result. ReportedFailure gives the status and the exit code the
 * same stage, with one matching error notification. The endings built inline with kEndedEarly send
 * no error notification and report -1 as the result.
 */
#include "flash/run_ending.h"

#include "flash/exit_stage.h"
#include "link/link_status.h"

namespace {

constexpr int kEndedEarly = -1;
constexpr int kEndedNormally = 0;

// A failure with the same stage in the status, the exit code and one error notification.
EndingRecord ReportedFailure(int32_t stage, int32_t detail) {
    return {stage, ErrorReport{stage, detail}, {ErrorReport{stage, detail}}, kEndedNormally};
}

}  // namespace

EndingRecord DescribeEnding(RunEnding ending, int32_t code) {
    switch (ending) {
        case RunEnding::NoLink:
            return {EXIT_PORT, ErrorReport{EXIT_PORT, LINK_NOT_OPEN}, {}, kEndedEarly};
        case RunEnding::HandshakeFailed:
            return {EXIT_HANDSHAKE, ErrorReport{EXIT_HANDSHAKE, LINK_NO_DATA}, {}, kEndedEarly};
        case RunEnding::Cancelled:
            return {EXIT_CANCELLED, ErrorReport{EXIT_CANCELLED, 0}, {}, kEndedEarly};
        case RunEnding::DeviceSilent:
            // The status stays unchanged here and for the next ending; only the exit code records
            // the stage.
            return {std::nullopt, ErrorReport{EXIT_SILENT, LINK_NO_DATA}, {}, kEndedEarly};
        case RunEnding::ParametersFirstNonInteractive:
            return {std::nullopt, ErrorReport{EXIT_IMAGE, 0}, {}, kEndedEarly};
        case RunEnding::ParametersFirstInteractive:
            return ReportedFailure(EXIT_RUN, LINK_UNSUPPORTED_COMMAND);
        case RunEnding::AllocationFailed:
            return ReportedFailure(EXIT_IMAGE, LINK_ALLOC_ERROR);
        case RunEnding::ImageOpenFailed:
            return ReportedFailure(EXIT_FILE_OPEN, LINK_FILE_OPEN_ERROR);
        case RunEnding::ImageReadFailed:
            return ReportedFailure(EXIT_IMAGE, LINK_FILE_READ_ERROR);
        case RunEnding::ImageLayoutRefused:
            return ReportedFailure(EXIT_IMAGE, LINK_DATA_ERROR);
        case RunEnding::PortReadFailing: {
            EndingRecord record = ReportedFailure(EXIT_RUN, LINK_READ_ERROR);
            // Reported like the other failures, but the result says the run ended early.
            record.result = kEndedEarly;
            return record;
        }
        case RunEnding::DeviceErrorNonInteractive:
            // Status 0 and no error notification, while the exit code still names the device-error
            // stage.
            return {0, ErrorReport{EXIT_DEVICE_ERROR, 0}, {}, kEndedNormally};
        case RunEnding::RequestFailedNonInteractive: {
            // Only a file-open failure gets its own stage. LINK_FILE_OPEN_ERROR gives
            // EXIT_FILE_OPEN; any other code, such as LINK_TIMEOUT, gives EXIT_RUN.
            const int32_t stage = code == LINK_FILE_OPEN_ERROR ? EXIT_FILE_OPEN : EXIT_RUN;
            return ReportedFailure(stage, code);
        }
        case RunEnding::Success:
            return {0, std::nullopt, {}, kEndedNormally};
    }
    // Reached only for a value outside the listed endings, and gives an empty record with result
    // 0.
    return {};
}
