/*
 * A test double for the dialog's view that keeps only the last texts, progress, button and caption
 * it was given, and appends every box, problem, port problem, outcome, run progress report, about
 * request and end result in call order, so a test can check both the final picture and the full
 * sequence of requests.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ui/flash_update_view.h"

// Keeps what the dialog last drew, and every box, problem and end it asked for.
class RecordingView : public IFlashUpdateView {
  public:
    std::string status, command, file, version;
    int refreshes = 0;
    // -1 until SetProgress is first called, so a test can tell "never set" from 0 percent.
    int progress = -1;
    std::string button;
    bool buttonDisabled = false;
    std::string caption;
    // One entry per ShowMessageBox, the kind's name joined to caption and text with '|', e.g.
    // "Error|caption|text".
    std::vector<std::string> boxes;  // "kind|caption|text"
    std::vector<std::string> problems;
    std::vector<std::vector<std::string>> problemGroups;  // as reported together
    std::vector<std::string> portProblems;                // each set, the empty clearing too
    std::vector<std::string> outcomes;
    std::vector<RunProgress> runProgress;
    int aboutShown = 0;
    std::vector<int> endResults;

    void ShowTexts(const std::string& s, const std::string& c, const std::string& f,
                   const std::string& v) override {
        status = s;
        command = c;
        file = f;
        version = v;
        // Counts every ShowTexts call, so a test can check how often the texts were redrawn, not
        // only what they last were.
        ++refreshes;
    }
    void SetProgress(int percent) override { progress = percent; }
    void SetButtonText(const std::string& text) override { button = text; }
    void DisableButton() override { buttonDisabled = true; }
    void SetCaption(const std::string& text) override { caption = text; }
    std::string GetCaption() override { return caption; }
    void ShowMessageBox(const std::string& text, const std::string& boxCaption,
                        MessageKind kind) override {
        // The name is picked by the enum's integer value, so these three names must stay in
        // MessageKind's order.
        static const char* const kKinds[] = {"Information", "Warning", "Error"};
        boxes.push_back(std::string(kKinds[static_cast<int>(kind)]) + "|" + boxCaption + "|" +
                        text);
    }
    void ReportProblem(const std::string& text) override { problems.push_back(text); }
    void ReportProblems(const std::vector<std::string>& texts) override {
        problemGroups.push_back(texts);
    }
    void SetPortProblem(const std::string& text) override { portProblems.push_back(text); }
    void ShowOutcome(const std::string& line) override { outcomes.push_back(line); }
    void SetRunProgress(const RunProgress& p) override { runProgress.push_back(p); }
    void ShowAbout() override { ++aboutShown; }
    void EndDialog(int result) override { endResults.push_back(result); }
};
