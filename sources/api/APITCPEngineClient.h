#pragma once

#include "api/APITypes.h"
#include "workorders/model/WorkOrderTypes.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string_view>

class QTcpSocket;
class TAPIJSONReply;

// Raised inside the client when the connection fails during a request; never leaves the class.
class EAPIConnectionError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The one channel to the machine: one JSON request line, one reply line, plain TCP or TLS 1.2.
// Synchronous (waitFor...), so it may run on a thread without an event loop; one thread at a time.
class TAPITCPEngineClient
{
public:
    TAPITCPEngineClient();
    ~TAPITCPEngineClient();
    TAPITCPEngineClient(const TAPITCPEngineClient&) = delete;
    TAPITCPEngineClient& operator=(const TAPITCPEngineClient&) = delete;

    bool Active() const;
    // Connects or disconnects; a failed attempt leaves the client inactive and never throws.
    void SetActive(bool Value);

    QString Host() const { return FClientHost; }
    void SetHost(const QString& Value);
    quint16 Port() const { return FClientPort; }
    void SetPort(quint16 Value);
    QString CertificatesPath() const { return FCertificatesPath; }
    void SetCertificatesPath(const QString& Value) { FCertificatesPath = Value; }
    QString OpenSSLDLLPath() const { return FOpenSSLDLLPath; }
    void SetOpenSSLDLLPath(const QString& Value) { FOpenSSLDLLPath = Value; }
    int32_t MaxLineLength() const { return FMaxLineLength; }
    void SetMaxLineLength(int32_t Value) { FMaxLineLength = Value; }
    int32_t RequestTimeout() const { return FRequestTimeout; }
    void SetRequestTimeout(int32_t Value) { FRequestTimeout = Value; }
    TConnectionSecurityPolicy SecurityPolicy() const { return FSecurityPolicy; }
    void SetSecurityPolicy(TConnectionSecurityPolicy Value) { FSecurityPolicy = Value; }

    // Queries: a complete record with HasData true, or the initial record.
    TAPISystemInfo GetSystemInfo();
    TAPICNCInfo GetCNCInfo();
    TAPIAxesInfo GetAxesInfo();
    TAPICompileInfo GetCompileInfo();
    TAPIEnabledCommands GetEnabledCommands();
    TAPIWorkInfo GetWorkInfo();
    TAPIAnalogInputs GetAnalogInputs();
    TAPIAnalogOutputs GetAnalogOutputs();
    TAPIDigitalInputs GetDigitalInputs();
    TAPIDigitalOutputs GetDigitalOutputs();
    TAPIMachiningInfo GetMachiningInfo();
    // Reserved on the machine: sends nothing.
    TAPIVMGeometryInfos GetVMGeometryInfo();
    TWorkOrderCodeBaseInfoArray GetWorkOrderCodeList(int32_t Mode);
    // Succeeded tells an empty list on the machine from a failed query.
    TWorkOrderCodeBaseInfoArray GetWorkOrderCodeList(int32_t Mode, bool& Succeeded);
    TAPIWorkOrderData GetWorkOrderData(const QString& OrderCode, int32_t Mode);
    TAPIWorkOrderFileInfoArray GetWorkOrderFileList(const QString& Path, const QString& FileFilter);

    // The reading half of two queries, for a reply line already at hand.
    static TAPICNCInfo CNCInfoFromReply(const QByteArray& Text);
    static TAPIWorkOrderData WorkOrderDataFromReply(const QByteArray& Text);

    // Commands and setters: true when the machine answered "res" true.
    bool CmdCNCContinue();
    bool CmdCNCPause();
    bool CmdCNCStart();
    bool CmdCNCStop();
    bool CmdProgramAnalysisAbort();
    bool CmdProgramGCodeClear();
    bool CmdProgramNew();
    bool CmdProgramSave();
    bool CmdResetAlarms();
    bool CmdResetAlarmsHistory();
    bool CmdResetWarnings();
    bool CmdResetWarningsHistory();
    bool CmdCNCHoming(uint32_t AxesMask);
    bool CmdCNCJogCommand(uint32_t Command);
    bool CmdCNCMDICommand(const QString& Command);
    // A line of 0 or less resumes where the program stopped.
    bool CmdCNCResume(int32_t Line);
    bool CmdCNCResumeFromLine(int32_t Line);
    bool CmdCNCResumeFromPoint(int32_t Point);
    bool CmdCNCStartFromLine(int32_t Line);
    bool CmdCNCStartFromPoint(int32_t Point);
    bool CmdProgramAnalysis(const QString& Mode);
    bool CmdProgramGCodeAddText(const QString& Text);
    bool CmdProgramGCodeSetText(const QString& Text);
    bool CmdProgramLoad(const QString& FileName);
    bool CmdProgramSaveAs(const QString& FileName);
    bool CmdWorkOrderDelete(const QString& OrderCode);
    // Not offered to this program: always false, nothing sent.
    bool CmdCloseControlSoftware();
    bool SetVMGeometryInfo(const TAPIVMGeometryInfos& Infos);

