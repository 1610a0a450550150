// The program as a whole, started as a child process in a directory of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "pty_pair.h"
#include "temp_dir.h"

namespace {

using namespace std::chrono_literals;

// Used as the millisecond timeout of RunChild and Wait; the exit-pause tests add it to the pause
// length.
constexpr int kQuickRunMs = 3000;  // generous: a sanitizer build starts slowly
// Length of the pause the program makes after its exit lines when logging to standard output.
constexpr auto kStdoutExitPause = 5000ms;
// Slack for timer granularity. A pause may measure this much short of kStdoutExitPause, and a
// pause cut short by a stop must end at least this much early.
constexpr auto kPauseTolerance = 200ms;
// Path of the built program, supplied by the build as a macro.
const std::string kProgram = ORVANEFLASH_BINARY;
// Every run here names a port that does not exist, so it ends quickly at the port's open.
const std::string kOpenFailedLine = "Error reported from serial port during open.\n";
// The program's last two log lines. Tests wait for them to know the exit pause has begun.
const std::string kExitLines = "CWinApp Exit Code 0\nOrvane Dev Exit Code 257\n";
// The status every noninteractive run here ends with, since every configured port is absent.
constexpr int kOpenFailedStatus = 17;

// Reads what a FIFO holds once its writer has gone.
std::string ReadAvailable(int fd) {
    // On an empty FIFO that still has a writer, read returns -1 (non-blocking), and it returns 0
    // once all writers are gone; either ends the loop.
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    return text;
}

// The channels a parent creates for the program: "<dir>/<pid>cout", "cin" and "cerr".
class ParentChannels {
  public:
    // suffixes lists which of cout, cin and cerr to create for a pid, so a test can offer the
    // program only some of them.
    ParentChannels(std::string dir, std::vector<std::string> suffixes)
        : m_dir(std::move(dir)), m_suffixes(std::move(suffixes)) {}
    ~ParentChannels() {
        for (int fd : m_readers) close(fd);
    }

    // Creates the FIFOs for pid and opens the ones the program writes for reading.
    void Create(pid_t pid) {
        // An ASSERT failure inside this void method returns from Create only, leaving later FIFOs
        // uncreated while the test goes on and reports it.
        for (const std::string& suffix : m_suffixes) {
            const std::string path = m_dir + "/" + std::to_string(pid) + suffix;
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
            // cin is read by the program, so no reader is opened for it here.
            if (suffix == "cin") continue;
            // Non-blocking, because a blocking open of a FIFO for reading would wait for a writer
            // before the child even starts.
            m_readers.push_back(open(path.c_str(), O_RDONLY | O_NONBLOCK));
            // Kept parallel to m_readers, so index i names the suffix of m_readers[i].
            m_readerOf.push_back(suffix);
        }
    }
    // Reads from the first reader opened for suffix. An unknown suffix gives "(no reader)", which
    // fails any equality check visibly.
    std::string Read(const std::string& suffix) {
        for (size_t i = 0; i < m_readers.size(); ++i) {
            if (m_readerOf[i] == suffix) return ReadAvailable(m_readers[i]);
        }
        return "(no reader)";
    }

  private:
    std::string m_dir;
    std::vector<std::string> m_suffixes;
    std::vector<int> m_readers;
    std::vector<std::string> m_readerOf;
};

class ProgramTest : public ::testing::Test {
  protected:
    // Every run starts in m_work, with TMPDIR pointing at m_channels, and argv[0] set to the
    // program's own path unless a test replaces it.
    ChildLaunch Options(std::vector<std::string> args) const {
        ChildLaunch options;
        options.argv = {kProgram};
        options.argv.insert(options.argv.end(), args.begin(), args.end());
        options.workingDir = m_work.Path();
        options.extraEnv = {"TMPDIR=" + m_channels.Path()};
        return options;
    }
    // Every test starts with a settings file whose COM1 to COM3 name a file that is never created,
    // so every run fails quickly at the port's open.
    void SetUp() override { MapPortsToAbsentDevice("orvaneflash"); }
    // Both the file name and the section follow appName, so a test that starts the program under
    // another name can map that name's ports too.
    void MapPortsToAbsentDevice(const std::string& appName) {
        m_work.Write(appName + ".INI", "[" + appName + "]\nCOM1=" + AbsentDevice() + "\nCOM2=" +
                                           AbsentDevice() + "\nCOM3=" + AbsentDevice() + "\n");
    }
    // A path inside m_work that no test creates.
    std::string AbsentDevice() const { return m_work.File("absent-port"); }

