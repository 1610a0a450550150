#include "platform/port_path.h"

namespace {

constexpr const char* kDevicePrefix = "\\\\.\\";

}  // namespace

std::string ResolvePortPath(const std::string& portName, const CSettingsFile& /*settings*/) {
    if (portName.rfind(kDevicePrefix, 0) == 0) return portName;
    return kDevicePrefix + portName;
}
