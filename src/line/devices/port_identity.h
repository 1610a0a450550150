#pragma once
// Who each port is: the device it stands for, its slot name, its folder name and, where the
// system tells, the USB adapter's identity.

#include <string>
#include <vector>

#include "line/attempts/port_slot.h"
#include "platform/program_settings.h"

constexpr const char* kByPathFolder = "/dev/serial/by-path";

// One slot per port, in the order given. The slot is the port's /dev/serial/by-path name
// (the USB socket) when one leads to its device, else the device's name below /dev. Returns
// an error for a person when two ports stand for one device: two runs would fight over it.
std::string IdentifyPorts(const std::vector<std::string>& ports, const CProgramSettings& settings,
                          std::vector<PortSlot>* slots,
                          const std::string& byPathFolder = kByPathFolder);

// The adapter's vendor, product and serial number from the system's list of serial devices;
// the runs' events fill in what is missing.
void AddUsbIdentities(std::vector<PortSlot>* slots);
// The same for one device; empty fields when it is no USB adapter.
UsbIdentity UsbIdentityOf(const std::string& device);
// The device a path leads to, following links; the path as written when it leads nowhere.
std::string CanonicalDevice(const std::string& path);

// A name made of letters, digits, '.', '-' and '_' only, so that it is one file name anywhere.
std::string FileSafeName(const std::string& name);