    TempDir m_work;      // current directory of the program
    TempDir m_channels;  // its $TMPDIR, where a parent's FIFOs go
};

// Each malformed port option must end with its status before anything appears on standard output,
// leaving exactly one advice line on standard error, prefixed with the program's name.
TEST_F(ProgramTest, PortOptionTooShortEndsWithItsStatusAndOneLineOnWhatToWrite) {
    const struct {
        std::vector<std::string> args;
        int status;
        std::string advice;
    } cases[] = {
        {{"c="},
         24,
         "'c=' is too short for a COM port option (3 characters at least): write "
         "c=<n>, e.g. c=1 for COM1"},
        {{"-c", "3"},
         24,
         "'-c' is too short for a COM port option (3 characters at least): "
         "write c=3"},
        {{"-c", "noninteractive"},
         24,
         "'-c' is too short for a COM port option (3 characters at least): "
         "write c=<n>, e.g. c=1 for COM1"},
        {{"-p", "stdout"},
         23,
         "'-p' is too short for a port option (7 characters at "
         "least): write port=<device>, e.g. port=/dev/ttyUSB0"},
        {{"/stdout", "p=COM2"},
         23,
         "'p=COM2' is too short for a port option (7 characters at "
         "least): write port=COM2"},
        {{"p=COM2", "/stdout"},
         23,
         "'p=COM2' is too short for a port option (7 characters at "
         "least): write port=COM2"},
        {{"-p", "/dev/ttyUSB0"},
         23,
         "'-p' is too short for a port option (7 characters at "
         "least): write port=/dev/ttyUSB0"},
        {{"--port"},
         23,
         "'--port' names no port: write --port <device>, e.g. --port "
         "/dev/ttyUSB0"},
    };
    // The trace names the case's arguments in any failure message.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ChildResult child = RunChild(Options(c.args), kQuickRunMs);
        EXPECT_EQ(child.status, c.status);
        EXPECT_EQ(child.out, "");
        EXPECT_EQ(child.err, "orvaneflash: " + c.advice + "\n");
    }
}

