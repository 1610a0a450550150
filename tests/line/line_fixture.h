#pragma once
// The launcher as a process, in a working directory of its own with a settings file, an
// algorithm and a 3-block image, against simulated devices on pseudo-terminals.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "simulated_device.h"
#include "temp_dir.h"

using JournalRecord = std::map<std::string, std::string>;  // column -> value ("" for NULL)

class LineE2E : public ::testing::Test {
  protected:
    void SetUp() override;

    // Starts a simulated device with these extra options; returns its port.
    std::string StartDevice(const std::vector<std::string>& args);
    // The process of the simulated device started n-th, from 0.
    CChildProcess& Device(size_t n) { return m_devices.at(n)->Process(); }
    // The simulated devices' summaries once each has ended.
    std::vector<std::string> DeviceReports();
    // The launcher with these arguments, run in the working directory; its log channels'
    // folder goes below Tmp().
    ChildLaunch Launcher(const std::vector<std::string>& args) const;

    std::string Path(const std::string& name) const { return m_work.File(name); }
    std::string Out() const { return Path("out"); }
    // The journal a launch of the station uses without --journal (the host name's when
    // station is empty), in the state folder the fixture gives the launcher.
    std::string DefaultJournal(const std::string& station = "") const;
    std::string Tmp() const { return Path("tmp"); }

    static constexpr int kLauncherTimeoutMs = 80000;
    static constexpr size_t kImageBytes = 70000;
    static constexpr size_t kAlgorithmBytes = 3000;

  private:
    TempDir m_work;
    std::vector<std::unique_ptr<CSimDevice>> m_devices;
};

// Every row of the journal's attempts table, oldest first; "error" holds why it could not be
// read.
std::vector<JournalRecord> ReadJournal(const std::string& path);
// The answer of a one-value query, such as "PRAGMA integrity_check".
std::string QueryJournal(const std::string& path, const std::string& sql);
// The process ids the launcher's plain lines name ("... process 4711)").
std::vector<pid_t> ChildPids(const std::string& lines);
// Waits up to timeoutMs for no process of pids to exist; true when none does.
bool AllGone(const std::vector<pid_t>& pids, int timeoutMs);
// The launcher's folders of log channels that are still there after waiting up to waitMs
// for none to be.
std::vector<std::string> LeftChannelFolders(const std::string& tmp, int waitMs = 0);
// Reads a whole file; "" when there is none.
std::string ReadText(const std::string& path);
// Waits up to timeoutMs for the file to hold `count` times `text`.
bool WaitForText(const std::string& path, const std::string& text, int count, int timeoutMs);
