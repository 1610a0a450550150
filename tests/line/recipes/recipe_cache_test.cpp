// The station's recipe cache in a real folder: files kept once under their hash, read-only,
// a version's folder by name; nothing written for a recipe that names anything but plain
// files, nothing kept that does not have its hash, and a changed file refused before a run.
#include "line/recipes/recipe_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "line/recipes/folder_pin.h"
#include "line/records/file_hashes.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Each entry's bytes by name. source509.v2 is as long as source509.bin but holds other bytes, so
// versions 1 and 2 share two hashes and differ only in the image's hash.
const std::map<std::string, std::string> kBytes{
    {"orvaneflash.INI", "[orvaneflash]\r\nAlgorithm=flash.bin\r\nImage=source.bin\r\n"},
    {"flash509.bin", std::string(3000, 'a')},
    {"source509.bin", std::string(70000, 'i')},
    {"source509.v2", std::string(70000, 'j')},
};

// Pairs a name with the hash and size of another entry's bytes, as version 2's source509.bin takes
// source509.v2's bytes. map::at throws on an unknown key.
RecipeFile File(const std::string& name, const std::string& bytesOf) {
    const std::string& bytes = kBytes.at(bytesOf);
    return {name, Sha256Hex(bytes), static_cast<int64_t>(bytes.size())};
}

// Fetches by hash, as the database gives a file's bytes; counts what it was asked for.
struct Server {
    // Finds bytes by comparing the requested hash with each entry's hash, not by name. The request
    // is counted even when no hash matches and nullopt is returned.
    std::optional<std::string> operator()(const RecipeFile& file) {
        ++asked[file.name];
        for (const auto& [name, bytes] : kBytes) {
            if (Sha256Hex(bytes) == file.sha256) return bytes;
        }
        return std::nullopt;
    }
    // Counted by the file's name in the recipe, so version 2's image is counted under
    // source509.bin although its bytes are source509.v2's.
    std::map<std::string, int> asked;
};

// Any number other than 1 takes the second image, so every version but 1 has the same three
// hashes.
Recipe Version(int number) {
    return {"board-a",
            number,
            {File("orvaneflash.INI", "orvaneflash.INI"), File("flash509.bin", "flash509.bin"),
             File("source509.bin", number == 1 ? "source509.bin" : "source509.v2")}};
}

// Gives the name-to-hash map that CFolderPin checks against. If a name is repeated, the last hash
// wins.
std::map<std::string, std::string> Approved(const Recipe& recipe) {
    std::map<std::string, std::string> approved;
    for (const RecipeFile& file : recipe.files) approved[file.name] = file.sha256;
    return approved;
}

TEST(RecipeCache, EachFileIsKeptOnceReadOnlyUnderItsHashAndEachVersionByName) {
    TempDir work;
    CRecipeCache cache(work.File("cache"));
    Server server;
    // std::ref hands Store this Server itself, so the counts read below are the ones Store made.
    ASSERT_EQ(cache.Store(Version(1), std::ref(server)), "");
    ASSERT_EQ(cache.Store(Version(2), std::ref(server)), "");
    EXPECT_EQ(server.asked["flash509.bin"], 1);  // the second version shares it
    // Asked twice because version 2's image has another hash under the same name, so the shared
    // blob cannot serve it.
    EXPECT_EQ(server.asked["source509.bin"], 2);
    EXPECT_EQ(cache.Versions("board-a"), (std::vector<int>{1, 2}));

    const std::string folder = cache.VersionFolder("board-a", 2);
    EXPECT_EQ(folder, work.File("cache") + "/board-a/2");
    for (const RecipeFile& file : Version(2).files) {
        const std::string path = folder + "/" + file.name;
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0) << path;
        // 0444 means every class may read and none may write.
        EXPECT_EQ(info.st_mode & 0777, 0444u) << path;
        // The name in the version folder resolves to the same file as the blob kept under its
        // hash, so the version holds no second copy of the bytes.
        EXPECT_TRUE(fs::equivalent(path, work.File("cache") + "/blobs/" + file.sha256));
    }
    std::string error;
    const std::optional<Recipe> loaded = cache.Load("board-a", 2, &error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(Approved(*loaded), Approved(Version(2)));
    CFolderPin pin(folder, Approved(*loaded), "board-a", "2", "recipe board-a version 2");
    // No findings means each file in the folder has the hash that Load returned for it.
    EXPECT_TRUE(pin.Check(CProgramSettings("orvaneflash")).empty());
}

