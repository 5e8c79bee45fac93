#include "api/APITCPEngineClient.h"

#include "api/APIJSONReader.h"

#include <QDeadlineTimer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <cmath>
#include <limits>

namespace {

// Requests go out as 7-bit text; anything else would not survive the machine's reader.
QByteArray ToSevenBit(const QString& Text)
{
    QByteArray Bytes;
    Bytes.reserve(Text.size() + 2);
    for (const QChar C : Text)
        Bytes += C.unicode() < 128 ? char(C.unicode()) : '?';
    return Bytes;
}

void AppendEscaped(QString& Result, const QString& Text)
{
    static const char Hex[] = "0123456789ABCDEF";
    for (const QChar C : Text) {
        const char16_t U = C.unicode();
        switch (U) {
        case u'"':
            Result += u"\\\"";
            break;
        case u'\\':
            Result += u"\\\\";
            break;
        case u'\b':
            Result += u"\\b";
            break;
        case u'\t':
            Result += u"\\t";
            break;
        case u'\n':
            Result += u"\\n";
            break;
        case u'\f':
            Result += u"\\f";
            break;
        case u'\r':
            Result += u"\\r";
            break;
        default:
            if (U < 32 || U > 127) {
                const char16_t Escape[6] = {u'\\',
                                            u'u',
                                            char16_t(Hex[(U >> 12) & 15]),
                                            char16_t(Hex[(U >> 8) & 15]),
                                            char16_t(Hex[(U >> 4) & 15]),
                                            char16_t(Hex[U & 15])};
                Result.append(reinterpret_cast<const QChar*>(Escape), 6);
            } else {
                Result += C;
            }
        }
    }
}

} // namespace

TAPITCPEngineClient::TAPITCPEngineClient() = default;

TAPITCPEngineClient::~TAPITCPEngineClient()
{
    SetActive(false);
    FreeClient();
}

bool TAPITCPEngineClient::Active() const
{
    if (!FClient || FClient->state() != QAbstractSocket::ConnectedState)
        return false;
    // Without an event loop the socket notices a peer close only when it is polled.
    if (FClient->bytesAvailable() == 0)
        FClient->waitForReadyRead(0);
    return FClient->state() == QAbstractSocket::ConnectedState;
}

void TAPITCPEngineClient::SetActive(bool Value)
{
    if (Value) {
        if (Active())
            return;
        FreeClient();
        const QDeadlineTimer Deadline(FRequestTimeout < 0 ? -1 : FRequestTimeout);
        bool Connected = false;
        if (FSecurityPolicy == cnsp_sslvTLSv1_2) {
            // The system OpenSSL serves; FOpenSSLDLLPath is kept for platforms that ship their own copy.
            if (!QSslSocket::supportsSsl())
                return;
            auto Socket = std::make_unique<QSslSocket>();
            QSslConfiguration Config = QSslConfiguration::defaultConfiguration();
            Config.setProtocol(QSsl::TlsV1_2);
            Config.setPeerVerifyMode(QSslSocket::VerifyNone);
            Socket->setSslConfiguration(Config);
            Socket->connectToHostEncrypted(FClientHost, FClientPort);
            Connected = Socket->waitForEncrypted(int(Deadline.remainingTime()));
            FClient = std::move(Socket);
        } else {
            FClient = std::make_unique<QTcpSocket>();
            FClient->connectToHost(FClientHost, FClientPort);
            Connected = FClient->waitForConnected(int(Deadline.remainingTime()));
        }
        if (Connected) {
            FClient->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        } else {
            FreeClient();
        }
        return;
    }
    if (!Active())
        return;
    FClient->disconnect();
    FClient->disconnectFromHost();
    if (FClient->state() != QAbstractSocket::UnconnectedState)
        FClient->abort();
    FreeClient();
}

void TAPITCPEngineClient::FreeClient()
{
    if (FClient) {
        FClient->disconnect();
        FClient->abort();
    }
    FClient.reset();
}

void TAPITCPEngineClient::SetHost(const QString& Value)
{
    if (!Active())
        FClientHost = Value;
}

void TAPITCPEngineClient::SetPort(quint16 Value)
{
    if (!Active())
        FClientPort = Value;
}

QString TAPITCPEngineClient::SendRequest(const QString& Request)
{
    return QString::fromUtf8(SendRequestBytes(Request));
}

QByteArray TAPITCPEngineClient::SendRequestBytes(const QString& Request)
{
    if (!FClient || FClient->state() != QAbstractSocket::ConnectedState)
        throw EAPIConnectionError("not connected");

    // A late reply to an earlier, timed-out request must not be taken as this one's answer.
    do
        FClient->readAll();
    while (FClient->waitForReadyRead(0));
    if (FClient->state() != QAbstractSocket::ConnectedState)
        throw EAPIConnectionError("connection closed");

    const QDeadlineTimer Deadline(FRequestTimeout < 0 ? -1 : FRequestTimeout);
    FClient->write(ToSevenBit(Request) + "\r\n");
    // A request line fits the socket buffer: hand it over now; anything left is written while waiting to read.
    FClient->flush();

    const qint64 Limit = qint64(FMaxLineLength);
    for (;;) {
        if (FClient->canReadLine()) {
            QByteArray Line = FClient->readLine();
            Line.chop(1);
            if (Line.endsWith('\r'))
                Line.chop(1);
            if (Line.size() > Limit)
                throw EAPIConnectionError("reply line too long");
            return Line;
        }
        // Without a line end yet: anything beyond the limit plus CR can no longer become a valid line.
        if (FClient->bytesAvailable() > Limit + 1)
            throw EAPIConnectionError("reply line too long");
        if (!FClient->waitForReadyRead(int(Deadline.remainingTime()))) {
            if (FClient->state() != QAbstractSocket::ConnectedState)
                throw EAPIConnectionError("connection closed while reading");
            if (Deadline.hasExpired())
                return {};
        }
    }
}