// Help, version and the port list end at once; the other forms run as a port option would,
// so each names the absent port in the reason it gives for not opening it.
TEST_F(ProgramTest, CommandLinesForPeople) {
    // The same path the settings file maps COM1 to COM3 to, so port options that give a path name
    // it directly.
    const std::string absent = AbsentDevice();
    const std::string notOpened = "Cannot open the port " + absent + ": device missing.";
    // out and err hold fragments to look for rather than whole outputs, because help text and port
    // lists are long.
    const struct {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> out;  // each shows on standard output
        std::vector<std::string> err;  // each shows on standard error
    } cases[] = {
        {{"--help"}, 0, {"Usage: orvaneflash [options]", "--list-ports", "\n  160  no port"}, {}},
        {{"stdout", "-h"}, 0, {"Usage: orvaneflash"}, {}},
        {{"/?", "singleinstance", "p=x"}, 0, {"Usage: orvaneflash"}, {}},
        {{"--version"}, 0, {"orvaneflash 1.1.0.3\n"}, {}},
        {{"-V"}, 0, {"orvaneflash 1.1.0.3\n"}, {}},
        {{"--list-ports"}, 0, {"Serial devices:\n", "\n  COM10   "}, {}},
        {{"noninteractive", "--port=" + absent}, 17, {}, {notOpened}},
        {{"--port", absent, "noninteractive"}, 17, {}, {notOpened}},
        {{"noninteractive", "/dev/null"}, 17, {}, {"Cannot open the port /dev/null: not a serial"}},
        {{"--ui=terminal", "noninteractive", "port=" + absent}, 17, {}, {notOpened}},
        {{"noninteractive", "c=1", "DS", "--bogus", "/DDE", "--ui=desk"},
         17,
         {},
         {"orvaneflash: ignoring 'DS': flag letters count only in the first parameter without "
          "- or /\n",
          "orvaneflash: ignoring '--bogus': not an option (see --help)\n",
          "orvaneflash: ignoring '/DDE': not an option (see --help)\n",
          "orvaneflash: ignoring '--ui desk': the front end is window, terminal or none\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        // Each case is its own child process in the same working folder.
        const ChildResult child = RunChild(Options(c.args), kQuickRunMs);
        EXPECT_EQ(child.status, c.status);
        for (const std::string& text : c.out)
            EXPECT_NE(child.out.find(text), std::string::npos) << child.out;
        for (const std::string& text : c.err)
            EXPECT_NE(child.err.find(text), std::string::npos) << child.err;
        if (c.status == 0) {
            // Nothing of a run: no log lines, no warnings.
            EXPECT_EQ(child.out.find("I am here."), std::string::npos);
            EXPECT_EQ(child.err, "");
        } else if (c.err.size() == 1) {
            // The port forms are options, not unknown words.
            EXPECT_EQ(child.err.find("ignoring"), std::string::npos) << child.err;
        }
    }
}

// A second folder with its own settings file, whose COM1 points into that folder, so a run with
// --dir must name that port rather than m_work's.
TEST_F(ProgramTest, DirWorksInTheFolderAsIfStartedThereOrEndsWithItsStatus) {
    TempDir folder;
    const std::string port = folder.File("port-of-that-folder");
    folder.Write("orvaneflash.INI", "[orvaneflash]\nCOM1=" + port + "\n");
    // Never created, for the case where the --dir folder itself is missing.
    const std::string missing = folder.File("no-such-folder");
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {{"--dir=" + folder.Path(), "noninteractive", "c=1"},
         17,
         "",
         "Cannot open the port COM1 (" + port + "): device missing."},
        {{"--dir", folder.Path(), "--list-ports"},
         0,
         "COM names (settings " + folder.File("orvaneflash.INI") + "):",
         ""},
        {{"--dir=" + missing, "noninteractive", "c=1"},
         2,
         "",
         "orvaneflash: --dir=" + missing +
             ": the program cannot work in this folder: No such file or directory\n"},
        // An unset variable in a script: never the current folder's files.
        {{"--dir=", "noninteractive", "c=1"},
         2,
         "",
         "orvaneflash: --dir names no folder (an empty value, perhaps an unset variable): "
         "write --dir=FOLDER\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ChildResult child = RunChild(Options(c.args), kQuickRunMs);
        EXPECT_EQ(child.status, c.status);
        // An empty expected string is found at position 0, so a case's empty out or err puts no
        // demand on that stream.
        EXPECT_NE(child.out.find(c.out), std::string::npos) << child.out;
        EXPECT_NE(child.err.find(c.err), std::string::npos) << child.err;
    }
}

// Several runs that share one --events file: each appends, every line stays whole, none is
// lost, and what the file held before stays.
TEST_F(ProgramTest, RunsSharingAnEventsFileEachAppendWholeLines) {
    // The file already holds one line, so a run that truncated instead of appending would lose it.
    const std::string events = m_work.File("line.jsonl");
    m_work.Write("line.jsonl", "{\"kept\":true}\n");
    // All four run at the same time; 1 + i % 3 gives COM1, COM2, COM3, COM1, all mapped to the
    // absent device.
    constexpr int kRuns = 4;
    std::vector<std::unique_ptr<CChildProcess>> runs;
    for (int i = 0; i < kRuns; ++i) {
        runs.push_back(std::make_unique<CChildProcess>());
        // An empty string from Start is what this check takes as a successful start.
        ASSERT_EQ(runs.back()->Start(Options(
                      {"--events=" + events, "noninteractive", "c=" + std::to_string(1 + i % 3)})),
                  "");
    }
    // Three times the quick budget, because four programs start side by side.
    for (auto& run : runs) EXPECT_FALSE(run->Wait(kQuickRunMs * 3).timedOut);
    std::ifstream in(events);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "{\"kept\":true}");
    int starts = 0;
    int ends = 0;
    for (const std::string& line : lines) {
        // A line cut by another run's write would fail to start or end with a brace.
        EXPECT_TRUE(line.starts_with("{") && line.ends_with("}")) << line;
        starts += line.find("\"type\":\"program_start\"") != std::string::npos ? 1 : 0;
        ends += line.find("\"type\":\"program_end\"") != std::string::npos ? 1 : 0;
    }
    // Exactly one program_start and one program_end per run: none lost, none written twice.
    EXPECT_EQ(starts, kRuns);
    EXPECT_EQ(ends, kRuns);
}

// --events naming a serial port (a terminal) is refused before anything is written to it.
TEST_F(ProgramTest, AnEventsPathThatIsATerminalIsRefusedWithStatus3) {
    // The slave side of a pseudo-terminal is a terminal device, which --events must refuse.
    CPtyPair line;
    const ChildResult child =
        RunChild(Options({"--events=" + line.SlavePath(), "noninteractive", "c=1"}), kQuickRunMs);
    EXPECT_EQ(child.status, 3);
    EXPECT_NE(child.err.find("it is a terminal device (a serial port?)"), std::string::npos)
        << child.err;
    // Nothing may reach the terminal. Any event would begin with a brace, and none appears within
    // 200 ms.
    EXPECT_EQ(line.ReadUntil("{", 200ms), "");
}

TEST_F(ProgramTest, StdoutOptionLogsStartAndExitLinesThenPausesBeforeEnding) {
    CChildProcess child;
    // /stdout turns the log on; the exit lines mark where the pause begins.
    child.Start(Options({"/stdout", "noninteractive", "/c=3"}));
    const std::string log = child.ReadUntil(ChildStream::Out, kExitLines, kQuickRunMs);
    // Taken when the exit lines have been read; the pause is measured from here.
    const auto linesSeen = std::chrono::steady_clock::now();
    EXPECT_EQ(log,
              "Parameter ::c=3::  Last One ? TRUE \n\n"
              "I am here.\n"
              "COMM:COM3\n"
              "Console:1\n" +
                  kOpenFailedLine + kExitLines);
    // The wait allows the whole pause plus the usual budget.
    EXPECT_EQ(child.Wait(static_cast<int>(kStdoutExitPause.count()) + kQuickRunMs).status,
              kOpenFailedStatus);
    // The process must not end before roughly the full pause has passed, within kPauseTolerance.
    EXPECT_GE(std::chrono::steady_clock::now() - linesSeen, kStdoutExitPause - kPauseTolerance);
}

// A SIGTERM during the pause ends it early, yet the exit status is still the one recorded for the
// failed open.
TEST_F(ProgramTest, StopSignalDuringTheExitPauseEndsItWithTheRecordedStatus) {
    CChildProcess child;
    child.Start(Options({"/stdout", "noninteractive", "/c=3"}));
    ASSERT_TRUE(child.ReadUntil(ChildStream::Out, kExitLines, kQuickRunMs).ends_with(kExitLines));
    const auto signalled = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(child.Pid(), SIGTERM), 0);
    const ChildResult result = child.Wait(static_cast<int>(kStdoutExitPause.count()));
    EXPECT_EQ(result.status, kOpenFailedStatus);
    // Ending this far before the full pause shows the signal stopped the pause rather than the
    // pause running out.
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, kStdoutExitPause - kPauseTolerance);
}

