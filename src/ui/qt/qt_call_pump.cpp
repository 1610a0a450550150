#include "ui/qt/qt_call_pump.h"

#include "flash/ui_call_queue.h"

CQtCallPump::CQtCallPump(CUiCallQueue& queue) : m_queue(queue) {
    m_queue.SetWakeHook([this] {
        // Runs on the worker: the event is delivered on this object's thread.
        QMetaObject::invokeMethod(
            this, [this] { m_queue.RunPending(); }, Qt::QueuedConnection);
    });
}

CQtCallPump::~CQtCallPump() { m_queue.SetWakeHook({}); }
