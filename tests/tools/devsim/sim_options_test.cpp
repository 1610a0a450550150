// The simulator's command line: scenarios, numbers and the version answer's escapes.

#include "sim_options.h"

#include <gtest/gtest.h>

namespace {

// Mixes both spellings: a value in the next argument ("--scenario nak") and one after an equals
// sign ("--naks=10"). "--checksum" takes no value and only sets its flag, and the base given in
// hex as 0x2000 must come back as 8192.
TEST(SimOptions, ReadsScenarioNumbersAndFlags) {
    ParsedOptions p =
        ParseSimOptions({"--scenario", "nak", "--naks=10", "--base", "0x2000", "--block-size",
                         "256", "--checksum", "--byte-rate", "11520"});
    // ASSERT stops the test here, so a parse error shows once rather than as a row of wrong fields
    // below.
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.scenario, Scenario::Nak);
    EXPECT_EQ(p.options.naks, 10);
    EXPECT_EQ(p.options.baseAddress, 0x2000u);
    EXPECT_EQ(p.options.blockSize, 256u);
    EXPECT_TRUE(p.options.checksum);
    EXPECT_EQ(p.options.byteRate, 11520.0);
}

// Each --then, in either spelling, appends a later session after the main scenario, in the order
// given.
TEST(SimOptions, ThenAddsSessionsInOrder) {
    ParsedOptions p =
        ParseSimOptions({"--scenario", "error", "--then", "silent", "--then=success"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.scenario, Scenario::Error);
    EXPECT_EQ(p.options.thenScenarios,
              (std::vector<Scenario>{Scenario::Silent, Scenario::Success}));
}

TEST(SimOptions, SuffixScenarioAsksWithXyzUnlessGivenOne) {
    // With no arguments the suffix is "GRM", the suffix scenario changes that default to "XYZ",
    // and an explicit --suffix after it wins.
    EXPECT_EQ(ParseSimOptions({}).options.suffix, "GRM");
    EXPECT_EQ(ParseSimOptions({"--scenario", "suffix"}).options.suffix, "XYZ");
    EXPECT_EQ(ParseSimOptions({"--scenario", "suffix", "--suffix", "abc"}).options.suffix, "abc");
}

TEST(SimOptions, RejectsWhatItCannotUse) {
    // Each inner list is a whole command line that must fail: unknown scenario names, a negative
    // or zero number, a seven-letter suffix, a flag without its value, --port together with
    // --link, and a bare word.
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"--scenario", "bogus"},
                                               {"--then", "bogus"},
                                               {"--naks", "-1"},
                                               {"--block-size", "0"},
                                               {"--suffix", "TOOLONG"},
                                               {"--byte-rate"},
                                               {"--port", "/dev/x", "--link", "/tmp/y"},
                                               {"stray"}}) {
        EXPECT_NE(ParseSimOptions(args).error, "") << args[0];
    }
}

TEST(SimOptions, VersionAnswerUnderstandsEscapes) {
    // The argument holds backslash sequences as plain text, so \r, \n and \x21 must be turned into
    // a carriage return, a line feed and '!'. An unknown escape such as \q is an error.
    ParsedOptions p = ParseSimOptions({"--version-answer", "\\r\\nVER OK 1.3\\x21\\r\\n"});
    ASSERT_EQ(p.error, "");
    EXPECT_TRUE(p.options.answerVersion);
    EXPECT_EQ(p.options.versionAnswer, "\r\nVER OK 1.3!\r\n");
    EXPECT_NE(ParseSimOptions({"--version-answer", "\\q"}).error, "");
}

}  // namespace
