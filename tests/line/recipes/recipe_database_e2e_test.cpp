// Recipes in the line's database, against a PostgreSQL server the test starts: an engineer
// publishes two versions, a station flashes the newest from its cache with exactly its bytes,
// a retired version is not taken, the station goes on from its cache while the database is
// away, and each role can do only its own part.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "database_e2e_fixture.h"
#include "line/records/file_hashes.h"

namespace {

namespace fs = std::filesystem;

class RecipeDatabaseE2E : public DatabaseE2E {
  protected:
    static std::string Bytes(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    ChildResult Run(const std::vector<std::string>& args) {
        return RunChild(Launcher(args), kLauncherTimeoutMs);
    }
    // The station bay-1 flashing --recipe board-a on a device that expects these files.
    ChildResult Station(const std::string& algorithm, const std::string& image,
                        const std::string& out) {
        const std::string port =
            StartDevice({"--expect-algorithm", algorithm, "--expect-image", image});
        return Run({"--out", out, "--station", "bay-1", "--database",
                    m_server.StationConnection("bay-1"), "--recipe", "board-a", "--recipe-cache",
                    Path("cache"), port});
    }
};

TEST_F(RecipeDatabaseE2E, PublishedVersionsAreFlashedFromTheCacheAndRetiredOnesAreNotTaken) {
    const std::string engineer = m_server.EngineerConnection();
    // Version 1 as the folder is; version 2 with another image.
    const ChildResult first =
        Run({"--publish-recipe", "board-a", "--note", "first run", "--database", engineer});
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    EXPECT_NE(first.out.find("recipe board-a version 1 published from"), std::string::npos);
    EXPECT_NE(first.out.find("3 files, "), std::string::npos) << first.out;
    fs::create_directories(Path("v1"));
    for (const char* name : {"flash509.bin", "source509.bin"}) {
        fs::copy_file(Path(name), Path(std::string("v1/") + name));
    }
    std::ofstream(Path("source509.bin"), std::ios::app) << "v2";
    const ChildResult second = Run({"--publish-recipe", "board-a", "--database", engineer});
    ASSERT_EQ(second.status, 0) << second.out << second.err;
    EXPECT_NE(second.out.find("version 2 published"), std::string::npos);
    const std::string v2image = Bytes(Path("source509.bin"));
    fs::create_directories(Path("v2"));
    fs::rename(Path("source509.bin"), Path("v2/source509.bin"));  // only the recipe has it now

    // Stations and reporting read recipes, never publish or retire them.
    const ChildResult byStation =
        Run({"--publish-recipe", "board-a", "--database", m_server.StationConnection("bay-1")});
    EXPECT_EQ(byStation.status, 4);
    EXPECT_NE(byStation.err.find("permission denied"), std::string::npos) << byStation.err;
    const ChildResult byReporting =
        Run({"--retire-recipe", "board-a@1", "--database", m_server.ReportingConnection()});
    EXPECT_EQ(byReporting.status, 4);
    EXPECT_NE(byReporting.err.find("permission denied"), std::string::npos) << byReporting.err;
    const ChildResult listed =
        Run({"--list-recipes", "--database", m_server.ReportingConnection()});
    EXPECT_NE(listed.out.find("board-a version 1: approved, published "), std::string::npos)
        << listed.out << listed.err;
    EXPECT_NE(listed.out.find(" by engineer, 3 files, "), std::string::npos) << listed.out;
    const ChildResult shown =
        Run({"--show-recipe", "board-a@2", "--database", m_server.ReportingConnection()});
    EXPECT_NE(shown.out.find(Sha256Hex(v2image) + "  source509.bin (70002 bytes)"),
              std::string::npos)
        << shown.out << shown.err;
    // Not even its publisher changes a published version.
    EXPECT_NE(m_server
                  .Execute("SET ROLE engineer; INSERT INTO orvaneflash_recipe_files VALUES "
                           "('board-a', 1, 'extra.bin', encode(sha256('x'), 'hex'), 1, 'x')")
                  .find("a published recipe version never changes"),
              std::string::npos);
    EXPECT_NE(m_server.Execute("SET ROLE engineer; UPDATE orvaneflash_recipes SET note = 'x'")
                  .find("permission denied"),
              std::string::npos);

    // The newest approved version, with exactly its bytes; its rows name it here and there.
    const ChildResult flashed = Station(Path("v1/flash509.bin"), Path("v2/source509.bin"), Out());
    EXPECT_EQ(flashed.status, 0) << flashed.out << flashed.err;
    EXPECT_NE(flashed.err.find("flashing recipe board-a version 2 from the cache"),
              std::string::npos)
        << flashed.err;
    const std::vector<JournalRecord> rows = ReadJournal(DefaultJournal("bay-1"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("recipe_name"), "board-a");
    EXPECT_EQ(rows[0].at("recipe_version"), "2");
    EXPECT_EQ(rows[0].at("image_sha256"), Sha256Hex(v2image));
    ASSERT_TRUE(WaitUntil(kArriveMs, [&] { return Count(m_server) == "1"; }));
    EXPECT_EQ(m_server.Value("SELECT recipe_name || ' ' || recipe_version || ' ' || image_sha256 "
                             "FROM orvaneflash_attempts"),
              "board-a 2 " + Sha256Hex(v2image));

    // Retired, version 2 is not taken: version 1 is the newest approved.
    const ChildResult retired = Run({"--retire-recipe", "board-a@2", "--database", engineer});
    EXPECT_EQ(retired.status, 0) << retired.err;
    const ChildResult older =
        Station(Path("v1/flash509.bin"), Path("v1/source509.bin"), Path("o1"));
    EXPECT_EQ(older.status, 0) << older.out << older.err;
    EXPECT_NE(older.err.find("flashing recipe board-a version 1 from the cache"), std::string::npos)
        << older.err;

    // The database away: the station goes on with the version it last took, and says so.
    ASSERT_TRUE(m_server.Stop());
    const ChildResult away = Station(Path("v1/flash509.bin"), Path("v1/source509.bin"), Path("o2"));
    EXPECT_EQ(away.status, 0) << away.out << away.err;
    EXPECT_NE(away.err.find("cannot be reached"), std::string::npos) << away.err;
    EXPECT_NE(away.err.find("flashing recipe board-a version 1 from the cache"), std::string::npos)
        << away.err;
    EXPECT_EQ(ReadJournal(DefaultJournal("bay-1")).back().at("recipe_version"), "1");
}

}  // namespace
