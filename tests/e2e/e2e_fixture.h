#pragma once
// One flash run of the real program against the simulated device, each in a temporary
// working directory of its own with a settings file, an algorithm and a 3-block image.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "byte_pattern.h"
#include "child_process.h"
#include "temp_dir.h"

enum class LogChannel {
    ParentFifos,  // the parent's FIFOs, as a production-line program would read the log
    Stdout,       // the "stdout" option: start-up and exit lines, and the 5 s pause
};

struct FlashRun {
    ChildResult program;
    ChildResult sim;
    std::map<std::string, std::string> device;  // the simulator's summary
    std::string log;                            // what the program logged
    std::string portBusy;  // why the port could not be taken after the program ended, if so
};

class FlashE2E : public ::testing::Test {
  protected:
    void SetUp() override;

    std::string Path(const std::string& name) const { return m_work.File(name); }
    void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const;
    void RemoveFile(const std::string& name) const;
    // Replaces the settings file; the section name is the program's.
    void WriteSettings(const std::vector<std::string>& lines) const;

    // whileRunning, when given, is called with the program once it started; what it reads of
    // the program's standard output is kept in the result.
    FlashRun Run(const std::vector<std::string>& simArgs,
                 LogChannel channel = LogChannel::ParentFifos,
                 int programTimeoutMs = kProgramTimeoutMs,
                 const std::function<void(CChildProcess&)>& whileRunning = nullptr);
    ChildResult RunProgramOnly(const std::string& port);
    // Waits until the program's view on its parent's "cerr" FIFO says it is sending (a
    // transfer's sender waits for the device), then asks it to stop; returns the seconds
    // from its start to the signal.
    static double StopWhenSending(CChildProcess& program);

    // More of the program's arguments, and the folder it starts in (empty: the files').
    std::vector<std::string> m_programArgs;
    std::string m_programDir;

    static constexpr int kProgramTimeoutMs = 40000;
    std::vector<std::string> m_programEnv;        // "NAME=value" for the program of each run
    int m_programStderrFd = -1;                   // the program's standard error, when set
    static constexpr size_t kImageBytes = 70000;  // three blocks of the default size
    static constexpr size_t kAlgorithmBytes = 3000;
    TempDir m_work;
};

// The log rows of a run whose handshake sent both texts: two "Serial <id>" lines with one id.
::testing::AssertionResult HasTwoSerialRows(const std::string& log, std::string* rest);
// The event stream at path is valid by its JSON Schema and agrees with status, the process's
// (check_events.py says what it checks).
::testing::AssertionResult EventsAgree(const std::string& path, int status);
