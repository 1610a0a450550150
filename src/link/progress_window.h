#pragma once

// Receives the XMODEM sender's progress: percent of the data acknowledged, 0 to 99.
// Called on the sending thread; an implementation that forwards it elsewhere must
// return only once the value has been handled.
class IProgressWindow {
  public:
    virtual ~IProgressWindow() = default;
    virtual void OnFlashProgress(int percent) = 0;
};
