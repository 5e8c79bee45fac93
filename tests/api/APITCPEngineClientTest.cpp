/*
 * Tests the TCP engine client against an in-process machine simulator on a local port, covering
 * defaults, round trips, time-outs, peer closes, line-length limits, TLS and the pure reply and
 * escaping helpers. The APIClient fixture starts the simulator listening in SetUp and points the
 * client at its port. Connect activates the client, and each test then sets simulator knobs
 * (delays, garbage, CRLF, long or endless lines, close modes) before calling the client. Private
 * members are reached through the Access alias, and parameterised suites give PrintTo overloads so
 * gtest shows case names instead of raw values.
 */
#include "api/APITCPEngineClient.h"

#include "MachineSimulator.h"
#include "api/APIClientTestAccess.h"
#include "support/TestPeers.h"
#include "support/TestUtils.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <thread>

namespace {

using Access = TAPITCPEngineClientTestAccess;

// Shared fixture: SetUp calls Listen before reading ServerPort, so the client is given the port
// the simulator actually bound.
class APIClient : public ::testing::Test
{
protected:
    // A failed Listen aborts the test here. The 2000 ms time-out replaces the 400 ms default that
    // the defaults test checks.
    void SetUp() override
    {
        ASSERT_TRUE(Simulator.Listen());
        Client.SetHost(QStringLiteral("127.0.0.1"));
        Client.SetPort(Simulator.ServerPort());
        Client.SetRequestTimeout(2000);
    }

    // The ASSERT only returns from this helper, but gtest still marks the test failed if
    // activation did not succeed.
    void Connect()
    {
        Client.SetActive(true);
        ASSERT_TRUE(Client.Active());
    }

