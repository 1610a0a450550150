#pragma once

#include <functional>

#include "flash/flash_window.h"
#include "link/serial_link.h"

// What the main dialog needs of the flash controller; tests put a fake in its place.
class IFlashController {
  public:
    virtual ~IFlashController() = default;

    virtual bool IsOpen() const = 0;
    // Why the port did not open (meaningful only when IsOpen is false).
    virtual const OpenFailure& LastOpenFailure() const = 0;
    // Returns the window stored before.
    virtual IFlashWindow* SetNotifyWindow(IFlashWindow* window) = 0;
    virtual bool Start() = 0;
    virtual bool Stop() = 0;
    // True from a successful Start until the run's worker has returned.
    virtual bool IsRunning() const = 0;
    // Called on the worker thread once a run's worker has returned (IsRunning is false by
    // then), so that an owner waiting for the end need not look again and again.
    virtual void SetRunEndHook(std::function<void()> hook) = 0;
};
