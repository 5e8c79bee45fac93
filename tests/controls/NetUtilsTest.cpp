/*
 * Checks ParseNetURI, which reads a dotted IPv4 address with an optional port into a TNetURI. Each
 * table case gives the input and every expected field, and the test first fills Host and Port with
 * stale values. A failed parse must therefore be seen to reset them to empty and zero. The URI
 * field is the canonical form without leading zeros. A separate test checks that the four octets
 * land in HostA to HostD in written order.
 */
#include "controls/NetUtils.h"

#include <gtest/gtest.h>

namespace {

struct TURICase
{
    const char* Text;
    bool Ok;
    const char* Host;
    bool HasPort;
    int Port;
    const char* URI;
};

class ParseNetURITest : public ::testing::TestWithParam<TURICase>
{
};

TEST_P(ParseNetURITest, Parses)
{
    const TURICase& Case = GetParam();
    TNetURI Result;
    // The stale values prove every field is rewritten, including on failure, where Host must end
    // empty and Port 0.
    Result.Host = QStringLiteral("stale");
    Result.Port = 99;
    ASSERT_EQ(ParseNetURI(Result, QString::fromLatin1(Case.Text)), Case.Ok);
    // HasIP follows the return value exactly.
    EXPECT_EQ(Result.HasIP, Case.Ok);
    EXPECT_EQ(Result.Host, QString::fromLatin1(Case.Host));
    EXPECT_EQ(Result.HasPort, Case.HasPort);
    EXPECT_EQ(Result.Port, Case.Port);
    EXPECT_EQ(Result.URI, QString::fromLatin1(Case.URI));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseNetURITest,
    ::testing::Values(TURICase{"  10.0.0.7  ", true, "10.0.0.7", false, 0, "10.0.0.7"},
                      TURICase{"10.0.0.7:21", true, "10.0.0.7", true, 21, "10.0.0.7:21"},
                      TURICase{"010.000.0.255:065535", true, "10.0.0.255", true, 65535, "10.0.0.255:65535"},
                      TURICase{"10.0.0.7:0", true, "10.0.0.7", true, 0, "10.0.0.7:0"},
                      TURICase{"10.0.0.7:70000", false, "", false, 0, ""},
                      TURICase{"10.0.0.7:65536", false, "", false, 0, ""},
                      TURICase{"10.0.0.7:-1", false, "", false, 0, ""}, TURICase{"10.0.0.7:", false, "", false, 0, ""},
                      TURICase{"10.0.0", false, "", false, 0, ""}, TURICase{"10.0.0.7.1", false, "", false, 0, ""},
                      TURICase{"10.0.0.256", false, "", false, 0, ""}, TURICase{"10.0..7", false, "", false, 0, ""},
                      TURICase{"10.0.0.x", false, "", false, 0, ""}, TURICase{"10.0. 0.7", false, "", false, 0, ""},
                      TURICase{"", false, "", false, 0, ""}, TURICase{"machine.local", false, "", false, 0, ""}));

TEST(ParseNetURIFields, OctetsInOrder)
{
    TNetURI Result;
    ASSERT_TRUE(ParseNetURI(Result, QStringLiteral("192.168.1.20")));
    EXPECT_EQ(Result.HostA, 192);
    EXPECT_EQ(Result.HostB, 168);
    EXPECT_EQ(Result.HostC, 1);
    EXPECT_EQ(Result.HostD, 20);
}

} // namespace