bool TAPITCPEngineClient::SendCommand(const QString& Request)
{
    if (!Active())
        return false;
    try {
        return IsCommandSucceeded(SendRequest(Request));
    } catch (const std::exception&) {
        return false;
    }
}

bool TAPITCPEngineClient::QueryReply(const QString& Request, TAPIJSONReply& Reply)
{
    if (!Active())
        return false;
    try {
        const QByteArray Text = SendRequestBytes(Request);
        return !Text.isEmpty() && Reply.Parse(Text) && Reply.IsObject();
    } catch (const std::exception&) {
        return false;
    }
}

bool TAPITCPEngineClient::IsCommandSucceeded(const QString& Reply)
{
    if (Reply.isEmpty())
        return false;
    TAPIJSONReply Json;
    if (!Json.Parse(Reply.toUtf8()) || !Json.IsObject())
        return false;
    QString Result;
    if (!Json.ReadString(R"(["res"])", Result))
        return false;
    return Result.toLower() == u"true";
}

QString TAPITCPEngineClient::JSONEscapeString(const QString& Text)
{
    QString Result;
    Result.reserve(Text.size() + 8);
    AppendEscaped(Result, Text);
    return Result;
}

QString TAPITCPEngineClient::JSONQuoteString(const QString& Text)
{
    // Control characters and characters above 127 are escaped too, so free texts always travel as valid
    // 7-bit JSON and reach the machine unchanged.
    QString Result;
    Result.reserve(Text.size() + 10);
    Result += u'"';
    AppendEscaped(Result, Text);
    Result += u'"';
    return Result;
}

TAPISystemInfo TAPITCPEngineClient::GetSystemInfo()
{
    static const struct
    {
        std::string_view Path;
        QString TAPISystemInfo::*Field;
    } Reads[] = {
        {R"(["res"]["machine.name"])", &TAPISystemInfo::MachineName},
        {R"(["res"]["control.software.version"])", &TAPISystemInfo::ControlSoftwareVersion},
        {R"(["res"]["core.version"])", &TAPISystemInfo::CoreVersion},
        {R"(["res"]["api.server.version"])", &TAPISystemInfo::APIServerVersion},
        {R"(["res"]["firmware.version"])", &TAPISystemInfo::FirmwareVersion},
        {R"(["res"]["firmware.version.tag"])", &TAPISystemInfo::FirmwareVersionTag},
        {R"(["res"]["firmware.interface.level"])", &TAPISystemInfo::FirmwareInterfaceLevel},
        {R"(["res"]["order.code"])", &TAPISystemInfo::OrderCode},
        {R"(["res"]["customer.id"])", &TAPISystemInfo::CustomerId},
        {R"(["res"]["serial.number"])", &TAPISystemInfo::SerialNumber},
        {R"(["res"]["part.number"])", &TAPISystemInfo::PartNumber},
        {R"(["res"]["customization.number"])", &TAPISystemInfo::CustomizationNumber},
        {R"(["res"]["hardware.version"])", &TAPISystemInfo::HardwareVersion},
        {R"(["res"]["operative.system"])", &TAPISystemInfo::OperativeSystem},
        {R"(["res"]["operative.system.crc"])", &TAPISystemInfo::OperativeSystemCRC},
        {R"(["res"]["pld.version"])", &TAPISystemInfo::PLDVersion},
    };
    TAPISystemInfo Info;
    TAPIJSONReply Reply;
    if (!QueryReply(QStringLiteral(R"({"get":"system.info"})"), Reply))
        return Info;
    for (const auto& Read : Reads) {
        if (!Reply.ReadString(Read.Path, Info.*Read.Field)) {
            Info.Init();
            return Info;
        }
    }
    Info.HasData = true;
    return Info;
}

namespace {

// The override group of one name: value, min, max, enabled, locked.
void ReadOverride(TAPIRecordReader& R, const char* Name, int32_t& Value, int32_t& Min, int32_t& Max, bool& Enabled,
                  bool& Locked)
{
    const std::string Key = Name;
    R.Integer(Key, Value);
    R.Integer(Key + ".min", Min);
    R.Integer(Key + ".max", Max);
    R.Boolean(Key + ".enabled", Enabled);
    R.Boolean(Key + ".locked", Locked);
}

} // namespace

TAPICNCInfo TAPITCPEngineClient::GetCNCInfo()
{
    TAPIJSONReply Reply;
    if (!QueryReply(QStringLiteral(R"({"get":"cnc.info"})"), Reply))
        return {};
    return ReadCNCInfo(Reply);
}

TAPICNCInfo TAPITCPEngineClient::CNCInfoFromReply(const QByteArray& Text)
{
    TAPIJSONReply Reply;
    if (Text.isEmpty() || !Reply.Parse(Text) || !Reply.IsObject())
        return {};
    return ReadCNCInfo(Reply);
}

