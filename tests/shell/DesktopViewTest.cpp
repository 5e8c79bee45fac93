#include "shell/ExeInfo.h"

#include <gtest/gtest.h>

TEST(ExeInfo, VersionComesFromTheBuild)
{
    EXPECT_EQ(GetProductVersion(), QStringLiteral("1.0.3"));
}