// The program's standard output is a pipe that is full and blocking, and that nobody reads, so any
// write to it would block forever; the program must still end in time with its status.
TEST_F(ProgramTest, LogReaderThatStopsReadingDoesNotHoldTheProgram) {
    int full[2];
    // Non-blocking while filling, so the loop ends when write fails on a full pipe instead of
    // hanging.
    ASSERT_EQ(pipe2(full, O_CLOEXEC | O_NONBLOCK), 0);
    const std::string filler(4096, 'x');
    while (write(full[1], filler.data(), filler.size()) > 0) {
    }
    ASSERT_EQ(fcntl(full[1], F_SETFL, 0), 0);  // the program meets a full, blocking pipe
    ChildLaunch options = Options({"/stdout", "noninteractive", "/c=3"});
    // The child writes into the full pipe; full[0] is not read before the run ends.
    options.stdoutFd = full[1];
    const ChildResult result =
        RunChild(options, static_cast<int>(kStdoutExitPause.count()) + 5 * kQuickRunMs);
    close(full[0]);
    close(full[1]);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, kOpenFailedStatus);
}

// A link named Other.EXE to the program, with an Other.INI beside it, checks that the settings
// come from the current folder, named after the program, and not from the program's folder.
TEST_F(ProgramTest, ProgramNameChoosesTheSettingsFileInTheCurrentDirectory) {
    TempDir programDir;
    const std::string other = programDir.File("Other.EXE");
    ASSERT_EQ(symlink(kProgram.c_str(), other.c_str()), 0);
    // If this port appeared in the output, the settings would have been read from beside the
    // program.
    programDir.Write("Other.INI", "[Other]\nCOM1=beside-the-program\n");
    MapPortsToAbsentDevice("Other");

    ChildLaunch options = Options({"c=1", "noninteractive"});
    // program is the file executed, while argv[0] is the link's path, from which the program takes
    // its name.
    options.program = kProgram;
    options.argv[0] = other;
    // With this variable set, the debug channel writes to standard error, which the checks below
    // rely on.
    options.extraEnv.push_back("ORVANE_DEBUG=1");
    const ChildResult debugging = RunChild(options, kQuickRunMs);
    EXPECT_EQ(debugging.status, kOpenFailedStatus);
    // The debug channel shows the settings path first; the log stays silent without "stdout".
    const std::string& shown = debugging.err;
    EXPECT_TRUE(shown.starts_with(m_work.File("Other.INI") + "\n")) << shown;
    EXPECT_NE(shown.find(AbsentDevice()), std::string::npos) << shown;
    EXPECT_EQ(shown.find("beside-the-program"), std::string::npos) << shown;
    EXPECT_EQ(debugging.out, "");

    // Without the debug variable, the settings path must not show on standard error.
    options.extraEnv.pop_back();
    const ChildResult quiet = RunChild(options, kQuickRunMs);
    EXPECT_EQ(quiet.status, kOpenFailedStatus);
    EXPECT_EQ(quiet.err.find(m_work.File("Other.INI")), std::string::npos);
}