    // Declared before Client, so Client is destroyed first, because members are destroyed in
    // reverse order.
    TMachineSimulator Simulator;
    TAPITCPEngineClient Client;
};

// A never-activated client reports these values, and SendCommand on it returns false rather than
// throwing.
TEST(APIClientDefaults, FreshClientHasTheInitialValues)
{
    TAPITCPEngineClient Client;
    EXPECT_FALSE(Client.Active());
    EXPECT_EQ(Client.Host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(Client.Port(), 8000);
    EXPECT_EQ(Client.RequestTimeout(), 400);
    EXPECT_EQ(Client.MaxLineLength(), 536870912);
    EXPECT_EQ(Client.SecurityPolicy(), cnsp_None);
    EXPECT_TRUE(Client.CertificatesPath().isEmpty());
    EXPECT_TRUE(Client.OpenSSLDLLPath().isEmpty());
    EXPECT_FALSE(Client.GetSystemInfo().HasData);
    EXPECT_FALSE(Access::SendCommand(Client, QStringLiteral(R"({"cmd":"cnc.start"})")));
}

TEST_F(APIClient, PlainRoundTripReadsEverySystemInfoField)
{
    Connect();
    // The version is set after connecting, so the reply reflects the simulator's state when the
    // query is made.
    Simulator.SetAPIVersion(QStringLiteral("1.5.0"));
    const TAPISystemInfo Info = Client.GetSystemInfo();
    ASSERT_TRUE(Info.HasData);
    EXPECT_EQ(Info.APIServerVersion, QStringLiteral("1.5.0"));
    EXPECT_EQ(Info.MachineName, QStringLiteral("Kelvane Simulated Mill"));
    // Every other string field must be non-empty, so each one is filled by the simulator and
    // mapped by the client.
    for (const QString* Field :
         {&Info.ControlSoftwareVersion, &Info.CoreVersion, &Info.FirmwareVersion, &Info.FirmwareVersionTag,
          &Info.FirmwareInterfaceLevel, &Info.OrderCode, &Info.CustomerId, &Info.SerialNumber, &Info.PartNumber,
          &Info.CustomizationNumber, &Info.HardwareVersion, &Info.OperativeSystem, &Info.OperativeSystemCRC,
          &Info.PLDVersion})
        EXPECT_FALSE(Field->isEmpty());

    // A second query must give an equal record. Changing one character breaks IsEqualTo, and Init
    // clears HasData and the strings.
    TAPISystemInfo Again = Client.GetSystemInfo();
    EXPECT_TRUE(Again.IsEqualTo(Info));
    Again.PLDVersion += u'x';
    EXPECT_FALSE(Again.IsEqualTo(Info));
    Again.Init();
    EXPECT_FALSE(Again.HasData);
    EXPECT_TRUE(Again.MachineName.isEmpty());
}

TEST_F(APIClient, AnyOtherRequestGetsAWellFormedRefusal)
{
    Connect();
    // The inputs are an unknown query, an unknown command, non-JSON text and a JSON array.
    // Defaulting res to true makes a missing res fail the check, and SendCommand must report
    // failure for each.
    for (const char* Request : {R"({"get":"no.such.query"})", R"({"cmd":"no.such.command"})", "not json", "[1,2]"}) {
        const QString Reply = Access::SendRequest(Client, QString::fromLatin1(Request));
        const auto Json = nlohmann::json::parse(Reply.toStdString(), nullptr, false);
        ASSERT_TRUE(Json.is_object()) << Request;
        EXPECT_EQ(Json.value("res", true), false) << Request;
        EXPECT_FALSE(Access::SendCommand(Client, QString::fromLatin1(Request)));
    }
    // Refusals of any of these kinds leave the connection open.
    EXPECT_TRUE(Client.Active());
}

TEST_F(APIClient, RequestsGoOutAsSevenBitText)
{
    Connect();
    // Clears anything recorded earlier, so the list holds only the request below.
    Simulator.ClearReceivedRequests();
    // The é is outside 7-bit text and reaches the simulator as a question mark.
    Access::SendRequest(Client, QStringLiteral(R"({"get":"é"})"));
    EXPECT_EQ(Simulator.ReceivedRequests(), QList<QByteArray>{R"({"get":"?"})"});
}

TEST_F(APIClient, HostAndPortAreIgnoredWhileActive)
{
    Connect();
    // While active, both setters leave the stored values unchanged, and the live connection keeps
    // working.
    Client.SetHost(QStringLiteral("192.0.2.1"));
    Client.SetPort(1);
    EXPECT_EQ(Client.Host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(Client.Port(), Simulator.ServerPort());
    EXPECT_TRUE(Client.GetSystemInfo().HasData);

    // Once inactive, the port setter takes effect, so reactivating against ClosedPort fails.
    Client.SetActive(false);
    EXPECT_FALSE(Client.Active());
    const quint16 Closed = ClosedPort();
    Client.SetPort(Closed);
    EXPECT_EQ(Client.Port(), Closed);
    Client.SetActive(true);
    EXPECT_FALSE(Client.Active()) << "the new port takes effect at the next activation";
}

TEST_F(APIClient, RefusedConnectionLeavesTheClientInactive)
{
    // A refused connect leaves the client inactive, and a later SetActive(false) on an inactive
    // client is harmless.
    Client.SetPort(ClosedPort());
    Client.SetActive(true);
    EXPECT_FALSE(Client.Active());
    EXPECT_FALSE(Client.GetSystemInfo().HasData);
    Client.SetActive(false);
    EXPECT_FALSE(Client.Active());
}

TEST_F(APIClient, UnreachableAddressGivesUpWithinTheRequestTimeout)
{
    // TEST-NET-1: never routed, so the attempt either fails at once or hangs until our own time-out.
    Client.SetHost(QStringLiteral("192.0.2.1"));
    // With 300 ms, the 5000 ms bound covers a connect that fails at once and one that waits for
    // the client's own time-out.
    Client.SetRequestTimeout(300);
    QElapsedTimer Clock;
    Clock.start();
    Client.SetActive(true);
    EXPECT_FALSE(Client.Active());
    EXPECT_LT(Clock.elapsed(), 5000);
}

TEST_F(APIClient, DeactivationAndDestructionCloseTheConnection)
{
    Connect();
    // ClientCount is the number of connections currently open on the simulator, and
    // DisconnectCount is the number of closes so far.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Simulator.ClientCount() == 1; }, 5000));
    Client.SetActive(false);
    EXPECT_FALSE(Client.Active());
    EXPECT_TRUE(QTest::qWaitFor([&] { return Simulator.DisconnectCount() == 1; }, 5000));

    Client.SetActive(true);
    EXPECT_TRUE(Client.GetSystemInfo().HasData) << "a second activation opens a fresh connection";
    {
        TAPITCPEngineClient Other;
        Other.SetPort(Simulator.ServerPort());
        Other.SetActive(true);
        ASSERT_TRUE(Other.Active());
        EXPECT_TRUE(QTest::qWaitFor([&] { return Simulator.ClientCount() == 2; }, 5000));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return Simulator.DisconnectCount() == 2; }, 5000))
        << "destroying an active client closes its connection";
    EXPECT_EQ(Simulator.ClientCount(), 1);
}

TEST_F(APIClient, ActiveTurnsFalseWhenThePeerCloses)
{
    Connect();
    // No request is sent. qWaitFor spins the event loop so the client can notice the close and
    // Active can turn false.
    Simulator.Close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Client.Active(); }, 5000));
    EXPECT_FALSE(Client.GetSystemInfo().HasData);
    Client.SetActive(false);
    EXPECT_FALSE(Client.Active());
}

