#pragma once
// What one event of a child's stream changes about its port: the state a person sees, the
// current request and progress, the adapter's identity and the facts its attempt records.

#include <nlohmann/json.hpp>

#include "line/attempts/port_slot.h"

using Event = nlohmann::ordered_json;

enum class EventEffect {
    None,          // nothing a person sees
    Shown,         // the request, the block, the progress or the identity
    StateChanged,  // the slot's state
};

// Applies the event to the slot and its last attempt. Fields of the wrong type are passed
// over: a stream is read, never trusted to be whole.
EventEffect ApplyEvent(const Event& event, PortSlot* slot);