// Standard output's reader is closed, so every log write fails; the program must keep going rather
// than end on the first failure.
TEST_F(ProgramTest, LogReaderThatWentAwayDoesNotEndTheProgram) {
    ChildLaunch options = Options({"/stdout", "noninteractive", "c=1"});
    options.stdoutReaderClosed = true;
    options.extraEnv.push_back("ORVANE_DEBUG=1");
    CChildProcess child;
    child.Start(options);
    // The settings path comes after the four start-up lines that found no reader.
    // (The view's lines may follow in the same read.)
    EXPECT_TRUE(child.ReadUntil(ChildStream::Err, "\n", kQuickRunMs)
                    .starts_with(m_work.File("orvaneflash.INI") + "\n"));
    // Still running after the debug line, so the failed log writes did not end it.
    EXPECT_TRUE(child.Running());
}

// The name of the user running the tests, or the numeric uid when the password database has no
// entry for it.
std::string UserName() {
    const passwd* user = getpwuid(getuid());
    return user != nullptr ? user->pw_name : std::to_string(getuid());
}

// The owner text the program is expected to print: "user NAME (uid N)", or just "uid N" without an
// entry.
std::string UserNameOf(uid_t uid) {
    const passwd* user = getpwuid(uid);
    const std::string number = "uid " + std::to_string(uid);
    return user != nullptr ? "user " + std::string(user->pw_name) + " (" + number + ")" : number;
}