TEST(RecipeCache, ARecipeNamingAnythingButPlainFilesWritesNothing) {
    // An escape to the parent, an absolute path, a subfolder, a bare ".." and an empty name. Each
    // must be refused before any fetch: the server is asked nothing and the cache folder is never
    // created.
    for (const std::string bad : {"../evil.bin", "/etc/cron.d/x", "sub/flash509.bin", "..", ""}) {
        TempDir work;
        Server server;
        Recipe recipe = Version(1);
        // Appended after three valid files, so Store must check the whole list before it writes
        // the first file.
        recipe.files.push_back({bad, Sha256Hex("x"), 1});
        const std::string said = CRecipeCache(work.File("cache")).Store(recipe, std::ref(server));
        EXPECT_NE(said.find("not stored"), std::string::npos) << bad << ": " << said;
        EXPECT_FALSE(fs::exists(work.File("cache"))) << bad;
        EXPECT_TRUE(server.asked.empty());
    }
    TempDir work;
    Recipe named = Version(1);
    // The recipe's own name becomes a folder under the cache, so it is checked as well.
    named.name = "../board-a";
    Server server;
    EXPECT_NE(CRecipeCache(work.File("cache")).Store(named, std::ref(server)), "");
    EXPECT_FALSE(fs::exists(work.File("cache")));
}

TEST(RecipeCache, BytesWithoutTheirHashAreNotKeptAndTheVersionIsNotWhole) {
    TempDir work;
    CRecipeCache cache(work.File("cache"));
    // Keyed by name, which works only because Version(1)'s names match their kBytes keys.
    const auto tampered = [](const RecipeFile& file) -> std::optional<std::string> {
        return file.name == "source509.bin" ? "not the image" : kBytes.at(file.name);
    };
    const std::string said = cache.Store(Version(1), tampered);
    EXPECT_NE(said.find("source509.bin arrived with SHA-256 " + Sha256Hex("not the image") +
                        ", but the recipe has " + File("", "source509.bin").sha256),
              std::string::npos)
        << said;
    // One file with the wrong bytes leaves no version listed. The wrong bytes are not kept under
    // their own hash either.
    EXPECT_TRUE(cache.Versions("board-a").empty());
    EXPECT_FALSE(fs::exists(work.File("cache") + "/blobs/" + Sha256Hex("not the image")));
}

TEST(RecipeCache, AFileChangedInTheCacheIsRefusedWithBothHashes) {
    TempDir work;
    CRecipeCache cache(work.File("cache"));
    Server server;
    ASSERT_EQ(cache.Store(Version(1), std::ref(server)), "");
    const std::string image = cache.VersionFolder("board-a", 1) + "/source509.bin";
    // Cached files are read-only, so the owner's write bit is added before appending.
    fs::permissions(image, fs::perms::owner_write, fs::perm_options::add);
    // This one append changes both the version folder's file and the blob, because the two names
    // are the same file.
    std::ofstream(image, std::ios::app) << "!";
    std::string error;
    const std::optional<Recipe> loaded = cache.Load("board-a", 1, &error);
    // Load succeeds despite the changed bytes, so the refusal must come from the pin's check.
    ASSERT_TRUE(loaded) << error;
    CFolderPin pin(cache.VersionFolder("board-a", 1), Approved(*loaded), "board-a", "1",
                   "recipe board-a version 1");
    const std::vector<std::string> findings = pin.Check(CProgramSettings("orvaneflash"));
    // Exactly one finding, because only source509.bin was changed.
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0], "source509.bin has SHA-256 " +
                               Sha256Hex(kBytes.at("source509.bin") + "!") +
                               ", but recipe board-a version 1 approves SHA-256 " +
                               File("", "source509.bin").sha256);
}

}  // namespace
