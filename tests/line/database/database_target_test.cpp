// The shared database's connection string: what a connection is made with, what is shown of
// it, and that no part of a password ever is.
#include "line/database/database_target.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

std::string ValueOf(const DatabaseTarget& target, const std::string& keyword) {
    const auto at = std::find(target.keywords.begin(), target.keywords.end(), keyword);
    return at == target.keywords.end()
               ? "(none)"
               : target.values[static_cast<size_t>(at - target.keywords.begin())];
}

TEST(DatabaseTarget, ShowsEverythingButThePasswordsAndKeepsThemForTheConnection) {
    struct Case {
        std::string connection;
        std::string shown;
        std::string key;
        std::string password;
    };
    const std::vector<Case> cases = {
        {"postgresql://station:s%40cret@db.line:5433/results?sslmode=require",
         "user=station dbname=results host=db.line port=5433 sslmode=require",
         "host=db.line port=5433 dbname=results", "s@cret"},
        {"host=db user=bay password='two words' sslpassword=k3y dbname=r",
         "user=bay dbname=r host=db", "host=db port='' dbname=r", "two words"},
        {"dbname='line 2' host=/run/pg", "dbname='line 2' host=/run/pg",
         "host=/run/pg port='' dbname='line 2'", "(none)"},
        {"postgresql://", "postgresql://", "host='' port='' dbname=''", "(none)"},
    };
    for (const Case& c : cases) {
        std::string error;
        const std::optional<DatabaseTarget> target = ReadDatabaseTarget(c.connection, &error);
        ASSERT_TRUE(target) << c.connection << ": " << error;
        EXPECT_EQ(target->shown, c.shown);
        EXPECT_EQ(target->key, c.key);
        EXPECT_EQ(ValueOf(*target, "password"), c.password);
    }
}

TEST(DatabaseTarget, BoundsTheConnectionUnlessTheStringSaysOtherwise) {
    std::string error;
    const auto defaults = ReadDatabaseTarget("dbname=line", &error);
    ASSERT_TRUE(defaults) << error;
    EXPECT_EQ(ValueOf(*defaults, "connect_timeout"), "5");
    EXPECT_EQ(ValueOf(*defaults, "keepalives"), "1");
    EXPECT_EQ(ValueOf(*defaults, "application_name"), "orvaneflash-line");
    const auto own = ReadDatabaseTarget("dbname=line connect_timeout=30", &error);
    ASSERT_TRUE(own) << error;
    EXPECT_EQ(ValueOf(*own, "connect_timeout"), "30");
    EXPECT_EQ(std::count(own->keywords.begin(), own->keywords.end(), "connect_timeout"), 1);
}

TEST(DatabaseTarget, AStringLibpqCannotReadIsRefusedWithoutRepeatingIt) {
    for (const std::string connection :
         {"postgresql://u:se%zzcret@h/db", "host=h password='secret", "host=h secret"}) {
        std::string error;
        EXPECT_FALSE(ReadDatabaseTarget(connection, &error));
        EXPECT_NE(error.find("--database is not a connection string"), std::string::npos);
        EXPECT_EQ(error.find("secret"), std::string::npos) << error;
    }
}

TEST(DatabaseTarget, ScrubbedHidesEverySecretAndKeepsOneLine) {
    EXPECT_EQ(Scrubbed("FATAL: no pw1 here, pw1 there\n\tHINT: x\n", {"pw1", "k"}),
              "FATAL: no ***** here, ***** there HINT: x");
    EXPECT_EQ(Scrubbed("aaaa", {"aa"}), "**********");
}

}  // namespace