// Something planted at the instance lock's path, in a /tmp of the run's own (a private mount
// namespace), so that other programs on the machine keep theirs. The program then ends as
// before (status 144) and says what is there and whose it is; nothing is followed or created.
TEST_F(ProgramTest, PlantedLockPathIsNamedWithItsOwner) {
    // The path the program locks when singleinstance is given.
    const std::string lock = "/tmp/TarnwickFlash.lock";
    const std::string advice =
        "; only a regular file that every user may open can carry the lock: once no instance "
        "runs, its owner or an administrator can remove it\n";
    // Prefixed to the program's command so that it runs under another uid and gid with no
    // supplementary groups.
    const std::string asNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    const struct {
        const char* name;
        std::string plant;
        std::string runAs;
        std::string what;
    } cases[] = {
        {"directory", "mkdir " + lock + " && chown 65534 " + lock, "",
         "a directory owned by " + UserNameOf(65534)},
        {"FIFO", "mkfifo -m 666 " + lock, "", "a FIFO owned by user root (uid 0)"},
        {"symbolic link", "ln -s /tmp/target " + lock, "",
         "a symbolic link to /tmp/target owned by user root (uid 0)"},
        {"file only root may open", "touch " + lock + " && chmod 600 " + lock, asNobody,
         "a file owned by user root (uid 0) that this user may not open (mode 0600)"},
    };
    for (const auto& c : cases) {
        // Options keeps the working folder and TMPDIR; argv is replaced below.
        ChildLaunch options = Options({});
        // The new /tmp hides a program built below /tmp: it is held open first and started
        // through a link to that descriptor, which any user may follow in its own process.
        options.argv = {"/usr/bin/unshare",
                        "--mount",
                        "/bin/sh",
                        "-c",
                        "exec 3<\"$0\" && mount -t tmpfs -o mode=1777 tmpfs /tmp && "
                        "mkdir /tmp/bin && ln -s /proc/self/fd/3 /tmp/bin/orvaneflash && " +
                            c.plant + " && echo planted >&2 && " + c.runAs +
                            "/tmp/bin/orvaneflash singleinstance c=1 noninteractive; status=$?; "
                            "[ ! -e /tmp/target ] || echo the link was followed >&2; exit $status",
                        kProgram};
        // Each case runs in a fresh namespace, so what one case planted is gone for the next.
        const ChildResult run = RunChild(options, kQuickRunMs);
        // If the namespace or the tmpfs could not be set up, "planted" never starts standard
        // error, and the test is skipped rather than failed.
        if (run.err.find("planted\n") != 0) GTEST_SKIP() << "no private /tmp here: " << run.err;
        EXPECT_EQ(run.status, 144) << c.name << "\n" << run.err;
        // All of standard error is compared: the shell's marker and then one line naming what is
        // at the path and who owns it. A "link was followed" line would break the equality.
        EXPECT_EQ(run.err,
                  "planted\norvaneflash: singleinstance: the instance lock could not be "
                  "taken: " +
                      lock + " is " + c.what + advice)
            << c.name;
    }
}

