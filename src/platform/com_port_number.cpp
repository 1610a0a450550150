/*
 * Turns a port name of the form COMn into n, and any other name into 0.
 */
#include "platform/com_port_number.h"

#include <cctype>

namespace {

constexpr unsigned long kLargestComNumber = 1000000;

}  // namespace

unsigned long ComPortNumber(const std::string& name) {
    // "COM" with no digits after it is refused here.
    if (name.size() < 4) return 0;
    for (size_t i = 0; i < 3; ++i) {
        if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return 0;
    }
    unsigned long number = 0;
    for (size_t i = 3; i < name.size(); ++i) {
        // The bound is checked before each multiply, so number stays below 10000010 and cannot
        // overflow; a longer run of digits gives 0, and "COM0" also gives 0.
        if (!std::isdigit(static_cast<unsigned char>(name[i])) || number > kLargestComNumber) {
            return 0;
        }
        number = number * 10 + static_cast<unsigned long>(name[i] - '0');
    }
    return number;
}