TAPICNCInfo TAPITCPEngineClient::ReadCNCInfo(const TAPIJSONReply& Reply)
{
    TAPICNCInfo I;
    TAPIRecordReader R(Reply);
    R.Integer("units.mode", I.UnitsMode);
    R.Integer("axes.mask", I.AxesMask);
    R.Integer("state.machine", I.StateMachine);
    R.Integer("gcode.line", I.GCodeLine);
    R.String("worked.time", I.WorkedTime);
    R.String("hud.user.message", I.HUDUserMessage);
    R.Under("coolant");
    R.Boolean("mist", I.CoolantMist);
    R.Boolean("flood", I.CoolantFlood);
    R.Under("lube");
    R.Integer("axis.cycles.made", I.LubeAxisCyclesMade);
    R.Integer("axis.time.to.next.cycle", I.LubeAxisTimeToNextCycle);
    R.Integer("spindle.cycles.made", I.LubeSpindleCyclesMade);
    R.Integer("spindle.time.to.next.cycle", I.LubeSpindleTimeToNextCycle);
    R.Under("feed");
    R.Double("programmed", I.FeedProgrammed);
    R.Double("target", I.FeedTarget);
    R.Double("reference", I.FeedReference);
    R.Under("spindle");
    R.Integer("programmed", I.SpindleProgrammed);
    R.Integer("target", I.SpindleTarget);
    R.Integer("actual", I.SpindleActual);
    R.Integer("load", I.SpindleLoad);
    R.Integer("torque", I.SpindleTorque);
    R.Integer("direction", I.SpindleDirection);
    R.Boolean("not.ready", I.SpindleNotReady);
    R.Integer("shaft", I.SpindleShaft);
    R.Integer("status", I.SpindleStatus);
    R.Integer("voltage", I.SpindleVoltage);
    R.Under("override");
    ReadOverride(R, "jog", I.OverrideJog, I.OverrideJogMin, I.OverrideJogMax, I.OverrideJogEnabled,
                 I.OverrideJogLocked);
    ReadOverride(R, "spindle", I.OverrideSpindle, I.OverrideSpindleMin, I.OverrideSpindleMax, I.OverrideSpindleEnabled,
                 I.OverrideSpindleLocked);
    ReadOverride(R, "fast", I.OverrideFast, I.OverrideFastMin, I.OverrideFastMax, I.OverrideFastEnabled,
                 I.OverrideFastLocked);
    ReadOverride(R, "feed", I.OverrideFeed, I.OverrideFeedMin, I.OverrideFeedMax, I.OverrideFeedEnabled,
                 I.OverrideFeedLocked);
    ReadOverride(R, "feed.custom.1", I.OverrideFeedCustom1, I.OverrideFeedCustom1Min, I.OverrideFeedCustom1Max,
                 I.OverrideFeedCustom1Enabled, I.OverrideFeedCustom1Locked);
    ReadOverride(R, "feed.custom.2", I.OverrideFeedCustom2, I.OverrideFeedCustom2Min, I.OverrideFeedCustom2Max,
                 I.OverrideFeedCustom2Enabled, I.OverrideFeedCustom2Locked);
    ReadOverride(R, "plasma.power", I.OverridePlasmaPower, I.OverridePlasmaPowerMin, I.OverridePlasmaPowerMax,
                 I.OverridePlasmaPowerEnabled, I.OverridePlasmaPowerLocked);
    ReadOverride(R, "plasma.voltage", I.OverridePlasmaVoltage, I.OverridePlasmaVoltageMin, I.OverridePlasmaVoltageMax,
                 I.OverridePlasmaVoltageEnabled, I.OverridePlasmaVoltageLocked);
    R.Under("tool");
    R.Integer("id", I.ToolId);
    R.Integer("slot", I.ToolSlot);
    R.Boolean("slot.enabled", I.ToolSlotEnabled);
    R.Integer("type", I.ToolType);
    R.Double("diameter", I.ToolDiameter);
    R.Double("offset.x", I.ToolOffsetX);
    R.Double("offset.y", I.ToolOffsetY);
    R.Double("offset.z", I.ToolOffsetZ);
    R.Double("param.1", I.ToolParam1);
    R.Double("param.2", I.ToolParam2);
    R.Double("param.3", I.ToolParam3);
    R.String("description", I.ToolDescription);
    if (!R.Ok())
        I.Init();
    else
        I.HasData = true;
    return I;
}

TAPIAxesInfo TAPITCPEngineClient::GetAxesInfo()
{
    TAPIAxesInfo I;
    TAPIJSONReply Reply;
    if (!QueryReply(QStringLiteral(R"({"get":"axes.info"})"), Reply))
        return I;
    TAPIRecordReader R(Reply);
    R.Doubles("joint.position", I.JointPosition.V);
    R.Doubles("machine.position", I.MachinePosition.V);
    R.Doubles("program.position", I.ProgramPosition.V);
    R.Doubles("machine.target.position", I.MachineTargetPosition.V);
    R.Doubles("program.target.position", I.ProgramTargetPosition.V);
    R.Doubles("actual.velocity", I.ActualVelocity.V);
    R.Cardinal("working.wcs", I.WorkingWCS);
    R.Doubles("working.offset", I.WorkingOffset.V);
    R.Doubles("dynamic.offset", I.DynamicOffset.V);
    R.Boolean("homing.done", I.HomingDone);
    R.Cardinal("homing.done.mask", I.HomingDoneMask);
    if (!R.Ok())
        I.Init();
    else
        I.HasData = true;
    return I;
}

TAPICompileInfo TAPITCPEngineClient::GetCompileInfo()
{
    TAPICompileInfo I;
    TAPIJSONReply Reply;
    if (!QueryReply(QStringLiteral(R"({"get":"compile.info"})"), Reply))
        return I;
    TAPIRecordReader R(Reply);
    R.Integer("code", I.Code);
    R.Integer("code.line", I.CodeLine);
    R.Integer("file.line", I.FileLine);
    R.String("file.name", I.FileName);
    R.String("message", I.CodeMessage);
    R.Integer("state", I.State);
    if (!R.Ok())
        I.Init();
    else
        I.HasData = true;
    return I;
}

