/*
 * Keeps the dialog's texts, progress, button, problems, outcomes and open boxes as state, and
 * shows each change in one of two ways. While m_inPlace is set, every change rebuilds the whole
 * dialog through DialogLines and the screen region draws it again. Otherwise setters write a plain
 * line only for what changed, and the m_printed* fields remember what was last written. ShowBox
 * stacks message and About boxes beneath the dialog, waits on the event source for Enter or
 * Escape, then removes them. WhereTheRunStands turns the last command, run progress and status
 * into the phrase the main loop appends to its stop and cancel notices.
 */
#include "ui/terminal/terminal_flash_view.h"

#include <algorithm>

#include "flash/run_reasons.h"
#include "platform/terminal_device.h"
#include "ui/about_dlg.h"
#include "ui/terminal/screen_text.h"
#include "ui/terminal/terminal_events.h"

namespace {

constexpr int kProgressBarCells = 30;
// Plain mode prints progress only when percent / 25 rises, so a run writes at most the 25, 50, 75
// and 100 percent lines.
constexpr int kPlainProgressStep = 25;  // percent between two progress lines on a pipe
// Boxes take the terminal's width less one column, capped at this.
constexpr int kMaxBoxWidth = 72;
// The Enter footer is used only when someone can answer; otherwise the box shows just the button.
constexpr const char* kConfirmFooter = "[ OK ]  Enter";
constexpr const char* kUnattendedFooter = "[ OK ]";
// Labelled values start at this column, and their wrapped rows indent to it so that continuations
// sit under the value.
constexpr size_t kLabelWidth = 22;  // where the values begin
constexpr const char* kStartButton = "Start";
constexpr const char* kReprogramButton = "Reprogram";

// Any kind other than Warning or Error is named Information.
const char* KindName(MessageKind kind) {
    switch (kind) {
        case MessageKind::Warning:
            return "Warning";
        case MessageKind::Error:
            return "Error";
        default:
            return "Information";
    }
}

// Pads "  " plus the label with spaces up to kLabelWidth, never cutting it. For example, "Download
// Progress:" gives 20 characters, padded by 2. A longer label is followed directly by its value.
// Only the value goes through ScreenSafeText.
std::string Labelled(const char* label, const std::string& value) {
    std::string line = "  ";
    line += label;
    line.resize(std::max(line.size(), kLabelWidth), ' ');
    return line + ScreenSafeText(value);
}

}  // namespace

// m_region draws on the same device; in-place drawing starts as the device reports it and only
// DrawPlainLines turns it off.
CTerminalFlashView::CTerminalFlashView(CTerminalDevice& out, CTerminalEvents* events,
                                       bool interactive)
    : m_out(out),
      m_region(out),
      m_events(events),
      m_interactive(interactive),
      m_inPlace(out.DrawsInPlace()) {}

// The Complete phase counts only while the button shows something other than Start or Reprogram.
// Once the button returns to either label, the bar and button line show the ordinary state again.
bool CTerminalFlashView::KnownComplete() const {
    return m_lastProgress.phase == RunPhase::Complete && m_buttonText != kStartButton &&
           m_buttonText != kReprogramButton;
}

// Rows are the region's width less one, at least 1: 80 columns wrap at 79.
std::vector<std::string> CTerminalFlashView::DialogLines() const {
    // Long lines wrap within the width, their later rows indented, so that nothing is cut.
    const size_t width = static_cast<size_t>(std::max(m_region.Columns() - 1, 1));
    std::vector<std::string> lines;
    const auto add = [&](const std::string& line, size_t indent) {
        for (std::string& row : WrappedRows(line, width, indent)) lines.push_back(std::move(row));
    };
    // The caption's continuation rows indent by 2.
    add(ScreenSafeText(m_caption), 2);
    add(Labelled("Status:", m_status), kLabelWidth);
    add(Labelled("Current Cmd:", m_command), kLabelWidth);
    add(Labelled("Current File:", m_file), kLabelWidth);
    // A run the device has reported complete is shown so while its box is still open.
    add(Labelled("Download Progress:",
                 ProgressBar(KnownComplete() ? 100 : m_progress, kProgressBarCells)),
        kLabelWidth);
    // An empty label lines the run's progress up under the other values.
    if (!m_runProgress.empty()) add(Labelled("", m_runProgress), kLabelWidth);
    std::string buttonLine = "  " + ScreenSafeText(m_version);
    // Unlike in Labelled, resize here also cuts a version longer than 20 characters, so the button
    // always starts at the value column.
    buttonLine.resize(kLabelWidth, ' ');
    if (KnownComplete()) {
        buttonLine += "Flash complete";
    } else {
        buttonLine += "[ " + ScreenSafeText(m_buttonText) + " ]";
        if (!m_buttonEnabled) buttonLine += " (disabled)";
    }
    add(buttonLine, kLabelWidth);
    // The key help is shown only when keys are read and the run is not known complete.
    if (m_interactive && !KnownComplete()) {
        add("  Enter/Space: " + ScreenSafeText(m_buttonText) + "   A: About   Esc/Q/Ctrl-C: Cancel",
            4);
    }
    if (!m_notice.empty()) add("  " + ScreenSafeText(m_notice), 4);
    if (!m_hint.empty()) add("  i " + ScreenSafeText(m_hint), 4);
    if (!m_prompt.empty()) add("  ? " + ScreenSafeText(m_prompt), 4);
    // The count of dropped problems comes before the kept ones, so the newest stay at the bottom.
    if (m_problemsDropped > 0) {
        add("  ! (" + std::to_string(m_problemsDropped) + " earlier problems not shown)", 4);
    }
    for (const std::string& problem : m_problems) add("  ! " + ScreenSafeText(problem), 4);
    for (const std::string& line : m_outcomes) add("  " + ScreenSafeText(line), 4);
    // Box lines are added as they are, unwrapped, because they are framed to the box width.
    for (const auto& box : m_boxes) lines.insert(lines.end(), box.begin(), box.end());
    return lines;
}

