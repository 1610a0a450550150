#pragma once

#include <cstdint>
#include <string>

class CFlashController;
class CSerialLink;
class IRunLog;

// Sends text one character at a time, taking one waiting byte (an echo) after each;
// logs the link first, and the failure. Returns 1, or 0 when there is no usable link.
int32_t SendSerialString(CSerialLink* link, const std::string& text, IRunLog& log);

// Wakes the device ("\r\r"), pauses, drains what it printed and sends "program_download\r".
// Returns 1, or 0 with the controller's status set to 7.
int32_t EnterDownloadMode(CFlashController& controller);