TEST_F(APIClient, SilencePastTheTimeoutGivesAnEmptyReplyAndClosesTheConnection)
{
    Connect();
    // A 150 ms time-out against a 400 ms delay means the reply lands 250 ms after the client has
    // given up.
    Client.SetRequestTimeout(150);
    Simulator.SetReplyDelayMs(400);
    EXPECT_EQ(Access::SendRequest(Client, QStringLiteral(R"({"get":"system.info"})")), QString());
    // The late line would otherwise be read as the answer to whatever is asked next.
    EXPECT_FALSE(Client.Active()) << "a time-out leaves the stream out of step";
    EXPECT_TRUE(QTest::qWaitFor([&] { return Simulator.DisconnectCount() == 1; }, 5000));
    EXPECT_FALSE(Client.GetSystemInfo().HasData);

    // The delay is reset before reactivating, so the fresh connection answers at once.
    Simulator.SetReplyDelayMs(0);
    Client.SetActive(true);
    EXPECT_TRUE(Client.GetSystemInfo().HasData) << "a fresh connection answers in step";
}

// Parameter for LateReplies; Name becomes the instance's test-name suffix.
struct TLatePeer
{
    const char* Name;
    // Every reply late, or only the reply to the first request.
    bool EveryReply;
};

void PrintTo(const TLatePeer& Peer, std::ostream* Out)
{
    *Out << Peer.Name;
}

class LateReplies : public APIClient, public ::testing::WithParamInterface<TLatePeer>
{
};

// Two code lists and two orders of the same shape, asked in turn as the synchroniser does: a late reply taken
// for the next request would read as a valid answer with the other request's content.
TEST_P(LateReplies, NoRecordEverCarriesAnotherRequestsReply)
{
    Connect();
    // The loop below expects list mode 1 to hold only CUR and mode 2 only ARC, so CUR stays new
    // and ARC is walked through each state in order to archived.
    ASSERT_TRUE(Client.CmdWorkOrderAdd(QStringLiteral("CUR"), {}, {}, {}, {}, {}, {}, {}, {}, {}));
    ASSERT_TRUE(Client.CmdWorkOrderAdd(QStringLiteral("ARC"), {}, {}, {}, {}, {}, {}, {}, {}, {}));
    for (const TWorkOrderState State :
         {wost_Released, wost_Ready, wost_Active, wost_Running, wost_Completed, wost_Archived})
        ASSERT_TRUE(Client.SetWorkOrderState(QStringLiteral("ARC"), State));

    // With 300 ms, the delay below is 450 ms, which is 150 ms after the client gives up on that
    // request.
    const int Timeout = 300;
    Client.SetRequestTimeout(Timeout);
    // Half a time-out past it: each late line arrives while the following request is waiting.
    if (GetParam().EveryReply)
        Simulator.SetReplyDelayMs(Timeout * 3 / 2);
    else
        Simulator.SetNextReplyDelayMs(Timeout * 3 / 2);

    const QString Codes[] = {QStringLiteral("CUR"), QStringLiteral("ARC")};
    int Answered = 0;
    bool SawTimeOut = false;
    // Four rounds each reactivate after a time-out drop, then ask for two lists and two orders.
    // Answered counts replies that came in time, and each must carry its own request's content.
    for (int Round = 0; Round < 4; ++Round) {
        if (!Client.Active())
            Client.SetActive(true);
        ASSERT_TRUE(Client.Active());
        for (int Mode = 1; Mode <= 2; ++Mode) {
            bool Ok = false;
            // Success is reported through Ok by reference, and the returned list is checked only
            // when Ok is true.
            const TWorkOrderCodeBaseInfoArray List = Client.GetWorkOrderCodeList(Mode, Ok);
            if (Ok) {
                ++Answered;
                ASSERT_EQ(List.size(), 1) << "round " << Round << ", mode " << Mode;
                EXPECT_EQ(List[0].OrderCode, Codes[Mode - 1]) << "round " << Round << ", mode " << Mode;
            } else if (!SawTimeOut) {
                SawTimeOut = true;
                EXPECT_FALSE(Client.Active()) << "the first time-out closes the connection";
            }
        }
        for (int Mode = 0; Mode <= 1; ++Mode) {
            // Mode 0 asks for CUR and mode 1 for ARC, matching the Codes index.
            const TAPIWorkOrderData Order = Client.GetWorkOrderData(Codes[Mode], Mode);
            if (Order.HasData) {
                ++Answered;
                EXPECT_EQ(Order.OrderCode, Codes[Mode]) << "round " << Round;
            }
        }
    }
    EXPECT_TRUE(SawTimeOut);
    // With every reply late, nothing may arrive in time. With only the first late, requests after
    // reconnecting must be answered.
    if (GetParam().EveryReply)
        EXPECT_EQ(Answered, 0) << "no reply ever came in time";
    else
        EXPECT_GT(Answered, 0) << "after reconnecting, the replies come in time again";
}

