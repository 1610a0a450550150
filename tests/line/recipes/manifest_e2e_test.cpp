// A station pinned by a manifest flashes the approved files and wakes no device otherwise.
#include <filesystem>
#include <fstream>

#include "line/records/file_hashes.h"
#include "line_fixture.h"

namespace {

constexpr int kDeviceGiveUpMs = 1500;  // a device nobody wakes ends soon after it
// How long the third test waits for the launcher to report that the first device is starting.
constexpr int kFirstRunMs = 20000;

class ManifestE2E : public LineE2E {
  protected:
    // A manifest approving the fixture's settings, algorithm and image as they are now.
    std::string WriteManifest() {
        // Header lines, then one "hash  name" line per file, with two spaces, in the form
        // sha256sum writes and ParseManifest reads.
        std::string text = "# approved for the bench\nname: board-a\nversion: 3\n";
        CFileHashes hashes;
        // Hashes are taken when this runs, so any later edit, or any new file a device may ask
        // for, makes the manifest disagree.
        for (const char* name : {"orvaneflash.INI", "flash509.bin", "source509.bin"}) {
            text += hashes.Sha256(Path(name)) + "  " + name + "\n";
        }
        const std::string manifest = Path("tmp/board-a.manifest");
        std::ofstream(manifest) << text;
        return manifest;
    }

    // A device that gives up when nothing wakes it.
    std::string StartIdleDevice() {
        return StartDevice({"--connect-timeout-ms", std::to_string(kDeviceGiveUpMs)});
    }
};

TEST_F(ManifestE2E, TheApprovedFilesAreFlashed) {
    const std::string manifest = WriteManifest();
    const std::string port = StartDevice({});
    const ChildResult line =
        RunChild(Launcher({"--out", Out(), "--manifest", manifest, port}), kLauncherTimeoutMs);
    EXPECT_EQ(line.status, 0) << line.out << line.err;
    EXPECT_NE(DeviceReports()[0].find("result=ok"), std::string::npos);
}

TEST_F(ManifestE2E, AChangedOrUnlistedFileWakesNoDeviceAndIsNamedWithBothHashes) {
    const std::string manifest = WriteManifest();
    CFileHashes hashes;
    const std::string approved = hashes.Sha256(Path("source509.bin"));
    // Appending one byte changes the image's hash. flashXYZ.bin is a three-character suffix
    // variant of flash.bin, so it is a file a device may be sent, yet the manifest does not list
    // it.
    std::ofstream(Path("source509.bin"), std::ios::app) << "x";
    std::ofstream(Path("flashXYZ.bin")) << "another algorithm";
    const std::string changed = hashes.Sha256(Path("source509.bin"));
    // An idle device ends soon after its short connect timeout, so DeviceReports does not wait out
    // the default 30 s.
    const std::string port = StartIdleDevice();

    const ChildResult line =
        RunChild(Launcher({"--out", Out(), "--manifest", manifest, port}), kLauncherTimeoutMs);
    // A refused manifest check exits with 4, prints nothing on stdout and creates no output
    // folder, and the device receives no byte.
    EXPECT_EQ(line.status, 4) << line.out << line.err;
    EXPECT_NE(line.err.find("source509.bin has SHA-256 " + changed + ", but the manifest " +
                            manifest + " (board-a version 3) approves SHA-256 " + approved),
              std::string::npos)
        << line.err;
    EXPECT_NE(line.err.find("flashXYZ.bin has SHA-256 " + hashes.Sha256(Path("flashXYZ.bin")) +
                            ", but the manifest"),
              std::string::npos)
        << line.err;
    EXPECT_NE(line.err.find("no device is woken"), std::string::npos) << line.err;
    EXPECT_EQ(line.out, "");
    EXPECT_FALSE(std::filesystem::exists(Out()));
    const std::string report = DeviceReports()[0];
    EXPECT_NE(report.find("bytes_from_host=0\n"), std::string::npos) << report;
}

TEST_F(ManifestE2E, AFileChangedDuringALaunchStopsTheNextAttemptBeforeItsWakeUp) {
    const std::string manifest = WriteManifest();
    // The slower byte rate and --jobs 1 keep the first attempt running, with the second device
    // still waiting, when the unapproved file appears.
    const std::string first = StartDevice({"--byte-rate", "20000"});
    const std::string second = StartIdleDevice();
    CChildProcess line;
    ASSERT_EQ(line.Start(
                  Launcher({"--out", Out(), "--jobs", "1", "--manifest", manifest, first, second})),
              "");
    ASSERT_NE(line.ReadUntil(ChildStream::Out, "starting (" + first, kFirstRunMs).find(first),
              std::string::npos);
    // Created only after the first device has started, so just the second attempt's check before
    // wake-up sees it.
    std::ofstream(Path("flash123.bin")) << "not approved";
    const ChildResult result = line.Wait(kLauncherTimeoutMs);
    EXPECT_EQ(result.status, 1) << result.out << result.err;

    // No --station was given, so the journal is the one named after the host.
    const std::vector<JournalRecord> rows = ReadJournal(DefaultJournal());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("result"), "ok");
    EXPECT_EQ(rows[1].at("port"), second);
    EXPECT_EQ(rows[1].at("result"), "failed");
    EXPECT_NE(rows[1].at("why").find("not woken: the files are not the approved ones: "
                                     "flash123.bin has SHA-256 "),
              std::string::npos)
        << rows[1].at("why");
    const std::vector<std::string> reports = DeviceReports();
    EXPECT_NE(reports[0].find("result=ok"), std::string::npos) << reports[0];
    EXPECT_NE(reports[1].find("bytes_from_host=0\n"), std::string::npos) << reports[1];
}

}  // namespace
