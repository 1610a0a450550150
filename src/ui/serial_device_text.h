#pragma once
// What the port selections of every front end say about a found serial device.

#include <string>

#include "platform/serial_ports.h"

// A found device's identity and whether it can be used, without its path: "USB 0403:6001
// FT232R USB UART A10KZP5Q  in use by process 42" or "UART", then the permission hint when
// this user cannot open it.
std::string FoundDeviceSummary(const SerialPortInfo& port);
