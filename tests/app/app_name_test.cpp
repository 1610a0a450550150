/*
 * Checks that the directory and the last extension are stripped, a name that is only a leading dot
 * is kept, and an empty path or one ending in a separator gives the fixed default name.
 */
#include "app/app_name.h"

#include <gtest/gtest.h>

namespace {

TEST(AppName, IsTheFileNameWithoutDirectoryAndExtension) {
    EXPECT_EQ(AppNameFromPath("/usr/local/bin/orvaneflash"), "orvaneflash");
    EXPECT_EQ(AppNameFromPath("./Other.EXE"), "Other");
    EXPECT_EQ(AppNameFromPath("my.flash.tool"), "my.flash");
    EXPECT_EQ(AppNameFromPath("/opt/tools.d/Other"), "Other");  // a dot in the directory
    EXPECT_EQ(AppNameFromPath(".hidden"), ".hidden");
    EXPECT_EQ(AppNameFromPath(""), "orvaneflash");
    EXPECT_EQ(AppNameFromPath("/bin/"), "orvaneflash");
}

}  // namespace
