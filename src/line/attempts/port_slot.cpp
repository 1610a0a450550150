/*
 * Names the slot states for tables and plain lines, and sorts them into two groups. In final
 * states the slot's work is over: flashed, failed, stopped or never started. In running states a
 * child process exists. Queued and Waiting are in neither group.
 */
#include "line/attempts/port_slot.h"

const char* SlotStateName(SlotState state) {
    switch (state) {
        case SlotState::Queued:
            return "queued";
        case SlotState::Starting:
            return "starting";
        case SlotState::Waking:
            return "waking";
        case SlotState::Flashing:
            return "flashing";
        case SlotState::Stopping:
            return "stopping";
        case SlotState::Ok:
            return "ok";
        case SlotState::Failed:
            return "failed";
        case SlotState::Stopped:
            return "stopped";
        case SlotState::NotStarted:
            return "not started";
        case SlotState::Waiting:
            return "waiting";
    }
    // Reached only by a value outside the enum's cases.
    return "?";
}

bool IsFinal(SlotState state) {
    return state == SlotState::Ok || state == SlotState::Failed || state == SlotState::Stopped ||
           state == SlotState::NotStarted;
}

bool IsRunning(SlotState state) {
    return state == SlotState::Starting || state == SlotState::Waking ||
           state == SlotState::Flashing || state == SlotState::Stopping;
}