// A first instance that holds the instance lock: it sits in its exit pause.
class SecondInstanceTest : public ProgramTest {
  protected:
    // The first instance logs to standard output, so after its exit lines it sits in its exit
    // pause and stays alive. Waiting for those lines means it has got that far before any test
    // starts a second one.
    void SetUp() override {
        ProgramTest::SetUp();
        m_first = std::make_unique<CChildProcess>();
        m_first->Start(Options({"/stdout", "noninteractive", "c=1"}));
        ASSERT_EQ(
            m_first->ReadUntil(ChildStream::Out, kExitLines, kQuickRunMs).ends_with(kExitLines),
            true);
    }

    // With the parent's channels created for the second instance before it starts.
    ChildLaunch SecondOptions(std::vector<std::string> args, ParentChannels& channels) const {
        // beforeStart gets the child's pid, so the FIFOs carry the name the program looks for.
        // channels is captured by reference and must outlive the run.
        ChildLaunch options = Options(std::move(args));
        options.beforeStart = [&channels](pid_t pid) { channels.Create(pid); };
        return options;
    }

    std::unique_ptr<CChildProcess> m_first;
};

TEST_F(SecondInstanceTest, WithSingleinstanceEndsAtOnceWithTheErrorLineOnTheParentsChannel) {
    ParentChannels channels(m_channels.Path(), {"cout", "cin", "cerr"});
    // The parent's channels are created first, then the second instance runs with singleinstance.
    const ChildResult second = RunChild(SecondOptions({"singleinstance"}, channels), kQuickRunMs);
    EXPECT_EQ(second.status, 144);
    // The error line goes to the parent's cout FIFO, while the child's own standard output stays
    // empty.
    EXPECT_EQ(channels.Read("cout"), "Error Code: (17) - File exists\n");
    // The person learns who holds the lock, beside the log (other programs running meanwhile
    // may be named too).
    const std::string explanation = channels.Read("cerr");
    EXPECT_TRUE(
        explanation.starts_with("orvaneflash: singleinstance: the instance lock is held by "))
        << explanation;
    EXPECT_NE(explanation.find("process " + std::to_string(m_first->Pid()) +
                               " (orvaneflash, user " + UserName() + ")"),
              std::string::npos)
        << explanation;
    EXPECT_TRUE(explanation.ends_with("\n")) << explanation;
    EXPECT_EQ(second.out, "");
    // The refused instance leaves the first one running.
    EXPECT_TRUE(m_first->Running());
}

TEST_F(SecondInstanceTest, WithOnlyAnOutputChannelTheLogStillGoesThere) {
    ParentChannels channels(m_channels.Path(), {"cout"});
    // Even with only cout offered, the log line still reaches it.
    const ChildResult second = RunChild(SecondOptions({"-SingleInstance"}, channels), kQuickRunMs);
    EXPECT_EQ(second.status, 144);
    EXPECT_EQ(channels.Read("cout"), "Error Code: (17) - File exists\n");
}

TEST_F(SecondInstanceTest, WithoutSingleinstanceRunsNormally) {
    ParentChannels channels(m_channels.Path(), {"cout", "cin", "cerr"});
    // Without singleinstance the lock plays no part, and the run fails at the absent COM2 like any
    // other.
    ChildLaunch options = SecondOptions({"c=2", "noninteractive"}, channels);
    options.extraEnv.push_back("ORVANE_DEBUG=1");
    const ChildResult second = RunChild(options, kQuickRunMs);
    EXPECT_EQ(second.status, kOpenFailedStatus);
    // The open-failure log line reaches the parent's cout instead of the child's standard output.
    EXPECT_EQ(channels.Read("cout"), kOpenFailedLine);
    // Standard error went to the parent's channel too.
    EXPECT_TRUE(channels.Read("cerr").starts_with(m_work.File("orvaneflash.INI") + "\n"));
    // The child's own standard error stays empty, because it went to the parent's cerr.
    EXPECT_EQ(second.err, "");
}

