#include "flash/sync_flash_window.h"

CSyncFlashWindow::CSyncFlashWindow(IFlashWindow& target, CUiCallQueue& queue)
    : m_target(target), m_queue(queue) {}

void CSyncFlashWindow::OnFlashProgress(int percent) {
    m_queue.Send([&] { m_target.OnFlashProgress(percent); });
}

void CSyncFlashWindow::OnFlashCommand(const std::string& tag) {
    m_queue.Send([&] { m_target.OnFlashCommand(tag); });
}

void CSyncFlashWindow::OnFlashFile(const std::string& name) {
    m_queue.Send([&] { m_target.OnFlashFile(name); });
}

void CSyncFlashWindow::OnFlashStatus(const std::string& text) {
    m_queue.Send([&] { m_target.OnFlashStatus(text); });
}

void CSyncFlashWindow::OnFlashStarted() {
    m_queue.Send([&] { m_target.OnFlashStarted(); });
}

void CSyncFlashWindow::OnFlashEnded() {
    m_queue.Send([&] { m_target.OnFlashEnded(); });
}

void CSyncFlashWindow::OnFlashClear() {
    m_queue.Send([&] { m_target.OnFlashClear(); });
}

void CSyncFlashWindow::OnFlashError(int32_t stage, int32_t code) {
    m_queue.Send([&] { m_target.OnFlashError(stage, code); });
}

void CSyncFlashWindow::ShowMessageBox(const std::string& text, const std::string& caption,
                                      MessageKind kind) {
    m_queue.Send([&] { m_target.ShowMessageBox(text, caption, kind); });
}

std::string CSyncFlashWindow::GetCaption() {
    std::string caption;
    m_queue.Send([&] { caption = m_target.GetCaption(); });
    return caption;
}

void CSyncFlashWindow::ReportProblem(const std::string& text) {
    m_queue.Send([&] { m_target.ReportProblem(text); });
}