// The name generator turns each Name into the instance name, for example EveryReplyLate.
INSTANTIATE_TEST_SUITE_P(Peers, LateReplies,
                         ::testing::Values(TLatePeer{"EveryReplyLate", true}, TLatePeer{"FirstReplyLate", false}),
                         [](const ::testing::TestParamInfo<TLatePeer>& Info) { return std::string(Info.param.Name); });

// Parameter for EndlessReply. Timeout is in ms and MaxLineLength is in bytes.
struct TEndlessCase
{
    const char* Name;
    int Timeout;
    // Between 64 KiB chunks; 0 is as fast as the connection goes.
    int PauseMs;
    int32_t MaxLineLength;
};

void PrintTo(const TEndlessCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class EndlessReply : public APIClient, public ::testing::WithParamInterface<TEndlessCase>
{
};

TEST_P(EndlessReply, FailsWithinTheTimeoutWithBoundedMemory)
{
    const TEndlessCase& Case = GetParam();
    Connect();
    const int Timeout = Case.Timeout;
    Client.SetRequestTimeout(Timeout);
    Client.SetMaxLineLength(Case.MaxLineLength);
    // The simulator keeps streaming one reply line without ever ending it.
    Simulator.SetEndlessReplies(true, Case.PauseMs);
    // Should the client never give up by itself, the peer stops streaming after a while so the test ends.
    std::atomic<bool> Done{false};
    // The watchdog polls every 10 ms until Done is set or 3000 ms pass, then stops the stream.
    // Done is atomic because another thread reads it, and join runs before any check so the
    // lambda's references stay valid.
    std::thread Watchdog([&] {
        const QDeadlineTimer Limit(3000);
        while (!Done && !Limit.hasExpired())
            QThread::msleep(10);
        Simulator.SetEndlessReplies(false);
    });
    QElapsedTimer Clock;
    Clock.start();
    const bool Answered = Client.GetSystemInfo().HasData;
    // Elapsed is taken before Done is set, so stopping the watchdog is not counted.
    const qint64 Elapsed = Clock.elapsed();
    Done = true;
    Watchdog.join();

    EXPECT_FALSE(Answered);
    // The aim is the time-out plus 100 ms; the rest of the margin is for a loaded machine.
    EXPECT_LT(Elapsed, Timeout + 1000) << "took " << Elapsed << " ms";
    EXPECT_FALSE(Client.Active()) << "the rest of the line would be read as the next reply";
    // The bound is the limit plus 4 MiB (4 << 20 = 4,194,304 bytes). For the 16 MiB case that is
    // 20,971,520 bytes.
    const qint64 Peak = Access::ReplyBufferPeak(Client);
    EXPECT_GT(Peak, 0);
    EXPECT_LE(Peak, qint64(Case.MaxLineLength) + (4 << 20)) << "held " << Peak << " bytes";
}

// In the first case the 16 MiB limit is reached well inside 3 s. In the second the 200 ms clock
// runs out before 256 MiB. In the third a 1 ms pause per 64 KiB chunk caps the stream near 64 MiB
// in 1000 ms, below the 128 MiB limit, so the time-out ends it.
INSTANTIATE_TEST_SUITE_P(Peers, EndlessReply,
                         ::testing::Values(TEndlessCase{"FullSpeedPastTheLimit", 3000, 0, 16 << 20},
                                           TEndlessCase{"FullSpeedAgainstTheClock", 200, 0, 256 << 20},
                                           TEndlessCase{"SteadyBelowTheLimit", 1000, 1, 128 << 20}),
                         [](const ::testing::TestParamInfo<TEndlessCase>& Info) {
                             return std::string(Info.param.Name);
                         });

TEST_F(APIClient, DelayedRepliesWithinTheTimeoutArrive)
{
    Connect();
    // A 100 ms delay is far inside the fixture's 2000 ms time-out.
    Simulator.SetReplyDelayMs(100);
    EXPECT_TRUE(Client.GetSystemInfo().HasData);
}

TEST_F(APIClient, GarbageIsNoDataButKeepsTheConnection)
{
    Connect();
    // Garbage gives no data and a failed command without dropping the connection, and the next
    // well-formed reply parses again.
    Simulator.SetGarbageReplies(true);
    EXPECT_FALSE(Client.GetSystemInfo().HasData);
    EXPECT_FALSE(Access::SendCommand(Client, QStringLiteral(R"({"cmd":"cnc.start"})")));
    EXPECT_TRUE(Client.Active());
    Simulator.SetGarbageReplies(false);
    EXPECT_TRUE(Client.GetSystemInfo().HasData);
}

TEST_F(APIClient, CRLFRepliesAreReadLikeLFReplies)
{
    Connect();
    Simulator.SetCRLFLineEnds(true);
    const QString Reply = Access::SendRequest(Client, QStringLiteral(R"({"get":"system.info"})"));
    // The reply ends in '}', so the CR of a CRLF line end is not part of the returned text.
    EXPECT_TRUE(Reply.endsWith(u'}'));
    EXPECT_TRUE(Client.GetSystemInfo().HasData);
}

// Parameters are bytes past the 100-byte limit (ExtraBytes) and whether lines end in CRLF.
class MaxLineLength : public APIClient, public ::testing::WithParamInterface<std::tuple<int, bool>>
{
};

TEST_P(MaxLineLength, LineLongerThanTheLimitRaises)
{
    const auto [ExtraBytes, CRLF] = GetParam();
    Connect();
    Client.SetMaxLineLength(100);
    Simulator.SetCRLFLineEnds(CRLF);
    // The simulator's knob N answers a line of N + 1 bytes.
    Simulator.SetLongReplyBytes(100 + ExtraBytes - 1);
    // At or below the limit the whole line comes back at 99 or 100 characters, with or without
    // CRLF.
    if (ExtraBytes <= 0) {
        EXPECT_EQ(Access::SendRequest(Client, QStringLiteral(R"({"get":"system.info"})")).size(), 100 + ExtraBytes);
    } else {
        // The raw request throws EAPIConnectionError, while GetSystemInfo and SendCommand catch it
        // and return no data or false.
        EXPECT_THROW(Access::SendRequest(Client, QStringLiteral(R"({"get":"system.info"})")), EAPIConnectionError);
        EXPECT_FALSE(Client.GetSystemInfo().HasData);
        EXPECT_FALSE(Access::SendCommand(Client, QStringLiteral(R"({"cmd":"cnc.start"})")));
    }
}

// Combine yields eight cases: four sizes, each with LF and with CRLF.
INSTANTIATE_TEST_SUITE_P(AtAndAroundTheLimit, MaxLineLength,
                         ::testing::Combine(::testing::Values(-1, 0, 1, 5000), ::testing::Bool()));

class PeerClose : public APIClient, public ::testing::WithParamInterface<TMachineSimulator::TCloseMode>
{
};

TEST_P(PeerClose, ClosingDuringARequestRaisesAndDropsTheConnection)
{
    Connect();
    // Arms a single close, in the given mode, for the next request the simulator receives.
    Simulator.SetCloseOnNextRequest(GetParam());
    EXPECT_THROW(Access::SendRequest(Client, QStringLiteral(R"({"get":"system.info"})")), EAPIConnectionError);
    EXPECT_FALSE(Client.Active());
    EXPECT_FALSE(Client.GetSystemInfo().HasData);
    Client.SetActive(true);
    EXPECT_TRUE(Client.GetSystemInfo().HasData) << "reconnecting works after a drop";
}

TEST_P(PeerClose, QueriesAndCommandsCatchTheDrop)
{
    Connect();
    Simulator.SetCloseOnNextRequest(GetParam());
    EXPECT_FALSE(Client.GetSystemInfo().HasData);
    EXPECT_FALSE(Client.Active());
    Client.SetActive(true);
    // Re-armed because the previous close used it up and the client reconnected.
    Simulator.SetCloseOnNextRequest(GetParam());
    EXPECT_FALSE(Access::SendCommand(Client, QStringLiteral(R"({"cmd":"cnc.start"})")));
    EXPECT_FALSE(Client.Active());
}

INSTANTIATE_TEST_SUITE_P(BeforeAndMidReply, PeerClose,
                         ::testing::Values(TMachineSimulator::clm_BeforeReply, TMachineSimulator::clm_MidReply));

// TLS fixture: SetUp does not listen. StartSimulator loads the key pair when asked, then calls
// Listen and gives the client the bound port.
class APIClientTLS : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // TTestCertificate::Get() supplies the certificate and key files that StartSimulator hands
        // to the simulator.
        ASSERT_TRUE(TTestCertificate::Get().Ok()) << "openssl could not make a test certificate";
        Client.SetPort(0);
        Client.SetRequestTimeout(3000);
    }
    void StartSimulator(bool UseTLS)
    {
        if (UseTLS) {
            QString Error;
            ASSERT_TRUE(Simulator.SetTLSFiles(TTestCertificate::Get().CertificateFile(),
                                              TTestCertificate::Get().KeyFile(), &Error))
                << Error.toStdString();
        }
        ASSERT_TRUE(Simulator.Listen());
        Client.SetPort(Simulator.ServerPort());
    }

    TMachineSimulator Simulator;
    TAPITCPEngineClient Client;
};

