/*
 * Checks the sentence PermissionAdvice builds from DeviceAccessFacts for a denied device. The
 * advice names the device's group and the step that would give access, tells a user added to the
 * group this session to log in again, and uses $USER when no user name is known. Without a group
 * it says only "permission denied".
 */
#include "platform/permission_advice.h"

#include <gtest/gtest.h>

namespace {

TEST(PermissionAdvice, NamesTheDevicesGroupAndWhatIsMissing) {
    const struct {
        DeviceAccessFacts facts;
        const char* advice;
    } cases[] = {
        {{"dialout", false, "ann", false, false},
         "permission denied (the device belongs to group dialout: sudo adduser ann dialout, "
         "then log in again)"},
        {{"uucp", false, "ann", true, false},
         "permission denied (ann is in the group uucp since this session began: log in again, "
         "or run newgrp uucp)"},
        {{"plugdev", false, "", false, false},
         "permission denied (the device belongs to group plugdev: sudo adduser $USER plugdev, "
         "then log in again)"},
        {{"dialout", false, "ann", true, true},
         "permission denied (the group dialout may not read and write it)"},
        {{"root", true, "ann", false, false},
         "permission denied (the device belongs to group root; ask the administrator for "
         "access)"},
        {{"", false, "ann", false, false}, "permission denied"},
    };
    for (const auto& c : cases) EXPECT_EQ(PermissionAdvice(c.facts), c.advice);
}

}  // namespace
