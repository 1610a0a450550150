#pragma once
// What a person reads about a port, in the table and in the plain lines.

#include <string>

#include "line/attempts/port_slot.h"

// "flashing", or "flashing #2" from the second attempt on.
std::string StateLabel(const PortSlot& slot);
// How the last ended attempt ended: "74604 bytes sent in 9.8 s", "<why-line> (status 128,
// code 2048)", or the why-line of a stopped run; "" while none has ended.
std::string ResultText(const PortSlot& slot);
// The run has not yet had a request from the device: a board that is dead, or not in its
// download mode, never sends one.
bool AwaitingAnswer(const PortSlot& slot);
// What a running slot waits for, in words: "waiting 12 s for the device to answer" until
// its first request came; "" once it flashes.
std::string WaitText(const PortSlot& slot, double now);
// A string from outside (a device's name, a serial number, a tag) fit to show on one line:
// control bytes and broken UTF-8 escaped as "\xHH".
std::string Shown(const std::string& outside);
// A why-line for a small space: the device's text is its fault at the end, after a banner
// and the steps that went well, so its last lines are kept; escaped, on one line.
std::string WhyLine(const std::string& why);
// A queued retry's wait: "next try in 2 s" from its last ending; "" for none.
std::string RetryWaitText(const PortSlot& slot);
// Seconds of the current attempt, or of the last one once it ended.
double ElapsedSeconds(const PortSlot& slot, double now);
// text on one line: each line end, and the blanks around it, become " / " (a device's
// text before its "ERROR:" may span lines).
std::string OneLine(const std::string& text);
// "1:07"
std::string ClockText(double seconds);
// "11.5 kB/s"; "" for no rate.
std::string RateText(double bytesPerSecond);
// The line that tells a state change in a pipe: "pts/3: flashing", "pts/3: failed: status
// 128 (code 2048): <why-line>".
std::string PlainLine(const PortSlot& slot);