void CTerminalFlashView::PlainLine(const std::string& line) { m_out.Write(line + "\n"); }

// Only switches the mode; nothing already shown is written again, and later setters write only
// their changes.
void CTerminalFlashView::DrawPlainLines() { m_inPlace = false; }

// The prompt is drawn only in place; in plain mode Redraw does nothing.
void CTerminalFlashView::SetPrompt(const std::string& question) {
    m_prompt = question;
    Redraw();
}

// The same text returns early, so repeated notices neither redraw nor repeat a plain line. Empty
// text clears the line in place but writes nothing in plain mode.
void CTerminalFlashView::SetNotice(const std::string& text) {
    if (text == m_notice) return;
    m_notice = text;
    if (m_inPlace) return Redraw();
    if (!text.empty()) PlainLine(ScreenSafeText(text));
}

// A no-op in plain mode, which is why the button and prompt setters leave no output on a pipe.
void CTerminalFlashView::Redraw() {
    if (m_inPlace) m_region.Draw(DialogLines());
}

// The region is told of the new size before DialogLines reads its columns for wrapping.
void CTerminalFlashView::RedrawResized() {
    m_region.Resized();
    Redraw();
}

// Writes only when value differs from the last one. An emptied value is remembered but not
// printed, so "Idle", "", "Idle" prints Idle twice.
void CTerminalFlashView::PrintLine(const std::string& label, const std::string& value,
                                   std::string& last) {
    if (value == last) return;
    last = value;
    if (!value.empty()) PlainLine(label + ScreenSafeText(value));
}

void CTerminalFlashView::ShowTexts(const std::string& status, const std::string& command,
                                   const std::string& file, const std::string& version) {
    m_status = status;
    m_command = command;
    // A non-empty command marks a request seen in this run; only a fresh run in SetRunProgress
    // clears the mark.
    if (!command.empty()) m_requestSeen = true;
    m_file = file;
    m_version = version;
    if (m_inPlace) return Redraw();
    // In plain mode each field is compared and written on its own.
    PrintLine("Status: ", status, m_printedStatus);
    PrintLine("Current Cmd: ", command, m_printedCommand);
    PrintLine("Current File: ", file, m_printedFile);
    PrintLine("Version: ", version, m_printedVersion);
}

std::string CTerminalFlashView::WhereTheRunStands() const {
    // Past WakingUp, the place is said in the run's block numbering through run_reason::Where,
    // with the device's raw command in brackets.
    if (!m_command.empty() && m_lastProgress.phase != RunPhase::WakingUp) {
        // Said as the reason and the summary say it, in the run's block numbering; the
        // device's tag, which counts blocks from 0, only in brackets.
        const RunPlace place{m_lastProgress.phase, m_lastProgress.block, m_lastProgress.blocks,
                             m_file};
        return run_reason::Where(place) + " (device tag " + m_command + ")";
    }
    // While waking up, the raw command is given with the file in brackets; the file part is left
    // out when it is empty.
    if (!m_command.empty()) return "at " + m_command + (m_file.empty() ? "" : " (" + m_file + ")");
    // No command now, but one came earlier in this run.
    if (m_requestSeen) return "while waiting for the device's next request";
    return m_status.empty() ? "before the device's first request"
                            : "before the device's first request (" + m_status + ")";
}

void CTerminalFlashView::SetProgress(int percent) {
    // 130 becomes 100 and -5 becomes 0.
    m_progress = std::clamp(percent, 0, 100);
    if (m_inPlace) return Redraw();
    const int step = m_progress / kPlainProgressStep;
    // At 60 percent, step is 2; if step 1 was printed last, this writes "50%".
    if (step > m_printedProgressStep) {
        PlainLine("Download Progress: " + std::to_string(step * kPlainProgressStep) + "%");
    }
    // Back at 0 the step resets so the next run prints again; a lower non-zero percent keeps the
    // highest step, so nothing repeats.
    m_printedProgressStep = m_progress == 0 ? 0 : std::max(step, m_printedProgressStep);
}

