#include "line/records/journal_row.h"

JournalRow MakeJournalRow(const std::string& station, const PortSlot& slot, const AttemptRecord& a,
                          const CProgramSettings& settings) {
    JournalRow row;
    static_cast<AttemptEnding&>(row) = a;
    row.attemptId = a.id;
    row.startedUtc = a.startedUtc;
    row.endedUtc = a.endedUtc;
    row.station = station;
    row.slot = slot.slot;
    row.port = slot.port;
    row.usbVendor = slot.usb.vendorId;
    row.usbProduct = slot.usb.productId;
    row.usbSerial = slot.usb.serial;
    row.algorithmFile = a.algorithmFile;
    row.algorithmSha256 = a.algorithmSha256;
    row.imageFile = a.imageFile;
    row.imageSha256 = a.imageSha256;
    // What the child read, where its events told; else what the launcher read from the same file.
    row.baudRate = a.baudRate.value_or(settings.BaudRate());
    row.blockSize = a.blockSize.value_or(settings.BlockSize());
    // The base address is an unsigned 32-bit target address kept in a signed setting.
    row.baseAddress = static_cast<uint32_t>(a.baseAddress.value_or(settings.BaseAddress()));
    row.attempt = a.number;
    row.logPath = a.files.log;
    row.eventsPath = a.files.events;
    row.stderrPath = a.files.errors;
    row.unitSerial = a.unitSerial;
    row.recipeName = a.recipeName;
    row.recipeVersion = a.recipeVersion;
    return row;
}
