// A station flashes a recipe from its cache: the runs work in the version's folder, the
// device receives exactly its bytes, the rows name the recipe, and a file changed in the
// cache wakes no device.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "line/recipes/recipe_cache.h"
#include "line/records/file_hashes.h"
#include "line_fixture.h"

namespace {

namespace fs = std::filesystem;

// Given to the device in the refused run as its connect timeout. No launcher connects there, so
// the device gives up on its own.
constexpr int kDeviceGiveUpMs = 1500;

class RecipeE2E : public LineE2E {
  protected:
    // Two versions of board-a in the cache, made from the fixture's files; then the working
    // directory loses them, so that only the cache can be what is flashed.
    void SetUp() override {
        // The base SetUp must run first: it provides the files under Path(name) that the recipes
        // are made from.
        LineE2E::SetUp();
        CRecipeCache cache(Cache());
        // Both versions hold the same bytes and differ only in number. A run of board-a without a
        // version can therefore show only that the higher number was chosen.
        for (int version : {1, 2}) {
            Recipe recipe{"board-a", version, {}};
            for (const char* name : {"orvaneflash.INI", "flash509.bin", "source509.bin"}) {
                const std::string bytes = Bytes(Path(name));
                recipe.files.push_back(
                    {name, Sha256Hex(bytes), static_cast<int64_t>(bytes.size())});
            }
            // The fetch reads each file by name from the working directory, so it must run before
            // the files are moved to kept. A failed ASSERT here ends only SetUp.
            ASSERT_EQ(cache.Store(recipe,
                                  [&](const RecipeFile& file) {
                                      return std::optional<std::string>(Bytes(Path(file.name)));
                                  }),
                      "");
        }
        // The files are moved rather than deleted, so the device can still compare against them
        // while the launcher can find them only in the cache.
        fs::create_directories(Path("kept"));
        for (const char* name : {"orvaneflash.INI", "flash509.bin", "source509.bin"}) {
            fs::rename(Path(name), Path(std::string("kept/") + name));
        }
    }
    // Reads the whole file as binary. A missing file gives an empty string.
    static std::string Bytes(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    std::string Cache() const { return Path("cache"); }
    // A device that checks what it receives against the files the recipe was made of.
    std::string StartCheckingDevice(const std::vector<std::string>& more = {}) {
        // The device expects the original files. Since the cache stored those same bytes, a match
        // shows they arrived unchanged through the cache.
        std::vector<std::string> args = {"--expect-algorithm", Path("kept/flash509.bin"),
                                         "--expect-image", Path("kept/source509.bin")};
        args.insert(args.end(), more.begin(), more.end());
        return StartDevice(args);
    }
};

TEST_F(RecipeE2E, TheNewestVersionIsFlashedFromTheCacheAndItsRowsNameIt) {
    const std::string port = StartCheckingDevice();
    const ChildResult line =
        RunChild(Launcher({"--out", Out(), "--recipe", "board-a", "--recipe-cache", Cache(), port}),
                 kLauncherTimeoutMs);
    EXPECT_EQ(line.status, 0) << line.out << line.err;
    // With no @version given, version 2 is chosen, and its cache folder is named in the message.
    EXPECT_NE(
        line.err.find("flashing recipe board-a version 2 from the cache " + Cache() + "/board-a/2"),
        std::string::npos)
        << line.err;
    const std::vector<JournalRecord> rows = ReadJournal(DefaultJournal());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("result"), "ok") << rows[0].at("why");
    EXPECT_EQ(rows[0].at("recipe_name"), "board-a");
    EXPECT_EQ(rows[0].at("recipe_version"), "2");
    EXPECT_EQ(rows[0].at("image_sha256"), Sha256Hex(Bytes(Path("kept/source509.bin"))));
    EXPECT_NE(DeviceReports()[0].find("result=ok"), std::string::npos);
}

TEST_F(RecipeE2E, AFileChangedInTheCacheWakesNoDeviceAndAPinnedVersionIsTaken) {
    // Only version 1's copy is changed. Asking for board-a@1 therefore shows that the pinned
    // version, not the newest, is the one checked.
    const std::string image = Cache() + "/board-a/1/source509.bin";
    // The cached file is read-only until write permission is added.
    fs::permissions(image, fs::perms::owner_write, fs::perm_options::add);
    std::ofstream(image, std::ios::app) << "!";
    const std::string port =
        StartCheckingDevice({"--connect-timeout-ms", std::to_string(kDeviceGiveUpMs)});
    const ChildResult line = RunChild(
        Launcher({"--out", Out(), "--recipe", "board-a@1", "--recipe-cache", Cache(), port}),
        kLauncherTimeoutMs);
    EXPECT_EQ(line.status, 4) << line.out << line.err;
    EXPECT_NE(line.err.find("source509.bin has SHA-256 " + Sha256Hex(Bytes(image)) +
                            ", but recipe board-a version 1 approves SHA-256 " +
                            Sha256Hex(Bytes(Path("kept/source509.bin")))),
              std::string::npos)
        << line.err;
    // The trailing newline keeps a larger count that begins with 0 from matching. Zero bytes from
    // the host shows the check came before any contact with the device.
    EXPECT_NE(DeviceReports()[0].find("bytes_from_host=0\n"), std::string::npos);

    // The same port is reused, and board-b was never stored, so this run is refused without a
    // device.
    const ChildResult missing =
        RunChild(Launcher({"--out", Out(), "--recipe", "board-b", "--recipe-cache", Cache(), port}),
                 kLauncherTimeoutMs);
    EXPECT_EQ(missing.status, 4);
    EXPECT_NE(missing.err.find("recipe board-b is not in the cache"), std::string::npos)
        << missing.err;
}

}  // namespace
