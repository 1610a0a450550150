/*
 * Wraps a target window so that the worker's calls reach it through the UI call queue. Posted
 * lambdas copy their arguments, since the worker may have moved on by the time the UI thread runs
 * them. Sent lambdas capture by reference, which works only because Send blocks until the call is
 * done.
 */
#include "flash/sync_flash_window.h"

CSyncFlashWindow::CSyncFlashWindow(IFlashWindow& target, CUiCallQueue& queue)
    : m_target(target), m_queue(queue) {}

void CSyncFlashWindow::Send(const std::function<void()>& call) {
    // The last progress is forgotten before the call crosses, so the next percentage is sent even
    // when it repeats.
    m_lastProgress.reset();
    m_queue.Send(call);
}

void CSyncFlashWindow::Post(std::function<void()> call) {
    m_lastProgress.reset();
    m_queue.Post(std::move(call));
}

void CSyncFlashWindow::OnFlashProgress(int percent) {
    // A comparison with an empty optional is false, so the first percentage after a reset always
    // passes.
    if (m_lastProgress == percent) return;
    m_lastProgress = percent;
    m_queue.Post([this, percent] { m_target.OnFlashProgress(percent); });
}

void CSyncFlashWindow::OnFlashCommand(const std::string& tag) {
    Post([this, tag] { m_target.OnFlashCommand(tag); });
}

void CSyncFlashWindow::OnFlashFile(const std::string& name) {
    Post([this, name] { m_target.OnFlashFile(name); });
}

void CSyncFlashWindow::OnFlashStatus(const std::string& text) {
    Post([this, text] { m_target.OnFlashStatus(text); });
}

void CSyncFlashWindow::OnFlashStarted() {
    Post([this] { m_target.OnFlashStarted(); });
}

void CSyncFlashWindow::OnFlashEnded() {
    Send([&] { m_target.OnFlashEnded(); });
}

void CSyncFlashWindow::OnFlashClear() {
    Post([this] { m_target.OnFlashClear(); });
}

void CSyncFlashWindow::OnFlashError(int32_t stage, int32_t code, int systemError) {
    Post([this, stage, code, systemError] { m_target.OnFlashError(stage, code, systemError); });
}

void CSyncFlashWindow::ShowMessageBox(const std::string& text, const std::string& caption,
                                      MessageKind kind) {
    Send([&] { m_target.ShowMessageBox(text, caption, kind); });
}

std::string CSyncFlashWindow::GetCaption() {
    std::string caption;
    // The UI thread fills caption, and it is read only after Send has returned.
    Send([&] { caption = m_target.GetCaption(); });
    return caption;
}

void CSyncFlashWindow::ReportProblem(const std::string& text) {
    Send([&] { m_target.ReportProblem(text); });
}

void CSyncFlashWindow::OnFlashOutcome(const std::string& line) {
    Post([this, line] { m_target.OnFlashOutcome(line); });
}

void CSyncFlashWindow::OnFlashHint(const std::string& text) {
    Post([this, text] { m_target.OnFlashHint(text); });
}

void CSyncFlashWindow::OnFlashRunProgress(const RunProgress& progress) {
    // The queue is called directly rather than through Post, so the run's overall progress does
    // not reset m_lastProgress, and a repeated transfer percentage stays held back.
    m_queue.Post([this, progress] { m_target.OnFlashRunProgress(progress); });
}