TEST_F(SecondInstanceTest, ChannelReachedThroughASymbolicLinkIsNotUsed) {
    const std::string real = m_channels.File("real-fifo");
    ASSERT_EQ(mkfifo(real.c_str(), 0600), 0);
    // Opened non-blocking before the run, so anything written through the link would be readable
    // afterwards.
    const int reader = open(real.c_str(), O_RDONLY | O_NONBLOCK);
    ChildLaunch options = Options({"singleinstance"});
    options.beforeStart = [&](pid_t pid) {
        const std::string link = m_channels.File(std::to_string(pid) + "cout");
        // The cout channel is a link to the real FIFO, which the program must not use.
        ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    };
    const ChildResult second = RunChild(options, kQuickRunMs);
    EXPECT_EQ(second.status, 144);
    // Nothing came through the link.
    EXPECT_EQ(ReadAvailable(reader), "");
    EXPECT_EQ(second.out, "");  // discarded, not inherited
    close(reader);
}

TEST_F(SecondInstanceTest, EventsThatCannotGoWhereAskedEndTheProgramBeforeThePortAndTheLock) {
    // Another instance holds the lock and COM1 is missing: status 3 shows neither was reached.
    std::filesystem::create_symlink(m_work.File("orvaneflash.INI"), m_work.File("planted"));
    // Each case names a place the event stream may not go, together with the reason the program
    // must give.
    const struct {
        std::vector<std::string> args;
        std::string value;
        std::string why;
    } cases[] = {
        {{"--events=" + m_channels.Path()}, m_channels.Path(), "it is a folder"},
        {{"--events=planted"}, "planted", "it is a symbolic link, which is not followed"},
        {{"--events", "fd:57"}, "fd:57", "descriptor 57 is not open"},
        {{"--events=-", "/stdout"}, "-", "the log is on standard output (stdout)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        std::vector<std::string> args = c.args;
        // singleinstance and c=1 are added to each case, so reaching the lock or the port would
        // give 144 or 17 rather than 3.
        args.insert(args.end(), {"singleinstance", "c=1", "noninteractive"});
        const ChildResult child = RunChild(Options(args), kQuickRunMs);
        EXPECT_EQ(child.status, 3);
        // Exactly one line on standard error, with the value as given and its reason.
        EXPECT_EQ(child.err, "orvaneflash: --events=" + c.value +
                                 ": the event stream cannot go there: " + c.why + "\n");
        EXPECT_EQ(child.out, "");
    }
    // The refused runs never disturbed the first instance.
    EXPECT_TRUE(m_first->Running());
}

// With --events=- and no /stdout, standard output holds only the event stream.
TEST_F(ProgramTest, EventsOnStandardOutputTellWhyThePortDidNotOpenAndNothingElseIsThere) {
    const ChildResult child =
        RunChild(Options({"--events=-", "c=1", "noninteractive"}), kQuickRunMs);
    EXPECT_EQ(child.status, kOpenFailedStatus);
    const std::string& out = child.out;
    // The first event has seq 0, and each line is one JSON object.
    EXPECT_TRUE(out.starts_with("{\"v\":1,\"seq\":0,")) << out;
    // The port_failed event carries the errno name and the same reason text as the error line.
    EXPECT_NE(out.find("\"type\":\"port_failed\",\"port\":\"" + AbsentDevice() +
                       "\",\"errno_name\":\"ENOENT\",\"reason\":\"device missing\"}\n"),
              std::string::npos)
        << out;
    // The last event is program_end, carrying the code, the exit status and a dropped count of
    // zero.
    EXPECT_TRUE(out.ends_with("\"type\":\"program_end\",\"port\":\"" + AbsentDevice() +
                              "\",\"code\":257,\"exit_status\":17,\"dropped\":0}\n"))
        << out;
}

}  // namespace
