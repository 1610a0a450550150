#pragma once
// The worker's queued calls served by the Qt event loop: each call the worker queues posts
// one event to this thread, and that event runs what is queued. Nothing polls.

#include <QObject>

class CUiCallQueue;

class CQtCallPump : public QObject {
  public:
    // Points queue's wake hook here; create it on the interface thread before a worker sends.
    explicit CQtCallPump(CUiCallQueue& queue);
    // Unhooks; events still posted are dropped with this object.
    ~CQtCallPump() override;
    CQtCallPump(const CQtCallPump&) = delete;
    CQtCallPump& operator=(const CQtCallPump&) = delete;

  private:
    CUiCallQueue& m_queue;
};
