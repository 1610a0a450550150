// The table as an operator sees it on an 80x24 terminal, during a launch with failures and
// once it ended: the screen worked out from the bytes the launcher wrote, and kept as text
// in the build tree.
#include <sys/ioctl.h>

#include <chrono>
#include <fstream>

#include "line_fixture.h"
#include "pty_pair.h"
#include "terminal_screen.h"

namespace {

constexpr size_t kColumns = 80;
constexpr size_t kRows = 24;
constexpr int kFlashedPorts = 21;

void Keep(const CTerminalScreen& screen, const std::string& name) {
    std::ofstream(std::string(CAPTURE_DIR) + "/" + name) << screen.Text();
}

// Whether a line starts with `start` and holds `text`.
bool OnScreen(const std::vector<std::string>& lines, const std::string& start,
              const std::string& text = "") {
    for (const std::string& line : lines) {
        if (line.starts_with(start) && line.find(text) != std::string::npos) return true;
    }
    return false;
}

TEST_F(LineE2E, At80x24TheFailuresAreInViewWithTheirReasonsInWords) {
    std::vector<std::string> args = {"--out", Out(), "--jobs", "26"};
    const std::string silent = StartDevice({"--scenario", "silent"});
    const std::string error = StartDevice({"--scenario", "error"});
    const std::string missing = Path("no-such-port");
    // The dead board on top while it runs; the others first, so that the failed ones end
    // below the cut unless they are put first.
    args.push_back(silent);
    for (int i = 0; i < kFlashedPorts; ++i) args.push_back(StartDevice({}));
    args.insert(args.end(), {error, missing});
    CPtyPair terminal;
    const winsize size{kRows, kColumns, 0, 0};
    ASSERT_EQ(ioctl(terminal.Slave(), TIOCSWINSZ, &size), 0);
    ChildLaunch launch = Launcher(args);
    launch.stdoutFd = terminal.Slave();
    CChildProcess line;
    ASSERT_EQ(line.Start(launch), "");

    // While the dead board is waited for, its row says so and for how long.
    const std::string said = "flashing  waiting 3 s for the device to answer";
    const std::string waited = said + "\x1b[K";  // whole, not cut
    std::string shown = terminal.ReadUntil(waited, std::chrono::seconds(30));
    const size_t at = shown.find(waited);
    ASSERT_NE(at, std::string::npos);
    // The rest of that frame too.
    shown = terminal.ReadUntil("\x1b[J", std::chrono::seconds(5), at);
    CTerminalScreen running(kColumns, kRows);
    running.Write(shown.substr(0, shown.find("\x1b[J", at) + 3));
    Keep(running, "launch-80x24-running.txt");
    EXPECT_TRUE(OnScreen(running.Lines(), silent.substr(5), said)) << running.Text();

    while (line.Running()) shown = terminal.ReadUntil("\x01", std::chrono::milliseconds(100));
    const ChildResult result = line.Wait(kLauncherTimeoutMs);
    shown = terminal.ReadUntil("\x01", std::chrono::milliseconds(200));
    EXPECT_EQ(result.status, 1) << result.err;
    CTerminalScreen ended(kColumns, kRows);
    ended.Write(shown);
    Keep(ended, "launch-80x24-ended.txt");
    const std::vector<std::string> lines = ended.Lines();

    // Every failure is on the screen with its reason in words, above the ports below.
    EXPECT_TRUE(OnScreen(lines, "SLOT ")) << ended.Text();
    EXPECT_TRUE(OnScreen(lines, silent.substr(5) + " ",
                         "  -       failed  The device answered the wake-up but sent"))
        << ended.Text();
    EXPECT_TRUE(OnScreen(lines, error.substr(5) + " ",
                         "  -       failed  The device reported an error: \u2026 Flash"))
        << ended.Text();
    EXPECT_TRUE(OnScreen(lines, "", "  failed  Cannot open the port")) << ended.Text();
    EXPECT_TRUE(OnScreen(lines, "... ", "more ports below")) << ended.Text();
    EXPECT_TRUE(OnScreen(lines, "24 ports: 21 flashed, 3 failed.")) << ended.Text();
    for (const std::string& text : lines) {
        EXPECT_EQ(text.find("(code"), std::string::npos) << "codes before words: " << text;
    }
}

}  // namespace
