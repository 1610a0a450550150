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
        const std::optional<DatabaseTarget> target =
            ReadDatabaseTarget(c.connection, "bay 3", &error);
        ASSERT_TRUE(target) << c.connection << ": " << error;
        EXPECT_EQ(target->shown, c.shown);
        EXPECT_EQ(target->key, c.key);
        EXPECT_EQ(ValueOf(*target, "password"), c.password);
    }
}

TEST(DatabaseTarget, BoundsTheConnectionUnlessTheStringSaysOtherwise) {
    std::string error;
    const auto defaults = ReadDatabaseTarget("dbname=line", "bay 3", &error);
    ASSERT_TRUE(defaults) << error;
    EXPECT_EQ(ValueOf(*defaults, "connect_timeout"), "5");
    EXPECT_EQ(ValueOf(*defaults, "keepalives"), "1");
    EXPECT_EQ(ValueOf(*defaults, "application_name"), "orvaneflash-line bay 3");
    EXPECT_EQ(defaults->connectTimeout, std::chrono::seconds(5));
    const auto own =
        ReadDatabaseTarget("dbname=line connect_timeout=30 application_name=x", "bay 3", &error);
    ASSERT_TRUE(own) << error;
    EXPECT_EQ(ValueOf(*own, "connect_timeout"), "30");
    EXPECT_EQ(std::count(own->keywords.begin(), own->keywords.end(), "connect_timeout"), 1);
    EXPECT_EQ(own->connectTimeout, std::chrono::seconds(30));
    EXPECT_EQ(ValueOf(*own, "application_name"), "x");
}

TEST(DatabaseTarget, AValueThatCanNeverConnectIsRefusedBeforeAnyConnection) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"host=h sslmode=veryfy-full",
         "sslmode is one of disable, allow, prefer, require, "
         "verify-ca, verify-full"},
        {"host=h gssencmode=yes", "gssencmode is one of"},
        {"host=h target_session_attrs=writable", "target_session_attrs is one of"},
        {"host=h connect_timeout=5s", "connect_timeout is a whole number"},
        {"host=h keepalives_idle=-1", "keepalives_idle is a whole number"},
        {"host=h sslmode=verify-full sslrootcert=/nonexistent/root.crt",
         "checks the server against the root certificate /nonexistent/root.crt, which cannot "
         "be read"},
    };
    for (const auto& [connection, why] : cases) {
        std::string error;
        EXPECT_FALSE(ReadDatabaseTarget(connection, "bay 3", &error)) << connection;
        EXPECT_NE(error.find(why), std::string::npos) << connection << ": " << error;
    }
    std::string error;
    EXPECT_TRUE(ReadDatabaseTarget("host=h sslmode=verify-full sslrootcert=/dev/null", "s", &error))
        << error;
}

TEST(DatabaseTarget, AStringLibpqCannotReadIsRefusedWithoutRepeatingIt) {
    for (const std::string connection :
         {"postgresql://u:se%zzcret@h/db", "host=h password='secret", "host=h secret"}) {
        std::string error;
        EXPECT_FALSE(ReadDatabaseTarget(connection, "bay 3", &error));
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