TEST_F(APIClientTLS, RoundTripOverTLS12)
{
    StartSimulator(true);
    Client.SetSecurityPolicy(cnsp_sslvTLSv1_2);
    // Paths that do not exist still allow the round trip, and the getters return them as stored.
    Client.SetCertificatesPath(QStringLiteral("/nonexistent/certificates"));
    Client.SetOpenSSLDLLPath(QStringLiteral("/nonexistent/openssl.64"));
    Client.SetActive(true);
    ASSERT_TRUE(Client.Active());
    const TAPISystemInfo Info = Client.GetSystemInfo();
    EXPECT_TRUE(Info.HasData);
    // No version is set here, so this is the version the simulator reports on its own.
    EXPECT_EQ(Info.APIServerVersion, QStringLiteral("1.5.1"));
    EXPECT_EQ(Client.CertificatesPath(), QStringLiteral("/nonexistent/certificates"));
    EXPECT_EQ(Client.OpenSSLDLLPath(), QStringLiteral("/nonexistent/openssl.64"));

    Client.SetActive(false);
    EXPECT_FALSE(Client.Active());
    EXPECT_TRUE(QTest::qWaitFor([&] { return Simulator.DisconnectCount() == 1; }, 5000));
}

TEST_F(APIClientTLS, TLSClientAgainstAPlainServerStaysInactive)
{
    StartSimulator(false);
    Client.SetSecurityPolicy(cnsp_sslvTLSv1_2);
    // The TLS client fails activation against a plain server and then yields no data.
    Client.SetActive(true);
    EXPECT_FALSE(Client.Active());
    EXPECT_FALSE(Client.GetSystemInfo().HasData);
}