TAPIEnabledCommands TAPITCPEngineClient::GetEnabledCommands()
{
    TAPIEnabledCommands I;
    TAPIJSONReply Reply;
    if (!QueryReply(QStringLiteral(R"({"get":"enabled.commands"})"), Reply))
        return I;
    TAPIRecordReader R(Reply);
    R.Boolean("cnc.continue", I.CNCContinue);
    R.Cardinal("cnc.homing", I.CNCHoming);
    R.Cardinal("cnc.jog.command", I.CNCJogCommand);
    R.Boolean("cnc.mdi.command", I.CNCMDICommand);
    R.Boolean("cnc.parameters", I.CNCParameters);
    R.Boolean("cnc.pause", I.CNCPause);
    R.Boolean("cnc.resume", I.CNCResume);
    R.Boolean("cnc.resume.from.line", I.CNCResumeFromLine);
    R.Boolean("cnc.resume.from.point", I.CNCResumeFromPoint);
    R.Boolean("cnc.start", I.CNCStart);
    R.Boolean("cnc.start.from.line", I.CNCStartFromLine);
    R.Boolean("cnc.start.from.point", I.CNCStartFromPoint);
    R.Boolean("cnc.stop", I.CNCStop);
    R.Boolean("program.analysis", I.ProgramAnalysis);
    R.Boolean("program.analysis.abort", I.ProgramAnalysisAbort);
    R.Boolean("program.gcode.add.text", I.ProgramGCodeAddText);
    R.Boolean("program.gcode.clear", I.ProgramGCodeClear);
    R.Boolean("program.gcode.set.text", I.ProgramGCodeSetText);
    R.Boolean("program.load", I.ProgramLoad);
    R.Boolean("program.new", I.ProgramNew);
    R.Boolean("program.save", I.ProgramSave);
    R.Boolean("program.save.as", I.ProgramSaveAs);
    R.Boolean("reset.alarms", I.ResetAlarms);
    R.Boolean("reset.alarms.history", I.ResetAlarmsHistory);
    R.Boolean("reset.warnings", I.ResetWarnings);
    R.Boolean("reset.warnings.history", I.ResetWarningsHistory);
    R.Cardinal("set.program.position", I.SetProgramPosition);
    if (!R.Ok())
        I.Init();
    else
        I.HasData = true;
    return I;
}

TAPIWorkInfo TAPITCPEngineClient::GetWorkInfo()
{
    TAPIWorkInfo I;
    TAPIJSONReply Reply;
    if (!QueryReply(QStringLiteral(R"({"get":"work.info"})"), Reply))
        return I;
    TAPIRecordReader R(Reply);
    R.Integer("work.mode", I.WorkMode);
    R.String("active.work.order.code", I.ActiveWorkOrderCode);
    R.Integer("active.work.order.file.index", I.ActiveWorkOrderFileIndex);
    R.String("file.name", I.FileName);
    R.String("planned.time", I.PlannedTime);
    R.String("worked.time", I.WorkedTime);
    if (!R.Ok())
        I.Init();
    else
        I.HasData = true;
    return I;
}

template <typename TRecord> TRecord TAPITCPEngineClient::GetIORecord(const QString& Request)
{
    TRecord I;
    TAPIJSONReply Reply;
    if (!QueryReply(Request, Reply))
        return I;
    TAPIRecordReader R(Reply);
    if constexpr (std::is_same_v<typename decltype(I.Value)::value_type, double>)
        R.Doubles("value", I.Value);
    else
        R.Bytes("value", I.Value);
    if (!R.Ok())
        I.Init();
    else
        I.HasData = true;
    return I;
}

TAPIAnalogInputs TAPITCPEngineClient::GetAnalogInputs()
{
    return GetIORecord<TAPIAnalogInputs>(QStringLiteral(R"({"get":"analog.inputs"})"));
}

TAPIAnalogOutputs TAPITCPEngineClient::GetAnalogOutputs()
{
    return GetIORecord<TAPIAnalogOutputs>(QStringLiteral(R"({"get":"analog.outputs"})"));
}

TAPIDigitalInputs TAPITCPEngineClient::GetDigitalInputs()
{
    return GetIORecord<TAPIDigitalInputs>(QStringLiteral(R"({"get":"digital.inputs"})"));
}

TAPIDigitalOutputs TAPITCPEngineClient::GetDigitalOutputs()
{
    return GetIORecord<TAPIDigitalOutputs>(QStringLiteral(R"({"get":"digital.outputs"})"));
}

TAPIMachiningInfo TAPITCPEngineClient::GetMachiningInfo()
{
    TAPIMachiningInfo I;
    TAPIJSONReply Reply;
    if (!QueryReply(QStringLiteral(R"({"get":"machining.info"})"), Reply))
        return I;
    TAPIRecordReader R(Reply);
    R.Under("tool.path");
    R.Double("in.fast", I.ToolPathInFast);
    R.Double("in.feed", I.ToolPathInFeed);
    R.Double("total.path", I.TotalPath);
    R.String("planned.time", I.PlannedTime);
    std::size_t Tools = 0;
    R.Count("used.tool", Tools);
    for (std::size_t T = 0; R.Ok() && T < Tools; ++T) {
        I.UsedTool.append(TAPIMachiningInfoUsedTool());
        TAPIRecordReader Tool(Reply, APIJSONIndexPath(R"(["res"]["tool.path"]["used.tool"])", T));
        Tool.Cardinal("id", I.UsedTool.back().ToolId);
        Tool.Double("in.fast", I.UsedTool.back().InFast);
        Tool.Double("in.feed", I.UsedTool.back().InFeed);
        if (!Tool.Ok()) {
            I.Init();
            return I;
        }
    }
    const auto Extents3 = [&R](const char* Group, double* Fields) {
        R.Under(Group);
        static const char* const Keys[] = {"min.x", "min.y",    "min.z",    "max.x",   "max.y",
                                           "max.z", "length.x", "length.y", "length.z"};
        for (int K = 0; K < 9; ++K)
            R.Double(Keys[K], Fields[K]);
    };
    const auto Extents6 = [&R](const char* Group, double* Fields) {
        R.Under(Group);
        static const char* const Kinds[] = {"min.", "max.", "length."};
        static const char* const Axes[] = {"x", "y", "z", "a", "b", "c"};
        for (int K = 0; K < 3; ++K)
            for (int A = 0; A < 6; ++A)
                R.Double(std::string(Kinds[K]) + Axes[A], Fields[K * 6 + A]);
    };
    // The extent fields are declared in key order, nine or eighteen in a row.
    Extents3("tcp.extents.in.fast", &I.TCPExtentsInFastMinX);
    Extents3("tcp.extents.in.feed", &I.TCPExtentsInFeedMinX);
    Extents6("joints.in.fast", &I.JointsInFastMinX);
    Extents6("joints.in.feed", &I.JointsInFeedMinX);
    if (!R.Ok())
        I.Init();
    else
        I.HasData = true;
    return I;
}