void CTerminalFlashView::SetButtonText(const std::string& text) {
    m_buttonText = text;
    Redraw();
}

void CTerminalFlashView::DisableButton() {
    m_buttonEnabled = false;
    Redraw();
}

void CTerminalFlashView::SetCaption(const std::string& caption) {
    m_caption = caption;
    if (m_inPlace) return Redraw();
    PrintLine("", caption, m_printedCaption);
}

std::string CTerminalFlashView::GetCaption() { return m_caption; }

// Plain mode prints the box at once; in place it goes on the stack and is drawn under the dialog.
// Without events the box is not waited on, and WaitForConfirm itself returns at once without keys
// or after a signal.
void CTerminalFlashView::ShowBox(std::vector<std::string> box) {
    if (!m_inPlace) {
        for (const std::string& line : box) PlainLine(line);
    } else {
        m_boxes.push_back(std::move(box));
        Redraw();
    }
    // A resize during the wait redraws the dialog with this box still on the stack.
    if (m_events != nullptr) m_events->WaitForConfirm([this] { RedrawResized(); });
    if (m_inPlace) {
        // Each ShowBox pops only what it pushed, so the stack stays balanced if another box opens
        // from calls run during the wait.
        m_boxes.pop_back();
        Redraw();
    }
}

void CTerminalFlashView::ShowMessageBox(const std::string& text, const std::string& caption,
                                        MessageKind kind) {
    // These are the same conditions under which WaitForConfirm actually waits, so the Enter footer
    // appears only when Enter can be pressed.
    const bool answered = m_events != nullptr && m_events->ReadsKeys() && !m_events->Signalled();
    // At 60 columns the box is 59 wide; at 120 it is capped at 72.
    const int width = std::min(m_region.Columns() - 1, kMaxBoxWidth);
    ShowBox(FramedBox(caption + " - " + KindName(kind), text,
                      answered ? kConfirmFooter : kUnattendedFooter, width));
}

void CTerminalFlashView::ReportProblem(const std::string& text) {
    // A device that repeats a refused request must not grow the window without bound.
    if (m_problems.size() == kShownProblems) {
        m_problems.erase(m_problems.begin());
        ++m_problemsDropped;
    }
    m_problems.push_back(text);
    // In plain mode every problem is written, repeats included.
    if (!m_inPlace) return PlainLine(ScreenSafeText(text));
    Redraw();
}

void CTerminalFlashView::ShowOutcome(const std::string& line) {
    // Older outcomes are dropped without being counted.
    if (m_outcomes.size() == kShownOutcomes) m_outcomes.erase(m_outcomes.begin());
    m_outcomes.push_back(line);
    if (!m_inPlace) return PlainLine(ScreenSafeText(line));
    Redraw();
}

void CTerminalFlashView::SetRunProgress(const RunProgress& progress) {
    // A default RunProgress marks a new run: the request mark and the progress line are cleared.
    const bool started = progress == RunProgress{};
    if (started) m_requestSeen = false;
    m_lastProgress = progress;
    m_runProgress = started ? "" : run_reason::Progress(progress);
    if (m_inPlace) return Redraw();
    // Plain lines only for a new block and the end, not for every percent.
    const bool worthALine = !started && (progress.block != m_printedRunProgress.block ||
                                         progress.blocks != m_printedRunProgress.blocks ||
                                         (progress.phase == RunPhase::Complete &&
                                          m_printedRunProgress.phase != RunPhase::Complete));
    // A start also resets the printed state, so the new run's first block gets a line.
    if (started || worthALine) m_printedRunProgress = progress;
    if (worthALine) PlainLine(ScreenSafeText(m_runProgress));
}

void CTerminalFlashView::ShowHint(const std::string& text) {
    // Works like SetNotice: the same text is ignored, and empty text is not written in plain mode.
    if (text == m_hint) return;
    m_hint = text;
    if (m_inPlace) return Redraw();
    if (!text.empty()) PlainLine(ScreenSafeText(text));
}

// Hands this view to the About dialog as its IAboutView.
void CTerminalFlashView::ShowAbout() { CAboutDlg().DoModal(*this); }

void CTerminalFlashView::ShowAboutBox(const std::string& caption, const std::string& versionLine,
                                      const std::string& noticeLine) {
    const int width = std::min(m_region.Columns() - 1, kMaxBoxWidth);
    // Unlike message boxes, the About box always shows the Enter footer.
    ShowBox(FramedBox(caption, versionLine + "\n" + noticeLine, kConfirmFooter, width));
}

// The terminal's loop only needs to know that the dialog has ended, not how.
void CTerminalFlashView::EndDialog(int /*result*/) { m_ended = true; }
