#pragma once
// The flash run's own texts, as the device and the person see them.

#include <string_view>

namespace flash_text {

inline constexpr std::string_view kWakeUp = "\r\r";
inline constexpr std::string_view kDownloadCommand = "program_download\r";
inline constexpr std::string_view kWaitingForRequest = "Waiting for request.";
inline constexpr std::string_view kSendingFile = "Sending File.";
inline constexpr std::string_view kSendingImageBlock = "Sending Image Block.";
inline constexpr std::string_view kFlashComplete = "Flash Update operation complete.";
inline constexpr std::string_view kParametersBeforeAlgorithm =
    "Received \"PARMS:\" before \"ALGRM:\" \nPlease reset the Tarnwick.";

// Log lines of the handshake.
inline constexpr std::string_view kSerialLogPrefix = "Serial ";
inline constexpr std::string_view kInvalidPortLog = "Error: Invalid Port";

}  // namespace flash_text