TAPIVMGeometryInfos TAPITCPEngineClient::GetVMGeometryInfo()
{
    return {};
}

TWorkOrderCodeBaseInfoArray TAPITCPEngineClient::GetWorkOrderCodeList(int32_t Mode)
{
    bool Succeeded = false;
    return GetWorkOrderCodeList(Mode, Succeeded);
}

TWorkOrderCodeBaseInfoArray TAPITCPEngineClient::GetWorkOrderCodeList(int32_t Mode, bool& Succeeded)
{
    Succeeded = false;
    TWorkOrderCodeBaseInfoArray Result;
    TAPIJSONReply Reply;
    const QString Request = Mode == 0 ? QStringLiteral(R"({"get":"work.order.code.list"})")
                                      : QStringLiteral(R"({"get":"work.order.code.list","mode":%1})").arg(Mode);
    if (!QueryReply(Request, Reply))
        return Result;
    const nlohmann::json* List = Reply.Find(R"(["res"])");
    if (!List || !List->is_array())
        return Result;
    for (std::size_t E = 0; E < List->size(); ++E) {
        // One element of the wrong kind means the whole list cannot be trusted.
        if (!(*List)[E].is_array())
            return {};
        if ((*List)[E].size() != 3)
            continue;
        const std::string Prefix = APIJSONIndexPath(R"(["res"])", E);
        QString Code, State, Revision;
        int64_t StateValue = 0, RevisionValue = 0;
        if (!Reply.ReadString(Prefix + "[0]", Code) || !Reply.ReadString(Prefix + "[1]", State) ||
            !Reply.ReadString(Prefix + "[2]", Revision) ||
            !TAPIJSONReply::ParseInteger(State.toStdString(), StateValue) || StateValue < INT32_MIN ||
            StateValue > INT32_MAX || !TAPIJSONReply::ParseInteger(Revision.toStdString(), RevisionValue))
            continue;
        TWorkOrderCodeBaseInfo Info;
        Info.OrderCode = Code;
        // Stored as one byte and as unsigned 32 bits, as the record holds them.
        Info.OrderState = TWorkOrderState(uint8_t(StateValue));
        Info.RevisionNumber = uint32_t(RevisionValue);
        Result.append(Info);
    }
    Succeeded = true;
    return Result;
}

TAPIWorkOrderData TAPITCPEngineClient::GetWorkOrderData(const QString& OrderCode, int32_t Mode)
{
    TAPIJSONReply Reply;
    const QString Code = JSONEscapeString(OrderCode);
    const QString Request = Mode == 0 ? QStringLiteral(R"({"get":"work.order.data","order.code":"%1"})").arg(Code)
                                      : QStringLiteral(R"({"get":"work.order.data","order.code":"%1","mode":%2})")
                                            .arg(Code, QString::number(Mode));
    if (!QueryReply(Request, Reply))
        return {};
    return ReadWorkOrderData(Reply);
}

TAPIWorkOrderData TAPITCPEngineClient::WorkOrderDataFromReply(const QByteArray& Text)
{
    TAPIJSONReply Reply;
    if (Text.isEmpty() || !Reply.Parse(Text) || !Reply.IsObject())
        return {};
    return ReadWorkOrderData(Reply);
}

TAPIWorkOrderData TAPITCPEngineClient::ReadWorkOrderData(const TAPIJSONReply& Reply)
{
    TAPIWorkOrderData I;
    TAPIRecordReader R(Reply);
    R.Cardinal("revision.number", I.RevisionNumber);
    R.Cardinal("order.state", I.OrderState);
    R.Boolean("order.locked", I.OrderLocked);
    R.String("order.code", I.OrderCode);
    R.Cardinal("order.priority", I.OrderPriority);
    R.String("job.order.code", I.JobOrderCode);
    R.String("customer.code", I.CustomerCode);
    R.String("item.code", I.ItemCode);
    R.String("material.code", I.MaterialCode);
    R.String("order.notes", I.OrderNotes);
    for (std::size_t F = 0; R.Ok() && F < I.FileData.size(); ++F) {
        TAPIWorkOrderFileData& File = I.FileData[F];
        TAPIRecordReader FR(Reply, APIJSONIndexPath(R"(["res"]["files"])", F));
        FR.String("file.name", File.FileName);
        FR.Cardinal("file.state", File.FileState);
        FR.Cardinal("pieces.per.file", File.PiecesPerFile);
        FR.Cardinal("requested.pieces", File.RequestedPieces);
        FR.Cardinal("produced.pieces", File.ProducedPieces);
        FR.Cardinal("discarded.pieces", File.DiscardedPieces);
        if (!FR.Ok()) {
            I.Init();
            return I;
        }
    }
    R.Boolean("use.deadline.datetime", I.UseDeadlineDateTime);
    R.Int64("creation.datetime", I.CreationDateTime.AsInt64);
    R.Int64("deadline.datetime", I.DeadlineDateTime.AsInt64);
    R.Int64("reception.datetime", I.ReceptionDateTime.AsInt64);
    R.Int64("acceptance.datetime", I.AcceptanceDateTime.AsInt64);
    R.Int64("begin.datetime", I.BeginDateTime.AsInt64);
    R.Int64("end.datetime", I.EndDateTime.AsInt64);
    R.Int64("archived.datetime", I.ArchivedDateTime.AsInt64);
    R.Integer("time.for.setup", I.TimeForSetup);
    R.Integer("time.for.idle", I.TimeForIdle);
    R.Integer("time.for.work", I.TimeForWork);
    R.Integer("time.total", I.TimeTotal);
    R.String("operator.notes", I.OperatorNotes);
    std::size_t Items = 0;
    R.Count("log.items", Items);
    if (R.Ok())
        I.LogItems.resize(qsizetype(Items));
    for (std::size_t L = 0; R.Ok() && L < Items; ++L) {
        TAPIWorkOrderLogItemData& Item = I.LogItems[qsizetype(L)];
        TAPIRecordReader LR(Reply, APIJSONIndexPath(R"(["res"]["log.items"])", L));
        LR.Integer("log.id", Item.LogID);
        LR.Int64("log.datetime", Item.LogDateTime.AsInt64);
        LR.String("log.info.1", Item.LogInfo1);
        LR.String("log.info.2", Item.LogInfo2);
        if (!LR.Ok()) {
            I.Init();
            return I;
        }
    }
    if (!R.Ok())
        I.Init();
    else
        I.HasData = true;
    return I;
}

