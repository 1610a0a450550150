// Which files a pinned folder must approve, and how a difference is told.
#include "line/recipes/pinned_files.h"

#include <gtest/gtest.h>

#include "line/recipes/manifest.h"
#include "line/recipes/plain_name.h"

namespace {

// Three distinct hashes, each 64 hex characters long, the length of a SHA-256 digest in hex.
const std::string kA(64, 'a');
const std::string kB(64, 'b');
const std::string kC(64, 'c');

// Settings file, algorithm name and image name, in that order.
const PinnedSetup kUsual{"orvaneflash.INI", "flash.bin", "source.bin"};

TEST(PinnedFiles, EverySuffixVariantOfBothNamesAndTheSettingsFileMayBeAskedFor) {
    const AskedFiles asked = FilesDevicesMayAskFor(
        kUsual, {"flash509.bin", "flashABC.bin", "source509.bin", "flash.bin", "flash5099.bin",
                 "flash50.bin", "flash 09.bin", "notes.txt", "source509.bin.old"});
    // The name without a suffix is never sent: the device always sets one, any three
    // characters but a separator.
    EXPECT_EQ(asked.names, (std::vector<std::string>{"flash 09.bin", "flash509.bin", "flashABC.bin",
                                                     "orvaneflash.INI", "source509.bin"}));
    EXPECT_TRUE(asked.outside.empty());

    const AskedFiles noDot = FilesDevicesMayAskFor(
        {"o.INI", "flash", "img.old.bin"}, {"flash509", "img509.old.bin", "img.old509.bin"});
    EXPECT_EQ(noDot.names, (std::vector<std::string>{"flash509", "img509.old.bin", "o.INI"}));
}

TEST(PinnedFiles, ASettingNamingAPathBeyondTheFolderIsRefused) {
    for (const std::string outside : {"../flash.bin", "/srv/fw/flash.bin", "sub/flash.bin"}) {
        const AskedFiles asked = FilesDevicesMayAskFor({"o.INI", outside, "source.bin"}, {});
        EXPECT_EQ(asked.outside, std::vector<std::string>{outside});
        // Every hash matches, yet the path that leaves the folder is still reported as the one
        // finding.
        const std::vector<std::string> findings = CompareWithApproved(
            {{"o.INI", kA}}, asked, [&](const std::string&) { return kA; }, "the manifest m");
        ASSERT_EQ(findings.size(), 1u);
        EXPECT_NE(findings[0].find(outside + ", a file outside the pinned folder"),
                  std::string::npos);
    }
}

TEST(PinnedFiles, EachDifferenceNamesTheFileAndBothHashes) {
    const AskedFiles asked{{"flash509.bin", "flash510.bin", "o.INI", "source509.bin"}, {}};
    const std::map<std::string, std::string> inFolder{
        {"flash509.bin", kA}, {"flash510.bin", kC}, {"o.INI", kA}, {"source509.bin", kC}};
    const std::map<std::string, std::string> approved{
        {"flash509.bin", kA}, {"o.INI", kA}, {"source509.bin", kB}, {"gone.bin", kB}};
    // The findings are sorted by file name. flash509.bin and o.INI match and are left out, and the
    // lookup's "" marks gone.bin as missing or unreadable.
    const std::vector<std::string> findings = CompareWithApproved(
        approved, asked,
        [&](const std::string& name) {
            const auto found = inFolder.find(name);
            return found == inFolder.end() ? std::string() : found->second;
        },
        "the manifest m (board-a version 3)");
    EXPECT_EQ(findings,
              (std::vector<std::string>{
                  "flash510.bin has SHA-256 " + kC +
                      ", but the manifest m (board-a version 3) approves no such file, and a "
                      "device may be sent it",
                  "gone.bin is missing or unreadable, but the manifest m (board-a version 3) "
                  "approves SHA-256 " +
                      kB,
                  "source509.bin has SHA-256 " + kC +
                      ", but the manifest m (board-a version 3) approves SHA-256 " + kB}));

    // When everything matches there is no finding, whatever label is given.
    EXPECT_TRUE(CompareWithApproved(
                    {{"o.INI", kA}}, {{"o.INI"}, {}}, [&](const std::string&) { return kA; }, "m")
                    .empty());
}

TEST(PlainName, OnlyAPlainNameInOneFolderPasses) {
    for (const std::string good : {"flash509.bin", "orvaneflash.INI", ".hidden", "a b"}) {
        EXPECT_EQ(PlainNameProblem(good), "") << good;
    }
    // Refused, among others: the empty name, the two dot names, any separator, "x..bin" with no
    // separator at all, a newline, and a name of 256 characters.
    for (const std::string& bad :
         std::vector<std::string>{"", ".", "..", "../x", "a/b", "/etc/passwd", "a\\b", "x..bin",
                                  std::string("a\nb"), std::string(256, 'n')}) {
        EXPECT_NE(PlainNameProblem(bad), "") << bad;
    }
}

TEST(Manifest, ReadsWhatSha256sumWritesWithANameAndAVersion) {
    std::string error;
    // A comment line, a blank line, a CRLF line end and the "*" marker are all accepted, and the
    // uppercase digest is stored in lowercase, as kB.
    const std::optional<Manifest> manifest =
        ParseManifest("# board A, approved by quality\nname: board-a\nversion: 3\n\n" + kA +
                          "  orvaneflash.INI\r\n" + std::string(64, 'B') + " *flash509.bin\n",
                      &error);
    ASSERT_TRUE(manifest) << error;
    EXPECT_EQ(manifest->name, "board-a");
    EXPECT_EQ(manifest->version, "3");
    EXPECT_EQ(manifest->sha256,
              (std::map<std::string, std::string>{{"orvaneflash.INI", kA}, {"flash509.bin", kB}}));
}

TEST(Manifest, RefusesWhatIsNoManifestSayingWhere) {
    const std::string head = "name: n\nversion: 1\n";
    const std::vector<std::pair<std::string, std::string>> cases{
        {head + kA + "  ../flash509.bin\n", "line 3: '../flash509.bin' is a path"},
        {head + kA + "  a\n" + kB + "  a\n", "line 4: a is listed twice"},
        {head + std::string(63, 'a') + "  a\n", "line 3: expected"},
        {head + kA + " a\n", "line 3: expected"},
        {head + std::string(63, 'a') + "g  a\n", "line 3: expected"},
        {"name: n\n" + kA + "  a\n", "needs a 'name:' and a 'version:'"},
        {head, "lists no file"},
    };
    for (const auto& [text, why] : cases) {
        std::string error;
        EXPECT_FALSE(ParseManifest(text, &error)) << text;
        EXPECT_TRUE(error.starts_with(why) || error.find(why) != std::string::npos) << text << "\n"
                                                                                    << error;
    }
}

}  // namespace
