// The launcher's command line.
#include <gtest/gtest.h>

#include "line/launch/line_options.h"

namespace {

TEST(LineOptions, ReadsEveryOptionInBothSpellings) {
    // Options come both as "--name value" and as "--name=value". After "--", "-odd" is taken as a
    // port.
    const ParsedLineOptions p = ParseLineOptions(
        {"-j", "4", "--retry=2", "--out", "run1", "--journal=/srv/j.sqlite", "--station", "bay 3",
         "--json", "--force", "--program", "/opt/orvaneflash", "--database", "dbname=line",
         "/dev/ttyUSB0", "--", "-odd"});
    ASSERT_EQ(p.error, "");
    const LineOptions& o = p.options;
    EXPECT_EQ(o.jobs, 4);
    EXPECT_EQ(o.retries, 2);
    EXPECT_EQ(o.outDir, "run1");
    EXPECT_EQ(o.journalPath, "/srv/j.sqlite");
    EXPECT_EQ(o.station, "bay 3");
    EXPECT_TRUE(o.json);
    EXPECT_TRUE(o.force);
    EXPECT_EQ(o.program, "/opt/orvaneflash");
    EXPECT_EQ(o.database, "dbname=line");
    EXPECT_EQ(o.ports, (std::vector<std::string>{"/dev/ttyUSB0", "-odd"}));
}

TEST(LineOptions, ExportNeedsAJournalAndNoPorts) {
    // The format name is lowercased, so "CSV" becomes "csv".
    EXPECT_EQ(ParseLineOptions({"--export", "CSV", "--journal", "j"}).options.exportFormat, "csv");
    EXPECT_EQ(ParseLineOptions({"--export=json", "--journal", "j"}).error, "");
    EXPECT_EQ(ParseLineOptions({"--export", "csv"}).error, "");  // the station's own journal
    // Exporting reads the journal, so a port given with it is an error.
    EXPECT_NE(ParseLineOptions({"--export", "csv", "--journal", "j", "/dev/ttyUSB0"}).error, "");
}

TEST(LineOptions, RefusesWhatItCannotUseWithAReason) {
    // Each case pairs its arguments with a piece of the expected error. Only that piece is
    // checked, not the whole message.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "no PORT"},
        {{"--jobs", "0", "p"}, "--jobs takes a number"},
        {{"--jobs", "2x", "p"}, "--jobs takes a number"},
        {{"--retry", "-1", "p"}, "--retry takes a number"},
        {{"--retry"}, "--retry needs a value"},
        {{"--out=", "p"}, "--out needs a folder"},
        {{"--export", "xml", "--journal", "j"}, "--export takes CSV or JSON"},
        {{"--export", "csv", "--journal", "j", "--database=dbname=x"}, "--database is for"},
        {{"--database=", "p"}, "--database needs a connection string"},
        {{"--bogus", "p"}, "'--bogus' is not an option"},
        {{"--json=yes", "p"}, "'--json=yes' is not an option"},
        {{"", "p"}, "an empty PORT"},
        {{"--now", "p"}, "--now is for a station"},
        {{"--match", "0403:6001", "p"}, "--match is for a station"},
        {{"--watch", "--match", "403:6001"}, "--match takes VID:PID"},
        {{"--watch", "--match", "0403-6001"}, "--match takes VID:PID"},
        {{"--watch", "--export", "csv", "--journal", "j"}, "no --watch"},
        {{"--ui", "web", "p"}, "--ui takes window or terminal"},
        {{"--ui=window", "--json", "p"}, "--json and --ui=window"},
    };
    for (const auto& [args, reason] : cases) {
        const std::string error = ParseLineOptions(args).error;
        EXPECT_NE(error.find(reason), std::string::npos) << error;
    }
    // --help alone is not an error, even though no port is given.
    EXPECT_EQ(ParseLineOptions({"--help"}).error, "");
}

TEST(LineOptions, JobsDefaultToEveryPortUpToSixteen) {
    LineOptions o;
    o.ports.assign(3, "p");
    // With no --jobs, there is one job per port up to 16, so 40 ports give 16.
    EXPECT_EQ(JobCount(o), 3);
    o.ports.assign(40, "p");
    EXPECT_EQ(JobCount(o), 16);
    o.jobs = 32;
    // An explicit --jobs may go above 16 but is capped by the port count, so 100 with 40 ports
    // gives 40.
    EXPECT_EQ(JobCount(o), 32);
    o.jobs = 100;
    EXPECT_EQ(JobCount(o), 40);
}

TEST(LineOptions, AStationWatchesTheUsbSocketsUnlessToldOtherwise) {
    const ParsedLineOptions plain = ParseLineOptions({"--watch"});
    ASSERT_EQ(plain.error, "");
    EXPECT_TRUE(plain.options.watch);
    EXPECT_FALSE(plain.options.now);
    // Without ports, --watch uses the by-path folder pattern as its only port.
    EXPECT_EQ(plain.options.ports, std::vector<std::string>{"/dev/serial/by-path/*"});
    // With one pattern as its port, the station still gets kDefaultMaxJobs, so watching is not
    // capped by the port count.
    EXPECT_EQ(JobCount(plain.options), kDefaultMaxJobs);

    const ParsedLineOptions told =
        ParseLineOptions({"--watch", "--now", "--match", "0403:6001", "--match=2E8A:000A",
                          "--ui=window", "/dev/ttyUSB*"});
    ASSERT_EQ(told.error, "");
    EXPECT_TRUE(told.options.now);
    EXPECT_TRUE(told.options.window);
    EXPECT_EQ(told.options.ports, std::vector<std::string>{"/dev/ttyUSB*"});
    ASSERT_EQ(told.options.matches.size(), 2u);
    // Ids are stored lowercased, so "2E8A:000A" becomes "2e8a" and "000a".
    EXPECT_EQ(told.options.matches[1].vendorId, "2e8a");
    EXPECT_EQ(told.options.matches[1].productId, "000a");
}

}  // namespace
