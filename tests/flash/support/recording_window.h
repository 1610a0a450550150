#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "flash/flash_window.h"

// Records every notification as one line of text, in order, e.g. "COMMAND PARMS:",
// "ERROR 5,6", "BOX Error|caption|text". Safe to call from a worker thread.
class RecordingWindow : public IFlashWindow {
  public:
    std::string caption = "Tarnwick Flash Update Utility-COM1";
    // Runs after each recorded event, on the caller's thread (tests press Stop here).
    std::function<void(const std::string&)> onEvent;

    void OnFlashProgress(int percent) override { Add("PROGRESS " + std::to_string(percent)); }
    void OnFlashCommand(const std::string& tag) override { Add("COMMAND " + tag); }
    void OnFlashFile(const std::string& name) override { Add("FILE " + name); }
    void OnFlashStatus(const std::string& text) override { Add("STATUS " + text); }
    void OnFlashStarted() override { Add("STARTED"); }
    void OnFlashEnded() override { Add("ENDED"); }
    void OnFlashClear() override { Add("CLEAR"); }
    void OnFlashError(int32_t stage, int32_t code, int systemError) override {
        {
            std::lock_guard lock(m_mutex);
            m_systemErrors.push_back(systemError);
        }
        Add("ERROR " + std::to_string(stage) + "," + std::to_string(code));
    }
    void ShowMessageBox(const std::string& text, const std::string& boxCaption,
                        MessageKind kind) override {
        static const char* const kKinds[] = {"Information", "Warning", "Error"};
        Add(std::string("BOX ") + kKinds[static_cast<int>(kind)] + "|" + boxCaption + "|" + text);
    }
    std::string GetCaption() override { return caption; }
    void ReportProblem(const std::string& text) override { Add("PROBLEM " + text); }
    void OnFlashHint(const std::string& text) override { Add("HINT " + text); }
    // Outcome lines and the run's progress are kept apart: the order of the other
    // notifications does not depend on them.
    void OnFlashOutcome(const std::string& line) override {
        std::lock_guard lock(m_mutex);
        m_outcomes.push_back(line);
    }
    void OnFlashRunProgress(const RunProgress& progress) override {
        std::lock_guard lock(m_mutex);
        m_runProgress.push_back(progress);
    }

    std::vector<std::string> Events() const {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    std::vector<std::string> Outcomes() const {
        std::lock_guard lock(m_mutex);
        return m_outcomes;
    }
    std::vector<RunProgress> RunProgressReports() const {
        std::lock_guard lock(m_mutex);
        return m_runProgress;
    }
    // The system error number of each "ERROR" event, in order.
    std::vector<int> SystemErrors() const {
        std::lock_guard lock(m_mutex);
        return m_systemErrors;
    }
    // The events without the progress reports, whose number depends on the data size.
    std::vector<std::string> EventsWithoutProgress() const {
        std::vector<std::string> kept;
        for (const std::string& event : Events()) {
            if (event.rfind("PROGRESS ", 0) != 0) kept.push_back(event);
        }
        return kept;
    }

  private:
    void Add(const std::string& event) {
        {
            std::lock_guard lock(m_mutex);
            m_events.push_back(event);
        }
        if (onEvent) onEvent(event);
    }

    mutable std::mutex m_mutex;
    std::vector<std::string> m_events;
    std::vector<int> m_systemErrors;
    std::vector<std::string> m_outcomes;
    std::vector<RunProgress> m_runProgress;
};