TEST_F(APIClientTLS, PlainClientAgainstATLSServerGetsNoData)
{
    StartSimulator(true);
    // Activation is not checked here; queries and commands over the mismatched link yield nothing.
    Client.SetActive(true);
    EXPECT_FALSE(Client.GetSystemInfo().HasData);
    EXPECT_FALSE(Access::SendCommand(Client, QStringLiteral(R"({"cmd":"cnc.start"})")));
}

struct TCommandReplyCase
{
    const char* Reply;
    bool Succeeded;
};

// An empty reply is printed as (empty), so the test name is never blank.
void PrintTo(const TCommandReplyCase& Case, std::ostream* Out)
{
    *Out << (*Case.Reply ? Case.Reply : "(empty)");
}

class CommandReply : public ::testing::TestWithParam<TCommandReplyCase>
{
};

TEST_P(CommandReply, SucceedsOnlyOnResTrue)
{
    // The table shows that res counts as true when it is a boolean true or the string true in any
    // letter case. Any other value, a missing res, a non-object, malformed JSON or an empty reply
    // fails. The leading-space case shows no trimming is done.
    EXPECT_EQ(Access::IsCommandSucceeded(QString::fromUtf8(GetParam().Reply)), GetParam().Succeeded)
        << GetParam().Reply;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandReply,
    ::testing::Values(TCommandReplyCase{R"({"res":true})", true}, TCommandReplyCase{R"({"res":"true"})", true},
                      TCommandReplyCase{R"({"res":"TRUE","x":1})", true}, TCommandReplyCase{R"({"res":"True"})", true},
                      TCommandReplyCase{R"({"res":false})", false}, TCommandReplyCase{R"({"res":1})", false},
                      TCommandReplyCase{R"({"res":"yes"})", false}, TCommandReplyCase{R"({"res":" true"})", false},
                      TCommandReplyCase{R"({"res":null})", false}, TCommandReplyCase{R"({"res":{"ok":true}})", false},
                      TCommandReplyCase{R"({"res":[true]})", false}, TCommandReplyCase{R"({"ok":true})", false},
                      TCommandReplyCase{R"([true])", false}, TCommandReplyCase{R"(true)", false},
                      TCommandReplyCase{R"({"res":true)", false}, TCommandReplyCase{"", false}));

