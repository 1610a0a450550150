/*
 * Turns a flash run's steps into window notices and an event stream, keeping the counts in a
 * CRunTally. Started stamps the run's start, Request counts each tag, and TransferStarting records
 * the transfer in the tally and holds its start event as pending. That event is told at the second
 * percent report, at the transfer's end or at the run's end, whichever comes first. While it is
 * pending, ShowProgress updates the window but sends no progress event. Ended builds the summary
 * line from the tally, with the time boxes stayed open taken out of the run's time.
 */
#include "flash/run_report.h"

#include <fstream>
#include <iterator>

#include "flash/exit_stage.h"
#include "flash/input_file.h"
#include "flash/run_event_words.h"
#include "link/serial_link.h"
#include "platform/path_text.h"

CRunReport::CRunReport(IRunEvents& events, IFlashWindow& window, const IClock& clock)
    : m_events(events), m_window(window), m_clock(clock) {}

void CRunReport::Started(const std::vector<PrewakeFinding>& findings) {
    m_startMs = m_clock.NowMilliseconds();
    m_events.RunStarted();
    for (const PrewakeFinding& finding : findings) {
        m_events.PrewakeWarning(finding.code, finding.text);
    }
}

void CRunReport::Request(RequestKind kind, const std::string& line, std::optional<long> block,
                         const std::string& deviceText) {
    // The tally counts every request, even with events off, because the window's progress and the
    // summary read from it.
    m_tally.RequestSeen();
    if (!m_events.Enabled()) return;
    m_events.Request(line, RequestKindWord(kind), block, m_tally.Blocks());
    if (kind == RequestKind::DeviceError || kind == RequestKind::DeviceMessage) {
        m_events.DeviceText(RequestKindWord(kind), deviceText);
    }
}

void CRunReport::TransferStarting(RunPhase phase, uint64_t bytes, uint32_t blockIndex,
                                  std::span<const uint8_t> data, const std::string& file) {
    m_transferStartMs = m_clock.NowMilliseconds();
    if (m_events.Enabled()) {
        PendingStart pending;
        TransferStartFacts& facts = pending.facts;
        // Any phase other than the two sends counts as a block, and only a block carries its index
        // and the block count.
        facts.kind = phase == RunPhase::SendingAlgorithm    ? TransferKind::Algorithm
                     : phase == RunPhase::SendingParameters ? TransferKind::Parameters
                                                            : TransferKind::Block;
        if (facts.kind == TransferKind::Block) {
            facts.block = blockIndex;
            facts.blocks = m_tally.Blocks();
        }
        facts.bytes = bytes;
        // The span does not own the bytes, so the caller's buffer must stay valid until the start
        // is told.
        pending.data = data;
        pending.file = file;
        m_pendingStart = std::move(pending);
    }
    // The pending start is stored before this, so the ShowProgress below updates the window but
    // withholds the progress event.
    m_tally.StartTransfer(phase, bytes, m_transferStartMs, blockIndex);
    ShowProgress();
}

// The first report comes before the first packet, the second once it is acknowledged.
void CRunReport::TransferPercent(int percent) {
    // The start is told before the tally takes the new percent, so the progress event that follows
    // comes after it.
    if (m_pendingStart && ++m_pendingStart->packetsSeen > 1) TellTransferStart();
    m_tally.TransferPercent(percent);
    ShowProgress();
}

void CRunReport::TellTransferStart() {
    // The pending start is cleared first, so later ShowProgress calls treat the start as told.
    PendingStart pending = std::move(*m_pendingStart);
    m_pendingStart.reset();
    // The event names the file set through SetSendingFile; pending.file is only read for the
    // checks.
    pending.facts.file = ResolvedPath(m_sendingFile);
    if (pending.file.empty()) {
        AddDataChecks(pending.data, &pending.facts);
    } else {
        // The whole file is read into memory here, once the first packet is on its way.
        std::ifstream in(PathFromText(pending.file), std::ios::binary);
        const std::vector<uint8_t> content{std::istreambuf_iterator<char>(in),
                                           std::istreambuf_iterator<char>()};
        AddDataChecks(content, &pending.facts);
    }
    m_events.TransferStarted(pending.facts);
}

void CRunReport::TransferEnded(const SendReport& report, uint64_t bytes, bool delivered) {
    if (!m_events.Enabled()) return;
    if (m_pendingStart) TellTransferStart();
    // This is measured from TransferStarting, so it includes any time the deferred start checks
    // took.
    const int64_t ms = m_clock.NowMilliseconds() - m_transferStartMs;
    // An undelivered transfer reports 0 bytes.
    m_events.TransferEnded({report.outcome, report.packets, report.resends, report.crc,
                            delivered ? bytes : 0, static_cast<double>(ms) / 1000.0});
}

void CRunReport::ShowProgress() {
    const int64_t now = m_clock.NowMilliseconds();
    // The window gets the overall progress only when the tally reports a change.
    if (const auto progress = m_tally.Changed(now)) m_window.OnFlashRunProgress(*progress);
    // A transfer's progress is told after its start.
    if (!m_events.Enabled() || m_pendingStart) return;
    const RunProgress progress = m_tally.Snapshot(now);
    if (m_progressPace.Due(progress, now)) m_events.Progress(progress);
}

std::string CRunReport::Ended(RunEnding ending, std::optional<int32_t> exitCode,
                              const std::string& why) {
    if (m_pendingStart) TellTransferStart();
    // For a run of 90,000 ms whose boxes stayed open 30,000 ms, Summary gets 60,000 ms, while
    // RunEnded below still gets the full 90 s.
    const int64_t now = m_clock.NowMilliseconds();
    // The time a box stayed open is the person's, not the flash's.
    std::string summary = run_reason::Summary(ending, exitCode, m_tally.Snapshot(now),
                                              now - m_startMs - m_boxOpenMs, Place(), m_boxOpenMs);
    m_window.OnFlashOutcome(summary);
    const int32_t code = exitCode.value_or(0);
    // A missing exit code counts as 0. Bits 8 to 14 give the stage and bits 0 to 6 the detail, so
    // 0x0203 gives stage 2 and detail 3.
    m_events.RunEnded({ResultWord(ending), StageWord((code >> 8) & 0x7F), DetailWord(code & 0x7F),
                       why, summary, m_tally.BytesDone(),
                       static_cast<double>(now - m_startMs) / 1000.0});
    return summary;
}

void CRunReport::ShowBox(const std::string& text, const std::string& caption, MessageKind kind) {
    const int64_t opened = m_clock.NowMilliseconds();
    m_window.ShowMessageBox(text, caption, kind);
    // Box time adds up over all the run's boxes.
    m_boxOpenMs += m_clock.NowMilliseconds() - opened;
}

void CRunReport::ShowProblem(const std::string& text) {
    // An interactive window shows a problem in a box the person confirms.
    const int64_t opened = m_clock.NowMilliseconds();
    m_window.ReportProblem(text);
    m_boxOpenMs += m_clock.NowMilliseconds() - opened;
}

RunPlace CRunReport::Place() const {
    // The tally's block index counts from 0, and a RunPlace counts from 1.
    return {m_tally.Phase(), m_tally.BlockIndex() + 1, m_tally.Blocks(),
            ResolvedPath(m_sendingFile)};
}

RunSent CRunReport::Sent() const {
    return {m_tally.AlgorithmSent(), m_tally.AlgorithmBytes(), m_tally.ParametersSent(),
            m_tally.BlocksDone()};
}
