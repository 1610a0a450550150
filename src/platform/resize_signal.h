#pragma once
// The terminal's change of size turned into a readable descriptor, so that a view waiting
// for keys can redraw at the new width.

class CResizeSignal {
  public:
    // Watches for size changes until destroyed; the previous handling then comes back.
    CResizeSignal();
    ~CResizeSignal();
    CResizeSignal(const CResizeSignal&) = delete;
    CResizeSignal& operator=(const CResizeSignal&) = delete;

    // Readable once the size has changed; -1 where no change can be watched.
    int Fd() const;
    // True when the size changed since the last call (drains the descriptor).
    bool Changed();
};