    bool SetOverrideFast(int32_t Value);
    bool SetOverrideFeed(int32_t Value);
    bool SetOverrideFeedCustom1(int32_t Value);
    bool SetOverrideFeedCustom2(int32_t Value);
    bool SetOverrideJog(int32_t Value);
    bool SetOverrideSpindle(int32_t Value);
    bool SetProgramPositionX(double Value);
    bool SetProgramPositionY(double Value);
    bool SetProgramPositionZ(double Value);
    bool SetProgramPositionA(double Value);
    bool SetProgramPositionB(double Value);
    bool SetProgramPositionC(double Value);
    bool SetWorkOrderState(const QString& OrderCode, uint32_t OrderState);

    // Work order values are nullable: a null QVariant leaves its member out of the request. Integers may be
    // given as bool (true is -1), int, qint64 or numeric text; a text that is no number fails without sending.
    // FileData null: no "files" member.
    bool CmdWorkOrderAdd(const QString& OrderCode, const QVariant& OrderLocked, const QVariant& OrderPriority,
                         const QVariant& JobOrderCode, const QVariant& CustomerCode, const QVariant& ItemCode,
                         const QVariant& MaterialCode, const QVariant& OrderNotes, const QVariant& UseDeadlineDateTime,
                         const QVariant& DeadLineDateTime, const TWorkOrderFileDataArray* FileData = nullptr);
    bool SetWorkOrderData(const QString& OrderCode, const QVariant& OrderState, const QVariant& OrderLocked,
                          const QVariant& OrderPriority, const QVariant& JobOrderCode, const QVariant& CustomerCode,
                          const QVariant& ItemCode, const QVariant& MaterialCode, const QVariant& OrderNotes,
                          const QVariant& UseDeadlineDateTime, const QVariant& DeadLineDateTime,
                          const TWorkOrderFileDataArray* FileData = nullptr);

private:
    friend class TAPITCPEngineClientTestAccess;

    // The reply line without its line end, as sent (UTF-8). Empty on time-out, which also closes the connection:
    // the late reply would otherwise be taken as the answer to the next request. Throws EAPIConnectionError when
    // the connection is closed or fails, or the line passes MaxLineLength (the connection is closed then too).
    QByteArray SendRequestBytes(const QString& Request);
    // The same, decoded; invalid UTF-8 sequences become U+FFFD.
    QString SendRequest(const QString& Request);
    bool SendCommand(const QString& Request);
    // Sends and parses a reply whose top level is an object; false when not active, on time-out or any error.
    bool QueryReply(const QString& Request, TAPIJSONReply& Reply);
    // The frame of every query: Read(Reply, Result) fills a fresh result and tells whether every value was
    // there; the result is then complete (HasData true for records) or initial. Succeeded says which.
    template <typename TResult, typename TRead>
    TResult Query(const QString& Request, TRead Read, bool* Succeeded = nullptr);
    [[noreturn]] void Fail(const char* Reason);

    static bool IsCommandSucceeded(const QString& Reply);
    static QString JSONEscapeString(const QString& Text);
    static QString JSONQuoteString(const QString& Text);

    void FreeClient();
    bool SetProgramPosition(char Axis, double Value);
    // The members of a work order's "data" object; false when a value does not convert.
    static bool BuildWorkOrderData(const QVariant* OrderState, const QVariant& OrderLocked,
                                   const QVariant& OrderPriority, const QVariant& JobOrderCode,
                                   const QVariant& CustomerCode, const QVariant& ItemCode, const QVariant& MaterialCode,
                                   const QVariant& OrderNotes, const QVariant& UseDeadlineDateTime,
                                   const QVariant& DeadLineDateTime, const TWorkOrderFileDataArray* FileData,
                                   QString& Data);

    QString FCertificatesPath;
    // A QSslSocket when the policy asks for TLS: the TLS layer lives inside the socket.
    std::unique_ptr<QTcpSocket> FClient;
    QString FClientHost = QStringLiteral("127.0.0.1");
    quint16 FClientPort = 8000;
    int32_t FMaxLineLength = 536870912;
    QString FOpenSSLDLLPath;
    int32_t FRequestTimeout = 400;
    TConnectionSecurityPolicy FSecurityPolicy = cnsp_None;
    // Largest reply buffer (line buffer plus the socket's) of the last request, in bytes; tests watch it.
    qint64 FReplyBufferPeak = 0;
};
