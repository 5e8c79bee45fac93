/*
 * Drives a TMachineSimulator over loopback TCP with a bare client that sends bytes exactly as
 * given and reads one newline-ended reply at a time. The fixture gives each test a fresh
 * simulator, which must be listening before any client connects. The tests cover the system.info
 * reply, recovery from junk, oversized lines and aborts, reply order when the delay changes, and
 * several clients dropped together by Close.
 */
#include "MachineSimulator.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTest>
#include <memory>

namespace {

// A bare line client, to talk to the simulator in ways the real client never would.
class TRawClient
{
public:
    explicit TRawClient(quint16 Port)
    {
        FSocket.connectToHost(QHostAddress::LocalHost, Port);
        // The connect result is not checked here; tests that need it call Connected().
        FSocket.waitForConnected(5000);
    }
    bool Connected() const { return FSocket.state() == QAbstractSocket::ConnectedState; }
    void Write(const QByteArray& Bytes)
    {
        FSocket.write(Bytes);
        FSocket.waitForBytesWritten(5000);
    }
    // The next reply line without its line end, or an empty text after 5 s.
    QByteArray ReadLine()
    {
        const QDeadlineTimer Deadline(5000);
        // The loop waits only while no full line is buffered. The remaining time shrinks on each
        // pass, so several partial reads together still stop at the 5 s deadline.
        while (!FSocket.canReadLine() && FSocket.waitForReadyRead(int(Deadline.remainingTime())))
            ;
        // chopped(1) removes only the final line-feed byte.
        return FSocket.canReadLine() ? FSocket.readLine().chopped(1) : QByteArray();
    }
    void Abort() { FSocket.abort(); }

private:
    QTcpSocket FSocket;
};

QJsonObject Parse(const QByteArray& Line)
{
    return QJsonDocument::fromJson(Line).object();
}

class Simulator : public ::testing::Test
{
protected:
    // An ASSERT in SetUp ends the test before its body runs when the port cannot be opened.
    void SetUp() override { ASSERT_TRUE(Machine.Listen()); }
    TMachineSimulator Machine;
};

TEST_F(Simulator, AnswersEverySystemInfoKeyWithTheConfiguredVersion)
{
    TRawClient Client(Machine.ServerPort());
    // The version is set after the client has connected, so the expected value shows it is read
    // when the request is answered.
    Machine.SetAPIVersion(QStringLiteral("1.10.0"));
    Client.Write("{\"get\":\"system.info\"}\r\n");
    const QJsonObject Info = Parse(Client.ReadLine()).value(QStringLiteral("res")).toObject();
    for (const char* Key : {"machine.name", "control.software.version", "core.version", "api.server.version",
                            "firmware.version", "firmware.version.tag", "firmware.interface.level", "order.code",
                            "customer.id", "serial.number", "part.number", "customization.number", "hardware.version",
                            "operative.system", "operative.system.crc", "pld.version"})
        EXPECT_TRUE(Info.value(QLatin1String(Key)).isString()) << Key;
    EXPECT_EQ(Info.value(QStringLiteral("api.server.version")).toString(), QStringLiteral("1.10.0"));
}

TEST_F(Simulator, SurvivesMalformedRequestsAndAbruptDisconnects)
{
    {
        TRawClient Rude(Machine.ServerPort());
        // Three newline-ended lines that are not request objects, then an unfinished request with
        // no line end. Three false replies are expected, and none for the fourth line.
        static const char Junk[] = "\x00\xff\xfe{{{\n[1,2]\n\"text\"\n{\"get\":";
        // The explicit length keeps the embedded zero byte and drops the array's terminating one.
        Rude.Write(QByteArray(Junk, sizeof Junk - 1));
        EXPECT_EQ(Parse(Rude.ReadLine()).value(QStringLiteral("res")), QJsonValue(false));
        EXPECT_EQ(Parse(Rude.ReadLine()).value(QStringLiteral("res")), QJsonValue(false));
        EXPECT_EQ(Parse(Rude.ReadLine()).value(QStringLiteral("res")), QJsonValue(false));
        // Gone in the middle of a request line.
        Rude.Abort();
    }
    {
        TRawClient Flood(Machine.ServerPort());
        Flood.Write(QByteArray(2 << 20, 'x'));
        // The 2 MiB (2 << 20) of bytes carry no line feed. The count reaches 2 because the aborted
        // client above was the first disconnect.
        EXPECT_TRUE(QTest::qWaitFor([&] { return Machine.DisconnectCount() == 2; }, 5000))
            << "a line without end beyond any real request size is cut off";
    }
    TRawClient Polite(Machine.ServerPort());
    Polite.Write("{\"get\":\"system.info\"}\n");
    EXPECT_TRUE(Parse(Polite.ReadLine()).value(QStringLiteral("res")).isObject());
}

TEST_F(Simulator, RepliesKeepRequestOrderWhenTheDelayChanges)
{
    TRawClient Client(Machine.ServerPort());
    Machine.SetReplyDelayMs(300);
    Client.Write("{\"get\":\"first\"}\n");
    // Waiting until the first request has arrived makes sure it was taken under the 300 ms delay
    // before the delay drops to 0.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Machine.ReceivedRequests().size() == 1; }, 5000));
    Machine.SetReplyDelayMs(0);
    // The second and third replies could be ready at once, yet must not overtake the first. The
    // empty line between them gets no reply, and the CRLF ending is accepted.
    Client.Write("{\"get\":\"second\"}\n\n{\"get\":\"third\"}\r\n");
    EXPECT_TRUE(Client.ReadLine().contains("first"));
    EXPECT_TRUE(Client.ReadLine().contains("second")) << "a blank line is no request";
    EXPECT_TRUE(Client.ReadLine().contains("third"));
}

TEST_F(Simulator, ServesManyClientsAtOnce)
{
    std::vector<std::unique_ptr<TRawClient>> Clients;
    for (int I = 0; I < 5; ++I) {
        Clients.push_back(std::make_unique<TRawClient>(Machine.ServerPort()));
        ASSERT_TRUE(Clients.back()->Connected());
    }
    for (auto& Client : Clients)
        Client->Write("{\"get\":\"system.info\"}\n");
    for (auto& Client : Clients)
        EXPECT_TRUE(Parse(Client->ReadLine()).value(QStringLiteral("res")).isObject());
    // Polled rather than checked at once, giving the server time to count all five connections.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Machine.ClientCount() == 5; }, 5000));
    Machine.Close();
    EXPECT_FALSE(Machine.IsListening());
    EXPECT_EQ(Machine.ClientCount(), 0);
    // Close adds one disconnect per client, so the count also covers connections the server itself
    // ended.
    EXPECT_EQ(Machine.DisconnectCount(), 5);
}

} // namespace
