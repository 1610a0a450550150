// Where the event stream goes: what can be opened, what is refused and why, and a reader that
// takes nothing.
#include "platform/event_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "pty_pair.h"
#include "temp_dir.h"

namespace {

// Reads the whole file at path into one string, so each test can compare exact bytes, any earlier
// content included.
std::string Content(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Two openings of the same existing path must both append. Their lines land in call order after
// the line already there, and each Write reaches the file before it returns.
TEST(EventOutput, AFileIsCreatedOrAppendedToWithMode0644AndTakesWholeLines) {
    TempDir dir;
    const std::string path = dir.File("run.jsonl");
    dir.Write("run.jsonl", "an earlier run's events\n");
    // A known mask makes the mode of a created file predictable. The caller's mask is put back as
    // soon as the openings are done.
    const mode_t previous = umask(022);
    EventOutputOpening opening = OpenEventOutput(path);
    // Another run writing to the same file at the same time.
    EventOutputOpening other = OpenEventOutput(path);
    umask(previous);
    ASSERT_NE(opening.output, nullptr) << opening.why;
    ASSERT_NE(other.output, nullptr) << other.why;
    EXPECT_TRUE(opening.output->Write("{\"seq\":0}\n"));
    EXPECT_TRUE(other.output->Write("{\"run\":2}\n"));
    EXPECT_TRUE(opening.output->Write("{\"seq\":1}\n"));
    // The earlier run's line stays first, so opening neither truncates nor rewrites the file, and
    // the two outputs interleave whole lines.
    EXPECT_EQ(Content(path), "an earlier run's events\n{\"seq\":0}\n{\"run\":2}\n{\"seq\":1}\n");

    // A second, empty folder checks the mode of a file that the opening creates itself rather than
    // finds.
    TempDir fresh;
    const mode_t again = umask(022);
    ASSERT_NE(OpenEventOutput(fresh.File("new.jsonl")).output, nullptr);
    umask(again);
    struct stat info {};
    ASSERT_EQ(stat(fresh.File("new.jsonl").c_str(), &info), 0);
    // Only the permission bits are compared, since st_mode also carries the file type.
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

// Each case names a place OpenEventOutput must refuse, together with a phrase its reason must
// contain.
TEST(EventOutput, PlacesItCannotUseAreRefusedWithTheReason) {
    TempDir dir;
    dir.Write("target", "someone else's file\n");
    // The link points at an existing file, so following it would change that file's content, which
    // is checked at the end.
    std::filesystem::create_symlink(dir.File("target"), dir.File("planted"));
    // A descriptor open on the target for reading only, so that "fd:N" names an open descriptor
    // that cannot be written.
    const int readOnly = open(dir.File("target").c_str(), O_RDONLY | O_CLOEXEC);
    const CPtyPair terminal;  // where a serial port would be: JSON never goes down its line
    const struct {
        std::string value;
        std::string why;
    } cases[] = {
        {dir.Path(), "it is a folder"},
        {dir.File("planted"), "it is a symbolic link, which is not followed"},
        {dir.File("no-folder/run.jsonl"), "its folder does not exist"},
        {"fd:987", "descriptor 987 is not open"},
        {"fd:" + std::to_string(readOnly), "is open for reading only"},
        {"fd:3x", "fd: needs a descriptor number, as in fd:3"},
        {"fd:", "fd: needs a descriptor number, as in fd:3"},
        {"", "write --events=PATH, --events=fd:N or --events=-"},
        {terminal.SlavePath(), "it is a terminal device (a serial port?)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const EventOutputOpening opening = OpenEventOutput(c.value);
        EXPECT_EQ(opening.output, nullptr);
        // find accepts the phrase anywhere in the reason, so the reason may carry more words
        // around it.
        EXPECT_NE(opening.why.find(c.why), std::string::npos) << opening.why;
    }
    close(readOnly);
    // The target still holds its one line, so neither the link case nor the read-only descriptor
    // case wrote to it.
    EXPECT_EQ(Content(dir.File("target")), "someone else's file\n");
}

// The pipe's write end is filled, then set back to blocking, so a Write that waited for room would
// hang the test. The output is expected to fail those Writes instead and to succeed once the pipe
// is drained.
TEST(EventOutput, ADescriptorIsTakenOverAndAReaderThatTakesNothingCostsLinesNotTime) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    // Non-blocking here so the filling loop ends when the pipe is full, as write then returns -1
    // instead of waiting.
    fcntl(pipeFds[1], F_SETFL, O_NONBLOCK);
    const std::string filler(4096, 'x');
    while (write(pipeFds[1], filler.data(), filler.size()) > 0) {
    }
    fcntl(pipeFds[1], F_SETFL, 0);  // a parent's pipe in blocking mode, now full
    EventOutputOpening opening = OpenEventOutput("fd:" + std::to_string(pipeFds[1]));
    ASSERT_NE(opening.output, nullptr) << opening.why;
    // The number given is closed: only the program's own copy stays.
    EXPECT_EQ(fcntl(pipeFds[1], F_GETFD), -1);

    EXPECT_FALSE(opening.output->Write("{\"seq\":0}\n"));  // after the log's bound
    EXPECT_FALSE(opening.output->Write("{\"seq\":1}\n"));  // at once, no room
    // The read end is made non-blocking so the draining loop stops when the pipe is empty rather
    // than waiting for more.
    fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    char drained[4096];
    while (read(pipeFds[0], drained, sizeof drained) > 0) {
    }
    // With room again, the next Write succeeds. A lagging reader loses the lines written while the
    // pipe was full, not the later ones.
    EXPECT_TRUE(opening.output->Write("{\"seq\":2}\n"));
    // Only the read end is closed here, because the write end's number was taken over by the
    // output.
    close(pipeFds[0]);
}

}  // namespace
