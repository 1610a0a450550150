#pragma once
// One port of the line: its names, what a person watching sees of it now, and every attempt
// made on it.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "line/attempts/attempt_result.h"

enum class SlotState {
    Queued,      // waiting for its turn (or its next attempt)
    Starting,    // the child runs, the device not yet woken
    Waking,      // the handshake
    Flashing,    // answering the device's requests
    Stopping,    // asked to stop
    Ok,          // flashed
    Failed,      // failed, no attempt left that could help
    Stopped,     // stopped by a signal to the launcher
    NotStarted,  // the launcher was stopped before its turn
    Waiting,     // a station's slot with no device to flash yet (or one it leaves alone)
};

const char* SlotStateName(SlotState state);
bool IsFinal(SlotState state);
// A child runs for the slot.
bool IsRunning(SlotState state);

struct UsbIdentity {
    std::string vendorId;
    std::string productId;
    std::string serial;
    std::string byId;
    std::string byPath;
};

struct AttemptFiles {
    std::string log;     // the log rows from the "cout" channel
    std::string events;  // the event stream, one JSON object a line
    std::string errors;  // standard error
};

// How an attempt ended: from the run_end event where there was one, else from the exit status.
struct AttemptEnding {
    AttemptResult result = AttemptResult::None;
    int exitStatus = -1;          // the process's status; 128 + the signal when one ended it
    std::optional<int32_t> code;  // the code the program recorded
    std::optional<int> stage;
    std::optional<int> detail;
    std::string meaning;
    std::string why;
    std::string summary;
    std::optional<int64_t> bytes;
    std::optional<double> seconds;
};

struct AttemptRecord : AttemptEnding {
    std::string id;
    int number = 0;  // from 1
    std::string startedUtc;
    std::string endedUtc;
    double startedSeconds = 0;  // monotonic
    double endedSeconds = 0;
    pid_t pid = -1;
    AttemptFiles files;
    bool stopAsked = false;

    // What the events told along the way.
    std::optional<int> baudRate;  // the settings the child read
    std::optional<int32_t> blockSize;
    std::optional<int64_t> baseAddress;
    std::string portErrno;  // the errno name of a port that failed to open
    std::string algorithmFile;
    std::string imageFile;
    bool runEnded = false;  // a run_end event came

    std::string algorithmSha256;
    std::string imageSha256;

    std::string unitSerial;  // the board's scanned serial; empty when none was scanned
    std::string recipeName;  // the approved set of files flashed, when one pins them
    std::string recipeVersion;
};

struct PortSlot {
    std::string port;        // as given on the command line
    std::string device;      // the device it stands for
    std::string slot;        // the name a person reads: the by-path name when there is one
    std::string folderName;  // its folder in the output folder
    UsbIdentity usb;

    SlotState state = SlotState::Queued;
    std::string request;  // the device's current request tag
    int block = -1;       // the image block asked for, from 0
    int blocks = 0;       // the image's blocks, once known
    int percent = -1;     // the run's overall progress
    double rate = 0;      // bytes per second
    int retriesLeft = 0;
    // While queued for a retry: when (monotonic seconds) its next attempt may start; 0 for
    // at once.
    double retryAt = 0;
    // A station's slot sees many devices: attempts from here on are the current device's.
    size_t deviceFirstAttempt = 0;
    std::string note;        // why a station's slot waits: "present at start: unplug to flash it"
    std::string unitSerial;  // the scanned serial of the board in the slot now
    std::vector<AttemptRecord> attempts;
};
