/*
 * Describes a found serial device in one line: its USB identity or "UART", then the process
 * holding it and the hint on why it cannot be opened.
 */
#include "ui/serial_device_text.h"

std::string FoundDeviceSummary(const SerialPortInfo& port) {
    std::string text;
    if (port.usb) {
        text = "USB " + port.vendorId + ":" + port.productId;
        if (!port.product.empty()) text += " " + port.product;
        if (!port.serialNumber.empty()) text += " " + port.serialNumber;
    } else {
        text = "UART";
    }
    // A holderPid of zero adds nothing to the text.
    if (port.holderPid != 0) text += "  in use by process " + std::to_string(port.holderPid);
    if (!port.accessible) text += "  " + port.accessHint;
    return text;
}
