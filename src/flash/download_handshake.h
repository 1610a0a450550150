#pragma once

#include <cstdint>
#include <string>

class CSerialLink;
class IRunLog;
struct RunContext;

// Sends text one character at a time, taking one waiting byte (an echo) after each;
// logs the link first, and the failure. Returns 1, or 0 when there is no usable link.
int32_t SendSerialString(CSerialLink* link, const std::string& text, IRunLog& log);

// Wakes the device ("\r\r"), pauses, drains what it printed and sends "program_download\r".
// False when the link could not be used (there is none, or a write threw), or when a stop
// came before the command was sent: the command is then not sent.
bool EnterDownloadMode(const RunContext& context);