TAPIWorkOrderFileInfoArray TAPITCPEngineClient::GetWorkOrderFileList(const QString& Path, const QString& FileFilter)
{
    TAPIWorkOrderFileInfoArray Result;
    TAPIJSONReply Reply;
    const QString Request = QStringLiteral(R"({"get":"work.order.file.list","path":"%1","file.filter":"%2"})")
                                .arg(JSONEscapeString(Path), JSONEscapeString(FileFilter));
    if (!QueryReply(Request, Reply))
        return Result;
    const nlohmann::json* List = nullptr;
    if (!Reply.ReadArray(R"(["res"])", List))
        return Result;
    for (std::size_t F = 0; F < List->size(); ++F) {
        TAPIWorkOrderFileInfo Info;
        TAPIRecordReader R(Reply, APIJSONIndexPath(R"(["res"])", F));
        R.Cardinal("type", Info.FileType);
        R.String("name", Info.FileName);
        R.Int64("size", Info.FileSize);
        R.Int64("creation.datetime", Info.FileCreationTime.AsInt64);
        R.Int64("last.access.datetime", Info.FileLastAccessTime.AsInt64);
        R.Int64("last.write.datetime", Info.FileLastWriteTime.AsInt64);
        if (!R.Ok())
            return {};
        Result.append(Info);
    }
    return Result;
}

namespace {

QString Number(double Value)
{
    // Shortest general form with up to 15 significant digits; QString::number never uses a decimal comma.
    return QString::number(Value, 'g', 15);
}

// A nullable integer value: bool (true is -1), integers, whole doubles or decimal text.
bool IntegerOf(const QVariant& Value, qint64& Result)
{
    switch (Value.typeId()) {
    case QMetaType::Bool:
        Result = Value.toBool() ? -1 : 0;
        return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::SChar:
    case QMetaType::Char:
        Result = Value.toLongLong();
        return true;
    case QMetaType::ULongLong:
        Result = qint64(Value.toULongLong());
        return Value.toULongLong() <= quint64(std::numeric_limits<qint64>::max());
    case QMetaType::Double: {
        const double Number = Value.toDouble();
        if (!std::isfinite(Number) || std::abs(Number) > 9.2e18)
            return false;
        Result = qRound64(Number);
        return true;
    }
    case QMetaType::QString: {
        int64_t Parsed = 0;
        if (!TAPIJSONReply::ParseInteger(Value.toString().trimmed().toStdString(), Parsed))
            return false;
        Result = Parsed;
        return true;
    }
    default:
        return false;
    }
}

} // namespace

bool TAPITCPEngineClient::CmdCNCContinue()
{
    return SendCommand(QStringLiteral(R"({"cmd":"cnc.continue"})"));
}

bool TAPITCPEngineClient::CmdCNCPause()
{
    return SendCommand(QStringLiteral(R"({"cmd":"cnc.pause"})"));
}

bool TAPITCPEngineClient::CmdCNCStart()
{
    return SendCommand(QStringLiteral(R"({"cmd":"cnc.start"})"));
}

bool TAPITCPEngineClient::CmdCNCStop()
{
    return SendCommand(QStringLiteral(R"({"cmd":"cnc.stop"})"));
}

bool TAPITCPEngineClient::CmdProgramAnalysisAbort()
{
    return SendCommand(QStringLiteral(R"({"cmd":"program.analysis.abort"})"));
}

bool TAPITCPEngineClient::CmdProgramGCodeClear()
{
    return SendCommand(QStringLiteral(R"({"cmd":"program.gcode.clear"})"));
}

bool TAPITCPEngineClient::CmdProgramNew()
{
    return SendCommand(QStringLiteral(R"({"cmd":"program.new"})"));
}

bool TAPITCPEngineClient::CmdProgramSave()
{
    return SendCommand(QStringLiteral(R"({"cmd":"program.save"})"));
}

bool TAPITCPEngineClient::CmdResetAlarms()
{
    return SendCommand(QStringLiteral(R"({"cmd":"reset.alarms"})"));
}

bool TAPITCPEngineClient::CmdResetAlarmsHistory()
{
    return SendCommand(QStringLiteral(R"({"cmd":"reset.alarms.history"})"));
}

bool TAPITCPEngineClient::CmdResetWarnings()
{
    return SendCommand(QStringLiteral(R"({"cmd":"reset.warnings"})"));
}

