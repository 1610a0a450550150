/*
 * Checks how a version string is picked from a module's translation list and string tables, and
 * how the user's language id follows from the POSIX locale variables. The LocaleEnvironment
 * fixture saves LC_ALL, LC_MESSAGES and LANG and clears them before each test, then puts them back
 * afterwards, so every test starts with none set. Lookup tests build a CVersionData, wrap it in a
 * VersionModule and call GetVersionString. The cases shown: a single translation entry names its
 * own table, and with no list the user's language with code page 04B0 is used.
 */
#include "ui/version_string.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/user_language.h"

namespace {

// Sets the message locale for one test and puts the environment back afterwards.
class LocaleEnvironment : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each variable is saved in order, so m_saved[i] belongs to kVariables[i] in TearDown; an
        // unset variable is kept as nullopt rather than as an empty string, so it is unset again
        // instead of being set to "".
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            m_saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
            // Clearing all three gives each test the "nothing set" state that
            // MessageLocaleFollowsPosixPrecedence expects first (0x0409).
            unsetenv(name);
        }
    }
    void TearDown() override {
        for (size_t i = 0; i < kVariables.size(); ++i) {
            if (m_saved[i]) {
                setenv(kVariables[i], m_saved[i]->c_str(), 1);
            } else {
                unsetenv(kVariables[i]);
            }
        }
    }
    // Only LANG is set: LC_ALL and LC_MESSAGES were cleared in SetUp, so LANG alone decides the
    // message locale. A second call replaces the first.
    static void UseLocale(const char* name) { setenv("LANG", name, 1); }

    static constexpr std::array<const char*, 3> kVariables = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::optional<std::string>> m_saved;
};

VersionModule ModuleWith(CVersionData data) { return VersionModule{std::move(data)}; }

using VersionStringTest = LocaleEnvironment;

TEST_F(VersionStringTest, ProgramModuleHasOneTranslationAndItsFileVersion) {
    UseLocale("de_DE.UTF-8");  // a single translation entry wins over the user's language
    EXPECT_EQ(GetFileVersionString(), "1.1.0.3");
    EXPECT_EQ(GetVersionString(nullptr, "FileVersion"), "1.1.0.3");
    const auto& data = *ProgramModule().versionData;
    EXPECT_EQ(data.Query("\\VarFileInfo\\Translation"), std::string("\x09\x04\xB0\x04", 4));
    EXPECT_EQ(data.Query("\\StringFileInfo\\040904B0\\FileVersion"), "1.1.0.3");
}

TEST_F(VersionStringTest, SingleTranslationNamesItsOwnTableWhateverItsCodePage) {
    CVersionData data;
    data.AddTranslation(0x0C0A, 0x04E4);
    data.AddString(0x0C0A, 0x04E4, "FileVersion", "2.0");
    // This 04B0 table is never reached: with one translation entry the lookup uses that entry's
    // code page 04E4.
    data.AddString(0x0C0A, 0x04B0, "FileVersion", "wrong table");
    const VersionModule module = ModuleWith(data);
    EXPECT_EQ(GetVersionString(&module, "FileVersion"), "2.0");
}

TEST_F(VersionStringTest, TwoTranslationsFallBackToTheUserLanguage) {
    CVersionData data;
    data.AddTranslation(0x0409, 0x04B0);
    data.AddTranslation(0x0407, 0x04B0);
    data.AddString(0x0409, 0x04B0, "FileVersion", "first listed");
    VersionModule module = ModuleWith(data);

    UseLocale("fr_FR.UTF-8");  // no 040C04B0 table: empty although the first entry has one
    EXPECT_EQ(GetVersionString(&module, "FileVersion"), "");

    // The table is added through the module's own versionData, so the next lookup sees it without
    // building a new module.
    module.versionData->AddString(0x040C, 0x04B0, "FileVersion", "francais");
    EXPECT_EQ(GetVersionString(&module, "FileVersion"), "francais");
}