struct TEscapeCase
{
    QString Text;
    QString Escaped;
};

// Test names must stay printable.
void PrintTo(const TEscapeCase& Case, std::ostream* Out)
{
    std::string Name;
    for (const QChar C : Case.Escaped)
        Name += C.unicode() > 32 && C.unicode() < 127 ? char(C.unicode()) : '_';
    *Out << (Name.empty() ? "(empty)" : Name);
}

class JSONEscape : public ::testing::TestWithParam<TEscapeCase>
{
};

TEST_P(JSONEscape, EscapesToSevenBitJSONThatParsesBack)
{
    const TEscapeCase& Case = GetParam();
    // Escaped must match exactly and Quoted must be it wrapped in double quotes. Every character
    // must be below 128, and nlohmann parsing must give back the original text, decoded from
    // UTF-8.
    const QString Escaped = Access::JSONEscapeString(Case.Text);
    const QString Quoted = Access::JSONQuoteString(Case.Text);
    EXPECT_EQ(Escaped, Case.Escaped);
    EXPECT_EQ(Quoted, u'"' + Case.Escaped + u'"');
    for (const QChar C : Quoted)
        EXPECT_LT(C.unicode(), 128);
    const auto Parsed = nlohmann::json::parse(Quoted.toStdString(), nullptr, false);
    ASSERT_TRUE(Parsed.is_string()) << Quoted.toStdString();
    EXPECT_EQ(QString::fromStdString(Parsed.get<std::string>()), Case.Text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, JSONEscape,
    ::testing::Values(TEscapeCase{QString(), QString()},
                      TEscapeCase{QStringLiteral("G0 X1/2"), QStringLiteral("G0 X1/2")},
                      TEscapeCase{QStringLiteral("a\"b"), QStringLiteral("a\\\"b")},
                      TEscapeCase{QStringLiteral("C:\\nc\\p.nc"), QStringLiteral("C:\\\\nc\\\\p.nc")},
                      TEscapeCase{QStringLiteral("\b\t\n\f\r"), QStringLiteral("\\b\\t\\n\\f\\r")},
                      TEscapeCase{QString(QChar(1)) + QChar(0x1f), QStringLiteral("\\u0001\\u001F")},
                      TEscapeCase{QString(QChar(0x7f)), QString(QChar(0x7f))},
                      TEscapeCase{QStringLiteral("é€"), QStringLiteral("\\u00E9\\u20AC")},
                      TEscapeCase{QStringLiteral("😀"), QStringLiteral("\\uD83D\\uDE00")}));

} // namespace