bool TAPITCPEngineClient::CmdResetWarningsHistory()
{
    return SendCommand(QStringLiteral(R"({"cmd":"reset.warnings.history"})"));
}

bool TAPITCPEngineClient::CmdCNCHoming(uint32_t AxesMask)
{
    return SendCommand(QStringLiteral(R"({"cmd":"cnc.homing","axes.mask":%1})").arg(AxesMask));
}

bool TAPITCPEngineClient::CmdCNCJogCommand(uint32_t Command)
{
    return SendCommand(QStringLiteral(R"({"cmd":"cnc.jog.command","command":)") + QString::number(Command) + u'}');
}

bool TAPITCPEngineClient::CmdCNCMDICommand(const QString& Command)
{
    return SendCommand(QStringLiteral(R"({"cmd":"cnc.mdi.command","command":)") + JSONQuoteString(Command) + u'}');
}

bool TAPITCPEngineClient::CmdCNCResume(int32_t Line)
{
    if (Line <= 0)
        return SendCommand(QStringLiteral(R"({"cmd":"cnc.resume"})"));
    return SendCommand(QStringLiteral(R"({"cmd":"cnc.resume", "line":)") + QString::number(Line) + u'}');
}

bool TAPITCPEngineClient::CmdCNCResumeFromLine(int32_t Line)
{
    return SendCommand(QStringLiteral(R"({"cmd":"cnc.resume.from.line", "line":)") + QString::number(Line) + u'}');
}

bool TAPITCPEngineClient::CmdCNCResumeFromPoint(int32_t Point)
{
    return SendCommand(QStringLiteral(R"({"cmd":"cnc.resume.from.point", "line":)") + QString::number(Point) + u'}');
}

bool TAPITCPEngineClient::CmdCNCStartFromLine(int32_t Line)
{
    return SendCommand(QStringLiteral(R"({"cmd":"cnc.start.from.line", "line":)") + QString::number(Line) + u'}');
}

bool TAPITCPEngineClient::CmdCNCStartFromPoint(int32_t Point)
{
    return SendCommand(QStringLiteral(R"({"cmd":"cnc.start.from.point", "line":)") + QString::number(Point) + u'}');
}

bool TAPITCPEngineClient::CmdProgramAnalysis(const QString& Mode)
{
    // Escaped like every other text, so a stray quote cannot break the request.
    return SendCommand(QStringLiteral(R"({"cmd":"program.analysis","mode":")") + JSONEscapeString(Mode) +
                       QStringLiteral(R"("})"));
}

bool TAPITCPEngineClient::CmdProgramGCodeAddText(const QString& Text)
{
    return SendCommand(QStringLiteral(R"({"cmd":"program.gcode.add.text","text":)") + JSONQuoteString(Text) + u'}');
}

bool TAPITCPEngineClient::CmdProgramGCodeSetText(const QString& Text)
{
    return SendCommand(QStringLiteral(R"({"cmd":"program.gcode.set.text","text":)") + JSONQuoteString(Text) + u'}');
}

bool TAPITCPEngineClient::CmdProgramLoad(const QString& FileName)
{
    return SendCommand(QStringLiteral(R"({"cmd":"program.load","name":)") + JSONQuoteString(FileName) + u'}');
}

bool TAPITCPEngineClient::CmdProgramSaveAs(const QString& FileName)
{
    return SendCommand(QStringLiteral(R"({"cmd":"program.save.as","file.name":)") + JSONQuoteString(FileName) + u'}');
}

bool TAPITCPEngineClient::CmdWorkOrderDelete(const QString& OrderCode)
{
    return SendCommand(QStringLiteral(R"({"cmd":"work.order.delete","order.code":")") + JSONEscapeString(OrderCode) +
                       QStringLiteral(R"("})"));
}

bool TAPITCPEngineClient::CmdCloseControlSoftware()
{
    return false;
}

bool TAPITCPEngineClient::SetVMGeometryInfo(const TAPIVMGeometryInfos&)
{
    return false;
}

bool TAPITCPEngineClient::SetOverrideFast(int32_t Value)
{
    return SendCommand(QStringLiteral(R"({"set":"override", "name":"fast", "value":)") + QString::number(Value) + u'}');
}

bool TAPITCPEngineClient::SetOverrideFeed(int32_t Value)
{
    return SendCommand(QStringLiteral(R"({"set":"override", "name":"feed", "value":)") + QString::number(Value) + u'}');
}

bool TAPITCPEngineClient::SetOverrideFeedCustom1(int32_t Value)
{
    return SendCommand(QStringLiteral(R"({"set":"override", "name":"feed.custom.1", "value":)") +
                       QString::number(Value) + u'}');
}

bool TAPITCPEngineClient::SetOverrideFeedCustom2(int32_t Value)
{
    return SendCommand(QStringLiteral(R"({"set":"override", "name":"feed.custom.2", "value":)") +
                       QString::number(Value) + u'}');
}

bool TAPITCPEngineClient::SetOverrideJog(int32_t Value)
{
    return SendCommand(QStringLiteral(R"({"set":"override", "name":"jog", "value":)") + QString::number(Value) + u'}');
}

bool TAPITCPEngineClient::SetOverrideSpindle(int32_t Value)
{
    return SendCommand(QStringLiteral(R"({"set":"override", "name":"spindle", "value":)") + QString::number(Value) +
                       u'}');
}

bool TAPITCPEngineClient::SetProgramPositionX(double Value)
{
    return SendCommand(QStringLiteral(R"({"set":"program.position", "data":{"x":)") + Number(Value) +
                       QStringLiteral("}}"));
}

bool TAPITCPEngineClient::SetProgramPositionY(double Value)
{
    return SendCommand(QStringLiteral(R"({"set":"program.position", "data":{"y":)") + Number(Value) +
                       QStringLiteral("}}"));
}

