/*
 * Turns the request reader's wait notices into words: a long wait becomes a problem in the run
 * report, and a silence becomes a hint in the window, which an empty hint clears.
 */
#include "flash/wait_texts.h"

#include "flash/run_reasons.h"

// The port is held by reference, so the caller's string must outlive this object.
CWaitTexts::CWaitTexts(CRunReport& report, IFlashWindow& window, const std::string& port,
                       int baudRate)
    : m_report(report), m_window(window), m_port(port), m_baudRate(baudRate) {}

void CWaitTexts::StillWaiting(uint64_t heardBytes, uint64_t messages, int64_t waitedMs) {
    m_report.ShowProblem(run_reason::StillWaiting(m_report.Place(), heardBytes, messages, waitedMs,
                                                  m_port, m_baudRate));
}

void CWaitTexts::SilenceHint(uint64_t heardBytes, int64_t silentMs) {
    m_window.OnFlashHint(
        run_reason::SilentHint(m_report.Place(), heardBytes, silentMs, m_port, m_baudRate));
}

void CWaitTexts::SilenceHintCleared() { m_window.OnFlashHint(""); }