TEST_F(VersionStringTest, NoTranslationListUsesUserLanguageWithCodePage04B0) {
    CVersionData data;
    data.AddString(0x0407, 0x04B0, "FileVersion", "deutsch");
    // Only the 04B0 table of the user's language counts; this 04E4 table is ignored although its
    // language matches.
    data.AddString(0x0407, 0x04E4, "FileVersion", "other code page");
    const VersionModule module = ModuleWith(data);
    UseLocale("de_DE.UTF-8");
    EXPECT_EQ(GetVersionString(&module, "FileVersion"), "deutsch");
    // en_US gives 0x0409 and there is no 0x0409 table, so the result is empty rather than the
    // German value.
    UseLocale("en_US.UTF-8");
    EXPECT_EQ(GetVersionString(&module, "FileVersion"), "");
}

TEST_F(VersionStringTest, EmptyTranslationListCountsAsNoEntry) {
    CVersionData data;
    // An empty Translation value behaves like no list: with LANG=C the language is 0x0409 and the
    // 040904B0 table answers.
    data.SetTranslationBytes({});
    data.AddString(0x0409, 0x04B0, "FileVersion", "us");
    const VersionModule module = ModuleWith(data);
    UseLocale("C");
    EXPECT_EQ(GetVersionString(&module, "FileVersion"), "us");
}

TEST_F(VersionStringTest, MissingVersionDataOrKeyGivesEmpty) {
    const VersionModule without{};
    EXPECT_EQ(GetVersionString(&without, "FileVersion"), "");
    EXPECT_EQ(GetVersionString(nullptr, "ProductName"), "");
}

TEST_F(VersionStringTest, ValueEndsAtItsTerminatingZero) {
    CVersionData data;
    data.AddTranslation(0x0409, 0x04B0);
    // The stored value is 8 bytes with an embedded zero; the result stops at that zero, giving
    // "1.2".
    data.AddString(0x0409, 0x04B0, "FileVersion", std::string("1.2\0junk", 8));
    const VersionModule module = ModuleWith(data);
    EXPECT_EQ(GetVersionString(&module, "FileVersion"), "1.2");
}

using UserLanguageTest = LocaleEnvironment;

TEST_F(UserLanguageTest, LocaleNamesMapToLanguageIds) {
    // Territory picks the variant (de_AT differs from de_DE), a bare language takes its default,
    // text after '.' or '@' is ignored, and C, POSIX, empty and unknown names all give 0x0409.
    const struct {
        const char* locale;
        uint16_t id;
    } cases[] = {
        {"en_US.UTF-8", 0x0409}, {"en_GB.UTF-8", 0x0809}, {"de_DE.UTF-8", 0x0407},
        {"de_AT", 0x0C07},       {"de", 0x0407},          {"fr_FR@euro", 0x040C},
        {"es_ES.UTF-8", 0x0C0A}, {"pt_BR", 0x0416},       {"ja_JP.eucJP", 0x0411},
        {"C", 0x0409},           {"POSIX", 0x0409},       {"", 0x0409},
        {"xx_YY", 0x0409},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LanguageIdFromLocaleName(c.locale), c.id) << c.locale;
    }
}

TEST_F(UserLanguageTest, MessageLocaleFollowsPosixPrecedence) {
    EXPECT_EQ(UserLanguageId(), 0x0409);  // nothing set
    setenv("LANG", "fr_FR.UTF-8", 1);
    EXPECT_EQ(UserLanguageId(), 0x040C);
    // LC_MESSAGES overrides LANG.
    setenv("LC_MESSAGES", "de_DE.UTF-8", 1);
    EXPECT_EQ(UserLanguageId(), 0x0407);
    // LC_ALL overrides both of the others.
    setenv("LC_ALL", "ja_JP.UTF-8", 1);
    EXPECT_EQ(UserLanguageId(), 0x0411);
}

}  // namespace
