/*
 * Pins the status wording down by table: WorkerStatusText and DialogStatusText are compared, code
 * by code, with the two texts listed in kTexts. The system-error code gets its own test because
 * its dialog text embeds a second number. Codes outside the table get a shared fallback.
 * CLinkStatus is checked to keep only the value stored last.
 */
#include "link/link_status.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The wording is part of the program's behaviour, so it is spelled out here again.
struct Texts {
    int code;
    const char* worker;
    // nullptr marks a row whose dialog text is not fixed; code 4 is checked by its own test with
    // the number it carries.
    const char* dialog;
};

constexpr Texts kTexts[] = {
    {1, "No Comm channel open or available", "No comm port open or available."},
    {2, "Comm channel busy, cannot honor request.", "Comm port unable to handle request."},
    {3, "Comm channel has no data available.", "No comm receive data when expected."},
    {4, "A system error occurred.", nullptr},
    {5, "Xmodem file transfer aborted.", "Xmodem File Transfer Aborted. Restart."},
    {6, "A data error occurred in file transfer.", "Data integrity error in Xmodem transfer."},
    {7, "A packet count error occurred.", "Xmodem packet count/synchronization error."},
    {8, "Error allocating a buffer for an Xmodem operation.",
     "Error occurred allocating buffers for Xmodem."},
    {9, "An error occurred while reading a file for transfer.",
     "Error occurred accessing file in Xmodem transfer."},
    {10, "A timeout occurred in an Xmodem operation.", "Timeout occurred in Xmodem transfer."},
    {11, "Error Reading a character from serial port.", "Comm port communications error."},
    {12, "Unsupported command received from device.",
     "Unsupported command received from external device."},
    {13, "Error occurred writing to serial port.", "Error writing to comm port."},
    {14, "Unable to open a file for XMODEM send.", "Error opening file for Xmodem transfer."},
    {15, "Invalid XMODEM Protocol control character received.",
     "Invalid XMODEM protocol control character received."},
};

TEST(LinkStatus, EachCodeHasItsWorkerTextAndItsDialogText) {
    // The no-error value has a worker text but no row in the table, because the dialog text of 0
    // is the fallback checked further down.
    EXPECT_EQ(WorkerStatusText(LINK_OK), "No Error");
    for (const Texts& t : kTexts) {
        // Tags any failure inside the loop with the row's code, so a wrong text names the code it
        // belongs to.
        SCOPED_TRACE(t.code);
        EXPECT_EQ(WorkerStatusText(t.code), t.worker);
        if (t.dialog != nullptr) {
            EXPECT_EQ(DialogStatusText(t.code, 0), t.dialog);
        }
    }
}

TEST(LinkStatus, DialogTextOfCodeFourCarriesTheSystemErrorNumber) {
    // The number appears in decimal with its sign between angle brackets, so a negative value such
    // as -2147024891 keeps its minus sign.
    EXPECT_EQ(DialogStatusText(LINK_SYSTEM_ERROR, 5), "Operating system reported error<5>");
    EXPECT_EQ(DialogStatusText(LINK_SYSTEM_ERROR, -2147024891),
              "Operating system reported error<-2147024891>");
}

TEST(LinkStatus, CodesOutsideTheDialogSetGetTheUnsupportedText) {
    // 0 lies just below the table's codes 1 to 15, 16 lies just past them and -1 is negative, and
    // all three get the one fallback text.
    for (int code : {0, 16, -1}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(DialogStatusText(code, 0), "Unsupported error reported from file transfer");
    }
}

TEST(LinkStatus, BaseHoldsTheLastValueStored) {
    CLinkStatus status;
    EXPECT_EQ(status.GetStatus(), 0);
    status.SetStatus(LINK_TIMEOUT);
    // The second store replaces the first rather than adding to it, so only LINK_BUSY is read
    // back.
    status.SetStatus(LINK_BUSY);
    EXPECT_EQ(status.GetStatus(), LINK_BUSY);
}

}  // namespace
