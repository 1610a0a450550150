#include "platform/wake_signal.h"

// Windows has no descriptor a poll loop could watch; the dialog's message loop is woken
// by a posted message instead (CUiCallQueue::SetWakeHook).
CWakeSignal::CWakeSignal() = default;
CWakeSignal::~CWakeSignal() = default;
void CWakeSignal::Raise() {}
void CWakeSignal::Reset() {}
