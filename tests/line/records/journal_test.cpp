// The results journal as a real SQLite file: its schema, its rows, what it refuses, and its
// export; and the file hashes it records.
#include "line/records/journal.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "line/records/file_hashes.h"
#include "line/records/journal_export.h"
#include "line/records/journal_path.h"
#include "line/records/journal_schema.h"
#include "line/records/output_folder.h"
#include "temp_dir.h"

namespace {

// The id's first character becomes the seconds of the start time, so id "1" starts at 10:00:01;
// the USB vendor is never set, which the NULL checks below rely on.
JournalRow SampleRow(const std::string& id, const std::string& why) {
    JournalRow row;
    row.attemptId = id;
    row.startedUtc = "2026-11-01T10:00:0" + id.substr(0, 1) + ".000Z";
    row.endedUtc = "2026-11-01T10:00:09.000Z";
    row.station = "bay 3";
    row.slot = "pts/3";
    row.port = "/dev/pts/3";
    row.usbSerial = "A10KZP5Q";
    row.baudRate = 115200;
    row.blockSize = 32768;
    // 0x80000000 is 2147483648, one past the largest signed 32-bit value, so the check below fails
    // if the address is kept in 32 bits.
    row.baseAddress = 0x80000000LL;
    row.attempt = 1;
    row.result = AttemptResult::Failed;
    row.exitStatus = 128;
    row.code = 2048;
    row.stage = 8;
    row.detail = 0;
    row.why = why;
    row.seconds = 4.5;
    return row;
}

// Any export error fails the calling test; the text written is returned either way.
std::string Exported(const std::string& path, const std::string& format) {
    std::ostringstream out;
    const std::string error = ExportJournal(path, format, out);
    EXPECT_EQ(error, "");
    return out.str();
}

// Opens a fresh connection for each call and returns the first column of the first row, or "error"
// when no row comes back; sqlite3_prepare_v2 compiles only the first statement of the text, so
// anything after a semicolon is not run.
std::string Query(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    std::string answer = "error";
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        // Statements that only change the file, such as CREATE TABLE, yield no row, so they answer
        // "error" though the change was made.
        answer = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return answer;
}

TEST(Journal, MakesItsSchemaInWalModeAndKeepsRowsAcrossOpenings) {
    const TempDir dir;
    const std::string path = dir.File("journal.sqlite");
    std::string error;
    {
        auto journal = CJournal::Open(path, &error);
        ASSERT_NE(journal, nullptr) << error;
        EXPECT_TRUE(journal->Add(SampleRow("1", "first"), &error)) << error;
    }
    {
        // Opening a file that already holds the schema keeps its rows and adds to them.
        auto journal = CJournal::Open(path, &error);  // a second launch of the station
        ASSERT_NE(journal, nullptr) << error;
        EXPECT_TRUE(journal->Add(SampleRow("2", "second"), &error)) << error;
        // attempt_id is unique in the table, so a second "2" fails and SQLite's constraint message
        // comes back in error.
        EXPECT_FALSE(journal->Add(SampleRow("2", "again"), &error));  // the id is unique
        EXPECT_NE(error.find("UNIQUE"), std::string::npos) << error;
    }
    // Read through a new connection after the journal closed, so these show what the file itself
    // keeps.
    EXPECT_EQ(Query(path, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(Query(path, "PRAGMA user_version"), std::to_string(kJournalSchemaVersion));
    EXPECT_EQ(Query(path, "SELECT group_concat(why, '+') FROM attempts"), "first+second");
    EXPECT_EQ(Query(path, "SELECT base_address FROM attempts LIMIT 1"), "2147483648");
    EXPECT_EQ(Query(path, "SELECT count(*) FROM attempts WHERE usb_vendor IS NULL"), "2");
}

TEST(Journal, RefusesAnotherDatabaseAndANewerSchema) {
    const TempDir dir;
    std::string error;
    const std::string other = dir.File("other.sqlite");
    // A database with only an unrelated table must be refused, not turned into a journal.
    Query(other, "CREATE TABLE stock (item TEXT)");
    EXPECT_EQ(CJournal::Open(other, &error), nullptr);
    EXPECT_NE(error.find("not a journal"), std::string::npos) << error;

    const std::string newer = dir.File("newer.sqlite");
    // The journal made here closes at the end of this statement, when the returned pointer is
    // destroyed, so the next line can change its version.
    ASSERT_NE(CJournal::Open(newer, &error), nullptr);
    Query(newer, ("PRAGMA user_version = " + std::to_string(kJournalSchemaVersion + 1)).c_str());
    EXPECT_EQ(CJournal::Open(newer, &error), nullptr);
    EXPECT_NE(error.find("newer"), std::string::npos) << error;

    // A file that is no database at all gives a different error from a database of the wrong kind.
    dir.Write("text.sqlite", "this is not a database, just text that is long enough to tell");
    EXPECT_EQ(CJournal::Open(dir.File("text.sqlite"), &error), nullptr);
    EXPECT_NE(error.find("cannot use the journal"), std::string::npos) << error;
}

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(Journal, AnotherProgramsDatabaseIsLeftAsItWasAndAPathThatKeepsNothingIsRefused) {
    const TempDir dir;
    std::string error;
    // Its own user_version, even: a table named otherwise is no journal.
    const std::string other = dir.File("stock.sqlite");
    // Only the CREATE runs here, as Query compiles one statement; the next line sets the version
    // on its own.
    Query(other, "CREATE TABLE stock (item TEXT); PRAGMA user_version = 1");
    Query(other, "PRAGMA user_version = 1");
    // Taken before the open attempt so the file can be compared byte for byte afterwards.
    const std::string before = Bytes(other);
    EXPECT_EQ(CJournal::Open(other, &error), nullptr);
    EXPECT_NE(error.find("not a journal"), std::string::npos) << error;
    EXPECT_EQ(Bytes(other), before);
    // The file is still in the default rollback mode with no -wal file beside it, so the refusal
    // came before any switch to WAL.
    EXPECT_EQ(Query(other, "PRAGMA journal_mode"), "delete");
    EXPECT_FALSE(std::filesystem::exists(other + "-wal"));

    // With the temp folder as working folder, a file made for the relative name ":memory:" would
    // show up in it.
    const ScopedCurrentDir inDir(dir.Path());
    EXPECT_EQ(CJournal::Open(":memory:", &error), nullptr);
    EXPECT_NE(error.find("name a file"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(dir.File(":memory:")));
    // dir/.. is the temp folder's parent, a folder and not a file.
    EXPECT_EQ(CJournal::Open(dir.Path() + "/..", &error), nullptr);
    EXPECT_NE(error.find("names a folder"), std::string::npos) << error;
}

TEST(Journal, AFolderReachedThroughALinkIsTakenButAJournalThatIsALinkIsNot) {
    const TempDir dir;
    std::string error;
    std::filesystem::create_directory(dir.File("real"));
    std::filesystem::create_directory_symlink(dir.File("real"), dir.File("linked"));
    {
        const std::unique_ptr<CJournal> journal =
            CJournal::Open(dir.File("linked/journal.sqlite"), &error);
        ASSERT_NE(journal, nullptr) << error;
        // The folder link is resolved: Path reports the real folder's canonical path with the file
        // name added.
        EXPECT_EQ(journal->Path(),
                  std::filesystem::canonical(dir.File("real")).string() + "/journal.sqlite");
        ASSERT_TRUE(journal->Add(SampleRow("1", "through a link"), &error)) << error;
    }
    EXPECT_EQ(Query(dir.File("real/journal.sqlite"), "SELECT why FROM attempts"), "through a link");
    std::ostringstream out;
    EXPECT_EQ(ExportJournal(dir.File("linked/journal.sqlite"), "csv", out), "");
    EXPECT_NE(out.str().find("through a link"), std::string::npos);

    std::filesystem::create_symlink(dir.File("real/journal.sqlite"), dir.File("link.sqlite"));
    // A journal file that is itself a link is refused, even though it points at a working journal.
    EXPECT_EQ(CJournal::Open(dir.File("link.sqlite"), &error), nullptr);
    EXPECT_NE(error.find("is a symbolic link"), std::string::npos) << error;
}

TEST(Journal, ExportsFromAReadOnlyFileSystem) {
    const TempDir dir;
    const std::string mounted = dir.File("ro");
    std::filesystem::create_directory(mounted);
    // Mounting needs the right to mount; without it the test is skipped.
    if (mount("tmpfs", mounted.c_str(), "tmpfs", 0, "size=4m") != 0) {
        GTEST_SKIP() << "mounting a tmpfs needs the right to mount (root)";
    }
    std::string error;
    {
        const std::unique_ptr<CJournal> journal =
            CJournal::Open(mounted + "/journal.sqlite", &error);
        ASSERT_NE(journal, nullptr) << error;
        ASSERT_TRUE(journal->Add(SampleRow("1", "kept on a read-only disk"), &error)) << error;
    }
    // The journal was written while the file system was writable; after the remount nothing there
    // can be created or changed.
    const bool readOnly =
        mount("tmpfs", mounted.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=4m") == 0;
    std::ostringstream out;
    if (readOnly) error = ExportJournal(mounted + "/journal.sqlite", "json", out);
    // Unmounted before the ASSERT below, which would return from the test and leave the mount in
    // place; MNT_DETACH detaches it even while in use.
    umount2(mounted.c_str(), MNT_DETACH);
    ASSERT_TRUE(readOnly);
    EXPECT_EQ(error, "");
    EXPECT_NE(out.str().find("kept on a read-only disk"), std::string::npos) << out.str();
}

// Sets an environment variable for one test; unset again after it.
class CScopedEnv {
  public:
    // m_name keeps the pointer, not a copy, so the name must outlive this object; the tests pass
    // string literals.
    CScopedEnv(const char* name, const std::string& value) : m_name(name) {
        setenv(name, value.c_str(), 1);
    }
    ~CScopedEnv() { unsetenv(m_name); }
    CScopedEnv(const CScopedEnv&) = delete;
    CScopedEnv& operator=(const CScopedEnv&) = delete;

  private:
    const char* m_name;
};

TEST(Journal, AStationsOwnJournalIsOneFileInTheStateFolderForEachStationName) {
    const TempDir dir;
    // HOME points into the temp folder so the fallback below lands there and not in the user's
    // home.
    const CScopedEnv home("HOME", dir.File("home"));
    std::string error;
    {
        const CScopedEnv state("XDG_STATE_HOME", dir.File("state"));
        EXPECT_EQ(StationJournalPath("bay-3", true, &error),
                  dir.File("state/orvaneflash-line/bay-3.sqlite"));
        // The created folder's mode is exactly owner read, write and execute, with nothing for
        // group or others.
        EXPECT_EQ(std::filesystem::status(dir.File("state/orvaneflash-line")).permissions() &
                      std::filesystem::perms::all,
                  std::filesystem::perms::owner_all);
        // Names that would be paths, hidden files or each other's file stay apart.
        EXPECT_EQ(StationJournalPath("../bay 3/x", true, &error),
                  dir.File("state/orvaneflash-line/%2E.%2Fbay%203%2Fx.sqlite"));
        // '%' is escaped too, so a name that looks like another's escape still gets its own file.
        EXPECT_NE(StationJournalPath("bay_3", true, &error),
                  StationJournalPath("bay%5F3", true, &error));
    }
    // A relative XDG_STATE_HOME is ignored and the path falls back to HOME/.local/state; the next
    // line shows this call creates the folder.
    const CScopedEnv relative("XDG_STATE_HOME", "state");  // not absolute: not used
    EXPECT_EQ(StationJournalPath("bay-3", true, &error),
              dir.File("home/.local/state/orvaneflash-line/bay-3.sqlite"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("home/.local/state/orvaneflash-line")));
}

TEST(OutputFolder, APortNamedAfterTheFoldersOwnFilesGetsAFolderOfItsOwn) {
    // Each name the output folder uses for its own files, summaries and journal copies alike, gets
    // a "port=" prefix so a port's folder cannot take it; other names pass unchanged.
    for (const char* name : {"summary.txt", "summary.json", "summary.txt.new", "journal.sqlite",
                             "journal-unwritten.sqlite", "journal-rescued.sqlite"}) {
        EXPECT_EQ(PortFolderName(name), std::string("port=") + name);
    }
    EXPECT_EQ(PortFolderName("pts_3"), "pts_3");
    EXPECT_EQ(PortFolderName("usb-0_1.2-port0"), "usb-0_1.2-port0");
}

TEST(Journal, ExportsEveryRowAsCsvAndJson) {
    const TempDir dir;
    const std::string path = dir.File("journal.sqlite");
    std::string error;
    {
        auto journal = CJournal::Open(path, &error);
        ASSERT_NE(journal, nullptr) << error;
        // The first why begins with '=', which a spreadsheet would read as a formula; the second
        // holds quotes and a comma.
        ASSERT_TRUE(journal->Add(SampleRow("1", "=cmd|' /C calc'!A0"), &error)) << error;
        ASSERT_TRUE(journal->Add(SampleRow("2", "a \"quoted\", comma"), &error)) << error;
    }
    const std::string csv = Exported(path, "csv");
    std::istringstream lines(csv);
    std::string header;
    std::getline(lines, header);
    EXPECT_TRUE(header.starts_with("attempt_id,started_utc,ended_utc,station,slot,port,"))
        << header;
    // In CSV the '=' text is kept as text by a leading apostrophe, with no double quotes around
    // it.
    EXPECT_NE(csv.find(",'=cmd|' /C calc'!A0,"), std::string::npos) << csv;
    // A field with a quote or comma is wrapped in double quotes, each inner quote doubled.
    EXPECT_NE(csv.find(",\"a \"\"quoted\"\", comma\","), std::string::npos) << csv;
    // The empty fields between the port and the serial are values SampleRow never sets.
    EXPECT_NE(csv.find(",bay 3,pts/3,/dev/pts/3,,,A10KZP5Q,"), std::string::npos) << csv;

    const nlohmann::json rows = nlohmann::json::parse(Exported(path, "json"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["attempt_id"], "1");
    EXPECT_EQ(rows[0]["why"], "=cmd|' /C calc'!A0");  // a program gets the text as it is
    // JSON keeps numbers as numbers and an unset value as null.
    EXPECT_EQ(rows[1]["code"], 2048);
    EXPECT_EQ(rows[1]["seconds"], 4.5);
    EXPECT_EQ(rows[1]["usb_vendor"], nullptr);

    std::ostringstream out;
    // A path with no file gives an error text rather than an empty export.
    EXPECT_NE(ExportJournal(dir.File("missing.sqlite"), "csv", out), "");
}

TEST(FileHashes, Sha256OfKnownTextsAndOfAFileThatChanges) {
    EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const TempDir dir;
    CFileHashes hashes;
    dir.Write("image.bin", "abc");
    EXPECT_EQ(hashes.Sha256(dir.File("image.bin")), Sha256Hex("abc"));
    dir.Write("image.bin", "abcd");
    // Rewriting the same path with other bytes must give the new hash, not a remembered one.
    EXPECT_EQ(hashes.Sha256(dir.File("image.bin")), Sha256Hex("abcd"));
    const std::string large(200000, 'x');  // several reads
    dir.Write("large.bin", large);
    EXPECT_EQ(hashes.Sha256(dir.File("large.bin")), Sha256Hex(large));
    // A missing file and a folder both give an empty text instead of a hash.
    EXPECT_EQ(hashes.Sha256(dir.File("missing.bin")), "");
    EXPECT_EQ(hashes.Sha256(dir.Path()), "");  // a folder is no file that was sent
}

}  // namespace
