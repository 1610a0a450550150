#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/flash_command_line_info.h"
#include "app/flash_utility_app.h"

namespace {

struct Parsed {
    CFlashCommandLineInfo info;
    CFlashUtilityApp app;
};

// Walks args as the command line after the program name, then reads the flag letters.
void Parse(const std::vector<std::string>& args, Parsed& parsed) {
    std::vector<const char*> argv{"orvaneflash"};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    ParseCommandLine(static_cast<int>(argv.size()), argv.data(), parsed.info);
    parsed.app.ParseFlagLetters(parsed.info);
}

struct Case {
    std::vector<std::string> args;
    std::string port;
    bool stdoutOption;
    bool multiInstance;
    bool interactive;
    bool showErrors;  // flag letter D
    bool autoSearch;  // flag letter S
};

TEST(CommandLine, EachArgumentListGivesItsOptionsAndFlagLetters) {
    const std::vector<Case> cases = {
        {{}, "", false, true, true, false, false},
        // Every parameter that begins with c is a port option, "COM" then the text after '='.
        {{"c=3"}, "COM3", false, true, true, false, false},
        {{"/com=10"}, "COM10", false, true, true, false, false},
        {{"COM3"}, "COMCOM3", false, true, true, false, false},
        {{"C:\\data"}, "COMC:\\data", false, true, true, false, false},
        // Port options with p take the text after '=' unchanged.
        {{"port=COM2"}, "COM2", false, true, true, false, false},
        {{"PORT=COM2"}, "COM2", false, true, true, false, false},
        {{"p=COM10"}, "COM10", false, true, true, false, false},
        {{"portCOM4"}, "portCOM4", false, true, true, false, false},
        {{"-port=/dev/ttyUSB0"}, "/dev/ttyUSB0", false, true, true, false, false},
        {{"c=1", "/port=COM7"}, "COM7", false, true, true, false, false},
        // Option words, any letter case, with or without a switch character.
        {{"/StdOut"}, "", true, true, true, false, false},
        {{"-stdout"}, "", true, true, true, false, false},
        {{"/SINGLEINSTANCE"}, "", false, false, true, false, false},
        {{"-noninteractive"}, "", false, true, false, false, false},
        // A plain option word is also the first plain parameter and lends its letters.
        {{"STDOUT"}, "", true, true, true, true, true},
        {{"singleinstance"}, "", false, false, true, false, true},
        // Flag letters come only from the first plain parameter with the shell command open.
        {{"/c=1", "DS"}, "COM1", false, true, true, true, true},
        {{"c=1", "DS"}, "COM1", false, true, true, false, false},
        {{"/DS"}, "", false, true, true, false, false},
        {{"DS", "/dde"}, "", false, true, true, false, false},
        {{"/DDE", "ds"}, "", false, true, true, true, true},  // only "dde" exactly is a command
        {{"/Regserver", "ds"}, "", false, true, true, false, false},
        {{"/unregister", "ds"}, "", false, true, true, false, false},
        {{"/Embedding", "d"}, "", false, true, true, true, false},
        {{"x", "ds"}, "", false, true, true, false, false},
        {{"", "ds"}, "", false, true, true, true, true},  // an empty one does not count
        // A port option holds a device path: its letters are never flag letters.
        {{"port=/dev/ttyUSB0"}, "/dev/ttyUSB0", false, true, true, false, false},
        {{"cds"}, "COMcds", false, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Parsed parsed;
        Parse(c.args, parsed);
        EXPECT_EQ(parsed.info.GetPort(), c.port);
        EXPECT_EQ(parsed.info.UseStdout(), c.stdoutOption);
        EXPECT_EQ(parsed.info.AllowMultipleInstances(), c.multiInstance);
        EXPECT_EQ(parsed.info.IsInteractive(), c.interactive);
        EXPECT_EQ(parsed.app.ShowErrors(), c.showErrors);
        EXPECT_EQ(parsed.app.AutoSearch(), c.autoSearch);
    }
}

TEST(CommandLine, ParameterLineDescribesTheLastParameterWithoutItsSwitchCharacter) {
    Parsed none;
    Parse({}, none);
    EXPECT_EQ(none.info.GetParamLine(), "");

    Parsed parsed;
    Parse({"/stdout", "/c=1"}, parsed);
    EXPECT_EQ(parsed.info.GetParamLine(), "Parameter ::c=1::  Last One ? TRUE \n");

    CFlashCommandLineInfo single;
    single.ParseParam("c=1", false, false);
    EXPECT_EQ(single.GetParamLine(), "Parameter ::c=1::  Last One ? FALSE \n");
}

TEST(CommandLine, PortOptionTooShortEndsTheParseWithItsExitCode) {
    struct ShortCase {
        std::vector<std::string> args;
        int code;
        bool stdoutOption;  // read before the short option; after it nothing is read
    };
    const std::vector<ShortCase> cases = {
        {{"c="}, kShortComPortExitCode, false},
        {{"/C"}, kShortComPortExitCode, false},
        {{"/stdout", "c="}, kShortComPortExitCode, true},
        {{"c=", "/stdout"}, kShortComPortExitCode, false},
        {{"p=COM2"}, kShortPortExitCode, false},
        {{"-P"}, kShortPortExitCode, false},
        {{"/pt"}, kShortPortExitCode, false},
        {{"c=3", "port", "/stdout"}, kShortPortExitCode, false},
    };
    for (const ShortCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Parsed parsed;
        Parse(c.args, parsed);
        EXPECT_EQ(parsed.info.EarlyExitCode(), c.code);
        EXPECT_EQ(parsed.info.UseStdout(), c.stdoutOption);
    }
    Parsed fine;
    Parse({"c=1", "port=/dev/ttyS0"}, fine);
    EXPECT_EQ(fine.info.EarlyExitCode(), std::nullopt);
}

TEST(CommandLine, TheProgramEndsAtOnceWithTheExitCodeOfATooShortPortOption) {
#ifdef _WIN32
    constexpr int kComStatus = kShortComPortExitCode;  // the system keeps the whole value
    constexpr int kPortStatus = kShortPortExitCode;
#else
    constexpr int kComStatus = 24;  // the low 8 bits of -1000 and -1001
    constexpr int kPortStatus = 23;
#endif
    const auto start = [](const char* arg) {
        CFlashUtilityApp app;
        const char* argv[] = {"orvaneflash", arg, "/stdout"};
        app.InitInstance(3, argv);
    };
    EXPECT_EXIT(start("c="), ::testing::ExitedWithCode(kComStatus), "");
    EXPECT_EXIT(start("/pt"), ::testing::ExitedWithCode(kPortStatus), "");
}

}  // namespace