bool TAPITCPEngineClient::SetProgramPositionZ(double Value)
{
    return SendCommand(QStringLiteral(R"({"set":"program.position", "data":{"z":)") + Number(Value) +
                       QStringLiteral("}}"));
}

bool TAPITCPEngineClient::SetProgramPositionA(double Value)
{
    return SendCommand(QStringLiteral(R"({"set":"program.position", "data":{"a":)") + Number(Value) +
                       QStringLiteral("}}"));
}

bool TAPITCPEngineClient::SetProgramPositionB(double Value)
{
    return SendCommand(QStringLiteral(R"({"set":"program.position", "data":{"b":)") + Number(Value) +
                       QStringLiteral("}}"));
}

bool TAPITCPEngineClient::SetProgramPositionC(double Value)
{
    return SendCommand(QStringLiteral(R"({"set":"program.position", "data":{"c":)") + Number(Value) +
                       QStringLiteral("}}"));
}

bool TAPITCPEngineClient::SetWorkOrderState(const QString& OrderCode, uint32_t OrderState)
{
    return SendCommand(QStringLiteral(R"({"set":"work.order.data","order.code":"%1","data":{"order.state":%2}})")
                           .arg(JSONEscapeString(OrderCode), QString::number(OrderState)));
}

bool TAPITCPEngineClient::BuildWorkOrderData(const QVariant* OrderState, const QVariant& OrderLocked,
                                             const QVariant& OrderPriority, const QVariant& JobOrderCode,
                                             const QVariant& CustomerCode, const QVariant& ItemCode,
                                             const QVariant& MaterialCode, const QVariant& OrderNotes,
                                             const QVariant& UseDeadlineDateTime, const QVariant& DeadLineDateTime,
                                             const TWorkOrderFileDataArray* FileData, QString& Data)
{
    Data.clear();
    const auto Integer = [&Data](const char* Key, const QVariant& Value) {
        if (Value.isNull())
            return true;
        qint64 Number = 0;
        if (!IntegerOf(Value, Number))
            return false;
        Data += u'"' + QLatin1String(Key) + QStringLiteral("\":") + QString::number(Number) + u',';
        return true;
    };
    const auto Text = [&Data](const char* Key, const QVariant& Value) {
        if (!Value.isNull())
            Data += u'"' + QLatin1String(Key) + QStringLiteral("\":\"") + JSONEscapeString(Value.toString()) +
                    QStringLiteral("\",");
    };
    if ((OrderState && !Integer("order.state", *OrderState)) || !Integer("order.locked", OrderLocked) ||
        !Integer("order.priority", OrderPriority))
        return false;
    Text("job.order.code", JobOrderCode);
    Text("customer.code", CustomerCode);
    Text("item.code", ItemCode);
    Text("material.code", MaterialCode);
    Text("order.notes", OrderNotes);
    if (!Integer("use.deadline.datetime", UseDeadlineDateTime) || !Integer("deadline.datetime", DeadLineDateTime))
        return false;
    if (FileData) {
        Data += QStringLiteral("\"files\":[");
        for (std::size_t F = 0; F < FileData->size(); ++F) {
            const TWorkOrderFileData& File = (*FileData)[F];
            if (F > 0)
                Data += u',';
            Data += QStringLiteral(R"({"file.name":"%1","pieces.per.file":%2,"requested.pieces":%3})")
                        .arg(JSONEscapeString(File.FileName), QString::number(File.PiecesPerFile),
                             QString::number(File.RequestedPieces));
        }
        Data += u']';
    }
    if (Data.endsWith(u','))
        Data.chop(1);
    return true;
}

bool TAPITCPEngineClient::CmdWorkOrderAdd(const QString& OrderCode, const QVariant& OrderLocked,
                                          const QVariant& OrderPriority, const QVariant& JobOrderCode,
                                          const QVariant& CustomerCode, const QVariant& ItemCode,
                                          const QVariant& MaterialCode, const QVariant& OrderNotes,
                                          const QVariant& UseDeadlineDateTime, const QVariant& DeadLineDateTime,
                                          const TWorkOrderFileDataArray* FileData)
{
    QString Data;
    if (!BuildWorkOrderData(nullptr, OrderLocked, OrderPriority, JobOrderCode, CustomerCode, ItemCode, MaterialCode,
                            OrderNotes, UseDeadlineDateTime, DeadLineDateTime, FileData, Data))
        return false;
    const QString Code = JSONEscapeString(OrderCode);
    if (Data.isEmpty())
        return SendCommand(QStringLiteral(R"({"cmd":"work.order.add","order.code":")") + Code +
                           QStringLiteral(R"("})"));
    return SendCommand(QStringLiteral(R"({"cmd":"work.order.add","order.code":"%1","data":{%2}})").arg(Code, Data));
}

bool TAPITCPEngineClient::SetWorkOrderData(const QString& OrderCode, const QVariant& OrderState,
                                           const QVariant& OrderLocked, const QVariant& OrderPriority,
                                           const QVariant& JobOrderCode, const QVariant& CustomerCode,
                                           const QVariant& ItemCode, const QVariant& MaterialCode,
                                           const QVariant& OrderNotes, const QVariant& UseDeadlineDateTime,
                                           const QVariant& DeadLineDateTime, const TWorkOrderFileDataArray* FileData)
{
    QString Data;
    if (!BuildWorkOrderData(&OrderState, OrderLocked, OrderPriority, JobOrderCode, CustomerCode, ItemCode, MaterialCode,
                            OrderNotes, UseDeadlineDateTime, DeadLineDateTime, FileData, Data))
        return false;
    return SendCommand(QStringLiteral(R"({"set":"work.order.data","order.code":"%1","data":{%2}})")
                           .arg(JSONEscapeString(OrderCode), Data));
}
