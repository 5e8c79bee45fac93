#include "api/APIVersion.h"

#include <gtest/gtest.h>

TEST(APIVersionCheck, ComparesDottedVersionsNumerically)
{
    struct Case
    {
        const char* found;
        bool accepted;
    } cases[] = {{"1.5.1", true},  {"1.5.2", true},   {"1.6", true},     {"2.0.0", true},
                 {"1.10.0", true}, {"1.5.1.0", true}, {"1.5.0", false},  {"1.4.9", false},
                 {"", false},      {"1.5", false},    {"abc", false},    {"1.x.2", false},
                 {"1..5", false},  {" 1.5.1", false}, {"-1.5.1", false}, {"1.5.1-beta", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsAPIVersionAtLeast(QString::fromLatin1(c.found), QStringLiteral("1.5.1")), c.accepted) << c.found;
}
