#include "MachineModel.h"

#include "MachineShared.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

using S = QLatin1String;

// Names in the index order of FOverrides: CNCInfo and MoveAxes read the spindle override at index
// 1 and the feed override at index 3.
const char* const OverrideNames[] = {"jog",           "spindle",       "fast",         "feed",
                                     "feed.custom.1", "feed.custom.2", "plasma.power", "plasma.voltage"};
// Setters exist for the first six overrides only.
constexpr int SettableOverrides = 6;
// Axis keys in the order of the six position slots, so index 0 is x and index 5 is c.
const char* const AxisKeys[] = {"x", "y", "z", "a", "b", "c"};

// Time on the wire: 100 ns units since 1601-01-01 UTC.
int64_t ToFileTime(const QDateTime& Time)
{
    // Milliseconds times 10,000 gives 100 ns units. An invalid QDateTime gives 0, not the offset
    // alone.
    return Time.isValid() ? Time.toMSecsSinceEpoch() * 10000 + 116444736000000000LL : 0;
}

QByteArray Reply(const QJsonValue& Result)
{
    // Compact JSON contains no newline, so a reply stays on one line, like the request.
    return QJsonDocument(QJsonObject{{S("res"), Result}}).toJson(QJsonDocument::Compact);
}

// Every refusal has the same shape, so a client can always parse it.
QByteArray ErrorReply(const QString& Message)
{
    return QJsonDocument(QJsonObject{{S("res"), false}, {S("error"), Message}}).toJson(QJsonDocument::Compact);
}

QJsonArray Doubles(const double* Values, int Count)
{
    QJsonArray Array;
    for (int I = 0; I < Count; ++I)
        Array.append(Values[I]);
    return Array;
}

// Accepts integers given as numbers, numeric text or Booleans (true sent as -1 by some clients).
bool IntegerOf(const QJsonValue& Value, qint64& Result)
{
    // A JSON true becomes 1 and false becomes 0; a -1 sent as a number goes through the double
    // branch.
    if (Value.isBool()) {
        Result = Value.toBool() ? 1 : 0;
        return true;
    }
    if (Value.isDouble()) {
        const double Number = Value.toDouble();
        // Fractions are refused, and so are magnitudes above 9e18, which stays below the qint64
        // limit, so the cast cannot overflow: 2.5 fails and 3.0 gives 3.
        if (Number != std::floor(Number) || std::abs(Number) > 9e18)
            return false;
        Result = qint64(Number);
        return true;
    }
    if (Value.isString()) {
        bool Ok = false;
        // Text must be a whole number: "12" gives 12, while "12a" and "" fail.
        Result = Value.toString().toLongLong(&Ok);
        return Ok;
    }
    return false;
}

// Accepts only a bare name: empty, ".", ".." and anything holding a slash or backslash are
// refused, so joining the name to the files folder cannot point outside that folder.
bool IsSafeName(const QString& Name)
{
    return !Name.isEmpty() && Name != u"." && Name != u".." && !Name.contains(u'/') && !Name.contains(u'\\');
}

} // namespace

TMachineModel::TMachineModel(TMachineShared& Shared) : FShared(Shared)
{
    // Starting figures for the eight overrides, in OverrideNames order; the last two are the
    // plasma overrides, which Setter never reaches.
    FOverrides[0] = {100, 0, 100, true, false};
    FOverrides[1] = {100, 50, 120, true, false};
    FOverrides[2] = {100, 0, 100, true, false};
    FOverrides[3] = {100, 0, 150, true, false};
    FOverrides[4] = {100, 0, 150, true, false};
    FOverrides[5] = {100, 0, 150, false, false};
    FOverrides[6] = {0, 0, 100, false, true};
    FOverrides[7] = {0, 0, 100, false, true};
    FPosition = {0, 0, 0, 0, 0, 0};
}

// The current UTC time in wire units, used to stamp orders and log entries.
int64_t TMachineModel::NowFileTime() const
{
    return ToFileTime(QDateTime::currentDateTimeUtc());
}

// Formats elapsed milliseconds as hh:mm:ss with unbounded hours: 3,723,000 ms gives "01:02:03",
// and 100 hours gives "100:00:00", because the field width pads but never cuts.
QString TMachineModel::Clock(int64_t Milliseconds)
{
    const int64_t Seconds = Milliseconds / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(Seconds / 3600, 2, 10, QChar(u'0'))
        .arg((Seconds / 60) % 60, 2, 10, QChar(u'0'))
        .arg(Seconds % 60, 2, 10, QChar(u'0'));
}

// ---------------------------------------------------------------------------------------------- requests

QByteArray TMachineModel::HandleRequest(const QByteArray& Line)
{
    QJsonParseError ParseError;
    const QJsonDocument Document = QJsonDocument::fromJson(Line, &ParseError);
    // Malformed JSON and a top level that is not an object both get the same refusal, and no state
    // changes.
    if (ParseError.error != QJsonParseError::NoError || !Document.isObject())
        return ErrorReply(QStringLiteral("malformed request"));
    const QJsonObject Request = Document.object();

    // "get" is checked first, then "cmd", then "set"; a request holding more than one of these
    // keys is handled as the first one found.
    if (Request.contains(S("get"))) {
        const QString Get = Request.value(S("get")).toString();
        if (Get == u"system.info")
            return Reply(SystemInfo());
        if (Get == u"cnc.info")
            return Reply(CNCInfo());
        if (Get == u"axes.info")
            return Reply(AxesInfo());
        if (Get == u"compile.info")
            return Reply(CompileInfo());
        if (Get == u"enabled.commands")
            return Reply(EnabledCommands());
        if (Get == u"work.info")
            return Reply(WorkInfo());
        if (Get == u"machining.info")
            return Reply(MachiningInfo());
        if (Get == u"analog.inputs" || Get == u"analog.outputs") {
            QJsonArray Values;
            const double Base = Get == u"analog.inputs" ? 0.25 : 0.5;
            for (int I = 0; I < 16; ++I)
                Values.append(I == 0 ? FSpindleActual / 2400.0 : Base * (I % 5));
            return Reply(QJsonObject{{S("value"), Values}});
        }
        if (Get == u"digital.inputs" || Get == u"digital.outputs") {
            QJsonArray Values;
            const bool Inputs = Get == u"digital.inputs";
            // Inputs 0 to 5 mirror each axis's homing bit. Output 0 is on while the spindle turns
            // and output 1 while flood coolant is on. All other channels read 0.
            for (int I = 0; I < 128; ++I)
                Values.append(Inputs ? ((I < 6 && (FHomingMask >> I) & 1) ? 1 : 0)
                                     : ((I == 0 && FSpindleActual > 0) || (I == 1 && FFlood) ? 1 : 0));
            return Reply(QJsonObject{{S("value"), Values}});
        }
        if (Get == u"work.order.code.list")
            return Reply(CodeList(Request.value(S("mode")).toInt(0)));
        if (Get == u"work.order.data") {
            const QString Code = Request.value(S("order.code")).toString();
            // Here only mode 1 searches the archive; any other mode searches the current orders.
            const TOrder* Order = Find(Code, Request.value(S("mode")).toInt(0) == 1);
            if (!Order)
                return ErrorReply(QStringLiteral("no work order ") + Code);
            return Reply(OrderToJson(*Order));
        }
        if (Get == u"work.order.file.list") {
            bool Ok = false;
            const QJsonArray Files =
                FileList(Request.value(S("path")).toString(), Request.value(S("file.filter")).toString(), Ok);
            // An unset files folder, a missing folder and a path outside the served folder all get
            // the same "no such folder" reply.
            return Ok ? Reply(Files) : ErrorReply(QStringLiteral("no such folder"));
        }
        return ErrorReply(QStringLiteral("unknown query: ") + Get);
    }

    QString Error;
    if (Request.contains(S("cmd"))) {
        const QString Name = Request.value(S("cmd")).toString();
        // Command and Setter fill Error when they refuse, and their result picks between
        // Reply(true) and the error reply.
        return Command(Name, Request, Error) ? Reply(true) : ErrorReply(Error);
    }
    if (Request.contains(S("set"))) {
        const QString Name = Request.value(S("set")).toString();
        return Setter(Name, Request, Error) ? Reply(true) : ErrorReply(Error);
    }
    return ErrorReply(QStringLiteral("unknown request"));
}

QJsonObject TMachineModel::SystemInfo() const
{
    QString Version;
    {
        // Only the API version is read from the shared state, and it is copied under the shared
        // mutex; the other fields are fixed text.
        QMutexLocker Lock(&FShared.Mutex);
        Version = FShared.APIVersion;
    }
    return QJsonObject{
        {S("machine.name"), QStringLiteral("Kelvane Simulated Mill")},
        {S("control.software.version"), QStringLiteral("3.2.0")},
        {S("core.version"), QStringLiteral("3.2.0.1")},
        {S("api.server.version"), Version},
        {S("firmware.version"), QStringLiteral("1.8.4")},
        {S("firmware.version.tag"), QStringLiteral("sim")},
        {S("firmware.interface.level"), QStringLiteral("12")},
        {S("order.code"), QStringLiteral("SIM-0001")},
        {S("customer.id"), QStringLiteral("0")},
        {S("serial.number"), QStringLiteral("000000")},
        {S("part.number"), QStringLiteral("KSM-5")},
        {S("customization.number"), QStringLiteral("0")},
        {S("hardware.version"), QStringLiteral("1.0")},
        {S("operative.system"), QStringLiteral("Linux")},
        {S("operative.system.crc"), QStringLiteral("00000000")},
        {S("pld.version"), QStringLiteral("1.0")},
    };
}

QJsonObject TMachineModel::CNCInfo() const
{
    const bool IsRunning = FState == csRun;
    // While idle with simulator mode on, the state is reported as csSimulator; every other state
    // is reported as it is.
    const int ReportedState = (FState == csIdle && FShared.SimulatorMode) ? int(csSimulator) : FState;
    // Targets scale the programmed values by the feed override (index 3) and the spindle override
    // (index 1): a feed of 1500 at 120% gives 1800, and 12,000 rpm at 50% gives 6000, in integer
    // arithmetic for the spindle.
    const double FeedTarget = FFeedProgrammed * FOverrides[3].Value / 100.0;
    const int SpindleTarget = FSpindleProgrammed * FOverrides[1].Value / 100;
    QJsonObject Overrides;
    for (int I = 0; I < 8; ++I) {
        const QString Name = QLatin1String(OverrideNames[I]);
        Overrides.insert(Name, FOverrides[I].Value);
        Overrides.insert(Name + S(".min"), FOverrides[I].Min);
        Overrides.insert(Name + S(".max"), FOverrides[I].Max);
        Overrides.insert(Name + S(".enabled"), FOverrides[I].Enabled);
        // Each override yields five keys, such as "feed", "feed.min", "feed.max", "feed.enabled"
        // and "feed.locked".
        Overrides.insert(Name + S(".locked"), FOverrides[I].Locked);
    }
    // Lubrication counts follow total machine time, with an axis cycle every 600 s and a spindle
    // cycle every 1200 s. At 1,300,000 ms the reply shows 2 axis cycles with 500 s to the next,
    // and 1 spindle cycle with 1100 s to the next.
    return QJsonObject{
        {S("units.mode"), 0},
        {S("axes.mask"), 63},
        {S("state.machine"), ReportedState},
        {S("gcode.line"), FGCodeLine},
        {S("worked.time"), Clock(FProgramWorkedMs)},
        {S("hud.user.message"), FHUDMessage},
        {S("coolant"), QJsonObject{{S("mist"), FMist}, {S("flood"), FFlood}}},
        {S("lube"), QJsonObject{{S("axis.cycles.made"), int(FMachineTime / 600000)},
                                {S("axis.time.to.next.cycle"), int(600 - (FMachineTime / 1000) % 600)},
                                {S("spindle.cycles.made"), int(FMachineTime / 1200000)},
                                {S("spindle.time.to.next.cycle"), int(1200 - (FMachineTime / 1000) % 1200)}}},
        {S("feed"), QJsonObject{{S("programmed"), FFeedProgrammed},
                                {S("target"), FeedTarget},
                                {S("reference"), IsRunning ? FeedTarget : 0.0}}},
        {S("spindle"), QJsonObject{{S("programmed"), FSpindleProgrammed},
                                   {S("target"), SpindleTarget},
                                   {S("actual"), FSpindleActual},
                                   {S("load"), IsRunning ? 35 + int(10 * std::sin(FPathPhase * 3)) : 0},
                                   {S("torque"), IsRunning ? 12 : 0},
                                   {S("direction"), FSpindleDirection},
                                   {S("not.ready"), FState == csInit},
                                   {S("shaft"), 0},
                                   {S("status"), 2},
                                   {S("voltage"), FSpindleActual > 0 ? 380 : 0}}},
        {S("override"), Overrides},
        {S("tool"), QJsonObject{{S("id"), FToolId},
                                {S("slot"), FToolId},
                                {S("slot.enabled"), true},
                                {S("type"), 1},
                                {S("diameter"), 6.0},
                                {S("offset.x"), 0.0},
                                {S("offset.y"), 0.0},
                                {S("offset.z"), 42.5},
                                {S("param.1"), 0.0},
                                {S("param.2"), 0.0},
                                {S("param.3"), 0.0},
                                {S("description"), QStringLiteral("Flat end mill D6")}}},
    };
}

QJsonObject TMachineModel::AxesInfo() const
{
    // Program position is machine position minus the work offset on each axis: X at 150 with an
    // offset of 100 reads 50.
    std::array<double, 6> Program{};
    for (int I = 0; I < 6; ++I)
        Program[std::size_t(I)] = FPosition[std::size_t(I)] - FWorkOffset[std::size_t(I)];
    const double Dynamic[3] = {0, 0, 0};
    // Joint, machine and target positions all report the same figures, because the axes here never
    // lag behind their target.
    return QJsonObject{
        {S("joint.position"), Doubles(FPosition.data(), 6)},
        {S("machine.position"), Doubles(FPosition.data(), 6)},
        {S("program.position"), Doubles(Program.data(), 6)},
        {S("machine.target.position"), Doubles(FPosition.data(), 6)},
        {S("program.target.position"), Doubles(Program.data(), 6)},
        {S("actual.velocity"), Doubles(FVelocity.data(), 6)},
        {S("working.wcs"), int(FWCS)},
        {S("working.offset"), Doubles(FWorkOffset.data(), 6)},
        {S("dynamic.offset"), Doubles(Dynamic, 3)},
        {S("homing.done"), FHomingMask == 63},
        {S("homing.done.mask"), int(FHomingMask)},
    };
}

QJsonObject TMachineModel::CompileInfo() const
{
    return QJsonObject{{S("code"), 0},
                       {S("code.line"), 0},
                       {S("file.line"), 0},
                       {S("file.name"), FProgramName},
                       {S("message"), FCompileMessage},
                       {S("state"), FCompileState}};
}

// Each entry follows from the controller state and from whether program text is loaded; the axis
// masks are 63, allowing all six axes, when idle and 0 otherwise.
QJsonObject TMachineModel::EnabledCommands() const
{
    const bool Idle = FState == csIdle;
    const bool Run = FState == csRun;
    const bool Pause = FState == csPause;
    const bool Loaded = !FProgramText.isEmpty();
    return QJsonObject{
        {S("cnc.continue"), Pause},
        {S("cnc.homing"), Idle ? 63 : 0},
        {S("cnc.jog.command"), Idle ? 63 : 0},
        {S("cnc.mdi.command"), Idle},
        {S("cnc.parameters"), Idle},
        {S("cnc.pause"), Run},
        {S("cnc.resume"), Pause},
        {S("cnc.resume.from.line"), Pause},
        {S("cnc.resume.from.point"), Pause},
        {S("cnc.start"), Idle && Loaded},
        {S("cnc.start.from.line"), Idle && Loaded},
        {S("cnc.start.from.point"), Idle && Loaded},
        {S("cnc.stop"), Run || Pause},
        {S("program.analysis"), Idle && Loaded},
        {S("program.analysis.abort"), FCompileState == 1},
        {S("program.gcode.add.text"), Idle},
        {S("program.gcode.clear"), Idle},
        {S("program.gcode.set.text"), Idle},
        {S("program.load"), Idle},
        {S("program.new"), Idle},
        {S("program.save"), Idle && !FProgramName.isEmpty()},
        {S("program.save.as"), Idle},
        {S("reset.alarms"), FState == csAlarm},
        {S("reset.alarms.history"), true},
        {S("reset.warnings"), true},
        {S("reset.warnings.history"), true},
        {S("set.program.position"), Idle ? 63 : 0},
    };
}

QJsonObject TMachineModel::WorkInfo() const
{
    // Work mode is 1 while automatic production is on, and 0 otherwise.
    return QJsonObject{{S("work.mode"), FShared.AutoRun ? 1 : 0},        {S("active.work.order.code"), FActiveCode},
                       {S("active.work.order.file.index"), FActiveFile}, {S("file.name"), FProgramName},
                       {S("planned.time"), Clock(FProgramPlannedMs)},    {S("worked.time"), Clock(FProgramWorkedMs)}};
}

QJsonObject TMachineModel::MachiningInfo() const
{
    // Figures of the loaded program, derived from its length: enough for a client to show.
    const double Lines = FProgramText.size();
    // Path lengths grow with the line count: a 10-line program gives 125 in fast moves, 480 in
    // feed and 605 in total.
    const double InFast = Lines * 12.5, InFeed = Lines * 48.0;
    QJsonObject Tcp, Joints;
    for (const char* Kind : {"min.", "max.", "length."}) {
        for (int A = 0; A < 6; ++A) {
            // Three kinds for six axes: min is -10 times the axis index, max is 100 plus the
            // index, and length is 100 plus 11 times the index, so "length.b" (index 4) is 144.
            // The TCP extents get only x, y and z.
            const double Value = QLatin1String(Kind) == S("min.")   ? -10.0 * A
                                 : QLatin1String(Kind) == S("max.") ? 100.0 + A
                                                                    : 100.0 + 11 * A;
            if (A < 3)
                Tcp.insert(QLatin1String(Kind) + QLatin1String(AxisKeys[A]), Value);
            Joints.insert(QLatin1String(Kind) + QLatin1String(AxisKeys[A]), Value);
        }
    }
    QJsonArray Tools;
    // Without program text, the used-tool list stays empty.
    if (!FProgramText.isEmpty())
        Tools.append(QJsonObject{{S("id"), FToolId}, {S("in.fast"), InFast}, {S("in.feed"), InFeed}});
    return QJsonObject{
        {S("tool.path"), QJsonObject{{S("in.fast"), InFast},
                                     {S("in.feed"), InFeed},
                                     {S("total.path"), InFast + InFeed},
                                     {S("planned.time"), Clock(FProgramPlannedMs)},
                                     {S("used.tool"), Tools}}},
        {S("tcp.extents.in.fast"), Tcp},
        {S("tcp.extents.in.feed"), Tcp},
        {S("joints.in.fast"), Joints},
        {S("joints.in.feed"), Joints},
    };
}

QJsonArray TMachineModel::CodeList(int Mode) const
{
    QJsonArray List;
    // Each entry is [code, state, revision], with both numbers sent as text; mode 2 lists the
    // archive and any other mode lists the current orders.
    for (const TOrder& Order : Mode == 2 ? FArchive : FOrders)
        List.append(QJsonArray{Order.Code, QString::number(Order.State), QString::number(Order.Revision)});
    return List;
}

QJsonObject TMachineModel::OrderToJson(const TOrder& Order)
{
    QJsonArray Files;
    // Piece counts are cast to qint64, so unsigned 32-bit values are sent without a sign change.
    for (const TFile& File : Order.Files)
        Files.append(QJsonObject{{S("file.name"), File.Name},
                                 {S("file.state"), File.State},
                                 {S("pieces.per.file"), qint64(File.PiecesPerFile)},
                                 {S("requested.pieces"), qint64(File.RequestedPieces)},
                                 {S("produced.pieces"), qint64(File.ProducedPieces)},
                                 {S("discarded.pieces"), qint64(File.DiscardedPieces)}});
    QJsonArray Log;
    for (const TLogItem& Item : Order.Log)
        Log.append(QJsonObject{{S("log.id"), Item.ID},
                               {S("log.datetime"), QString::number(Item.DateTime)},
                               {S("log.info.1"), Item.Info1},
                               {S("log.info.2"), Item.Info2}});
    // File times exceed the 53 bits a JSON double keeps exactly, so they travel as numeric text.
    return QJsonObject{
        {S("revision.number"), qint64(Order.Revision)},
        {S("order.state"), Order.State},
        {S("order.locked"), Order.Locked},
        {S("order.code"), Order.Code},
        {S("order.priority"), Order.Priority},
        {S("job.order.code"), Order.JobOrderCode},
        {S("customer.code"), Order.CustomerCode},
        {S("item.code"), Order.ItemCode},
        {S("material.code"), Order.MaterialCode},
        {S("order.notes"), Order.Notes},
        {S("files"), Files},
        {S("use.deadline.datetime"), Order.UseDeadline},
        {S("creation.datetime"), QString::number(Order.Creation)},
        {S("deadline.datetime"), QString::number(Order.Deadline)},
        {S("reception.datetime"), QString::number(Order.Reception)},
        {S("acceptance.datetime"), QString::number(Order.Acceptance)},
        {S("begin.datetime"), QString::number(Order.Begin)},
        {S("end.datetime"), QString::number(Order.End)},
        {S("archived.datetime"), QString::number(Order.ArchivedAt)},
        {S("time.for.setup"), qint64(Order.TimeForSetup)},
        {S("time.for.idle"), qint64(Order.TimeForIdle)},
        {S("time.for.work"), qint64(Order.TimeForWork)},
        {S("time.total"), qint64(Order.TimeTotal)},
        {S("operator.notes"), Order.OperatorNotes},
        {S("log.items"), Log},
    };
}

QJsonArray TMachineModel::FileList(const QString& Path, const QString& Filter, bool& Ok) const
{
    // Ok stays false for an unset root or a path that resolves outside it, and the caller then
    // ignores the empty array.
    Ok = false;
    QString Root;
    {
        QMutexLocker Lock(&FShared.Mutex);
        Root = FShared.FilesFolder;
    }
    if (Root.isEmpty())
        return {};
    // canonicalPath resolves "..", symbolic links and missing paths (a missing path gives an empty
    // string), so "../x" resolves above the root and fails the test below. Appending '/' to Base
    // keeps a sibling such as "files2" from passing as a child of "files".
    const QString Base = QDir(Root).canonicalPath();
    const QString Folder = QDir(QDir(Base).filePath(Path)).canonicalPath();
    // Only the served folder and what lies below it.
    if (Base.isEmpty() || Folder.isEmpty() || !(Folder == Base || Folder.startsWith(Base + u'/')))
        return {};
    QStringList Masks;
    // The filter splits at ';' or ',': "*.nc; *.txt,," gives "*.nc" and "*.txt", and "*.*" becomes
    // "*" so names without a dot also match. An empty filter leaves no masks, which lists every
    // file.
    for (const QString& Mask : Filter.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts)) {
        const QString Trimmed = Mask.trimmed();
        if (!Trimmed.isEmpty())
            Masks.append(Trimmed == u"*.*" ? QStringLiteral("*") : Trimmed);
    }
    QJsonArray Result;
    const QDir Dir(Folder);
    const auto Entry = [&Result](const QFileInfo& Info, int Type) {
        // Folders report size 0, and the creation time falls back to the metadata change time
        // where the file system keeps no birth time.
        Result.append(QJsonObject{
            {S("type"), Type},
            {S("name"), Info.fileName()},
            {S("size"), Type == 0 ? 0 : Info.size()},
            {S("creation.datetime"),
             QString::number(ToFileTime(Info.birthTime().isValid() ? Info.birthTime() : Info.metadataChangeTime()))},
            {S("last.access.datetime"), QString::number(ToFileTime(Info.lastRead()))},
            {S("last.write.datetime"), QString::number(ToFileTime(Info.lastModified()))}});
    };
    // Folders are listed first and are not filtered by the masks; files follow, sorted by name.
    for (const QFileInfo& Info : Dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        Entry(Info, 0);
    for (const QFileInfo& Info : Dir.entryInfoList(Masks, QDir::Files, QDir::Name))
        Entry(Info, 1);
    Ok = true;
    return Result;
}

// ---------------------------------------------------------------------------------------------- commands

bool TMachineModel::Command(const QString& Name, const QJsonObject& Request, QString& Error)
{
    const bool Idle = FState == csIdle;
    // Refuse sets the message and returns false, so "Check || Refuse(...)" yields the result in
    // one expression.
    const auto Refuse = [&Error](const QString& Why) {
        Error = Why;
        return false;
    };
    if (Name == u"work.order.add")
        return AddOrder(Request, Error);
    if (Name == u"work.order.delete") {
        const QString Code = Request.value(S("order.code")).toString();
        // Only current orders are found, so an archived order can never be deleted.
        TOrder* Order = FindCurrent(Code);
        if (!Order)
            return Refuse(QStringLiteral("no work order ") + Code);
        // An active or running order, or the one holding the active code, stays.
        if (Order->State == Active || Order->State == Running || Code == FActiveCode)
            return Refuse(QStringLiteral("the work order is in production"));
        // Removes every entry with the code; AddOrder keeps codes unique, so this is at most one.
        FOrders.removeIf([&Code](const TOrder& O) { return O.Code == Code; });
        FOrdersChanged = true;
        return true;
    }
    if (Name == u"cnc.start" || Name == u"cnc.start.from.line" || Name == u"cnc.start.from.point") {
        if (!Idle || FProgramText.isEmpty())
            return Refuse(QStringLiteral("cannot start now"));
        FState = csRun;
        FGCodeLine = Name == u"cnc.start" ? 1 : qMax(1, Request.value(S("line")).toInt(1));
        FProgramWorkedMs = 0;
        return true;
    }
    if (Name == u"cnc.pause") {
        if (FState != csRun)
            return Refuse(QStringLiteral("not running"));
        FState = csPause;
        return true;
    }
    if (Name == u"cnc.continue" || Name == u"cnc.resume" || Name == u"cnc.resume.from.line" ||
        Name == u"cnc.resume.from.point") {
        if (FState != csPause)
            return Refuse(QStringLiteral("not paused"));
        if (Request.contains(S("line")))
            FGCodeLine = qMax(1, Request.value(S("line")).toInt(FGCodeLine));
        FState = csRun;
        return true;
    }
    if (Name == u"cnc.stop") {
        if (FState != csRun && FState != csPause)
            return Refuse(QStringLiteral("not running"));
        FState = csIdle;
        // Clearing the cycle flag means RunProductionCycle does not treat this as an interrupted
        // run; on a later automatic step, the cycle loop starts the first file with pieces left
        // again.
        FCycleRunning = false;
        return true;
    }
    if (Name == u"cnc.homing") {
        if (!Idle)
            return Refuse(QStringLiteral("homing needs the idle state"));
        // The mask must be present and be an integer, but its value picks no axes: Advance sets
        // all six homing bits once 2000 ms have passed.
        qint64 Mask = 0;
        if (!IntegerOf(Request.value(S("axes.mask")), Mask))
            return Refuse(QStringLiteral("axes.mask missing"));
        FHomingMask = 0;
        FState = csHoming;
        // Resetting the state timer makes Advance count the 2000 ms of homing from this moment.
        FStateTime = 0;
        return true;
    }
    if (Name == u"cnc.jog.command") {
        if (!Idle && FState != csJog)
            return Refuse(QStringLiteral("jog needs the idle state"));
        qint64 Command = 0;
        // Jogging moves nothing; the command succeeds as soon as its "command" value is an
        // integer.
        return IntegerOf(Request.value(S("command")), Command) || Refuse(QStringLiteral("command missing"));
    }
    if (Name == u"cnc.mdi.command") {
        if (!Idle || !Request.value(S("command")).isString())
            return Refuse(QStringLiteral("MDI needs the idle state and a command"));
        FHUDMessage = QStringLiteral("MDI: ") + Request.value(S("command")).toString();
        return true;
    }
    if (Name == u"program.analysis") {
        if (!Idle || FProgramText.isEmpty())
            return Refuse(QStringLiteral("nothing to analyse"));
        // The analysis finishes at once, with compile state 2 and a message naming the requested
        // mode.
        FCompileState = 2;
        FCompileMessage = QStringLiteral("analysis (%1) completed").arg(Request.value(S("mode")).toString());
        return true;
    }
    if (Name == u"program.analysis.abort") {
        FCompileState = 0;
        FCompileMessage = QStringLiteral("analysis aborted");
        return true;
    }
    if (Name == u"program.new" || Name == u"program.gcode.clear") {
        if (!Idle)
            return Refuse(QStringLiteral("the program is in use"));
        // program.new also forgets the name, while gcode.clear keeps it, so program.save can still
        // write the emptied text back.
        if (Name == u"program.new")
            FProgramName.clear();
        FProgramText.clear();
        FProgramPlannedMs = 0;
        return true;
    }
    if (Name == u"program.gcode.set.text" || Name == u"program.gcode.add.text") {
        if (!Idle || !Request.value(S("text")).isString())
            return Refuse(QStringLiteral("the program is in use"));
        if (Name == u"program.gcode.set.text")
            FProgramText.clear();
        // The text splits at newlines into program lines, and the planned time is 250 ms per line:
        // adding "a\nb" to a one-line program gives 3 lines and 750 ms.
        FProgramText += Request.value(S("text")).toString().split(u'\n');
        FProgramPlannedMs = FProgramText.size() * 250;
        return true;
    }
    if (Name == u"program.load") {
        if (!Idle)
            return Refuse(QStringLiteral("the program is in use"));
        // StartProgram refuses empty names and unreadable files, and both come back as "no such
        // program".
        return StartProgram(Request.value(S("name")).toString()) || Refuse(QStringLiteral("no such program"));
    }
    if (Name == u"program.save" || Name == u"program.save.as") {
        // save writes under the current name and save.as under "file.name". Either name must pass
        // IsSafeName, so a program without a name cannot be saved with program.save.
        const QString FileName = Name == u"program.save" ? FProgramName : Request.value(S("file.name")).toString();
        QString Root;
        {
            QMutexLocker Lock(&FShared.Mutex);
            Root = FShared.FilesFolder;
        }
        if (!Idle || !IsSafeName(FileName) || Root.isEmpty())
            return Refuse(QStringLiteral("cannot save the program"));
        QFile File(QDir(Root).filePath(FileName));
        if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return Refuse(QStringLiteral("cannot write ") + FileName);
        // Lines are joined with '\n' and written as UTF-8, matching the split that StartProgram
        // does when the file is loaded again.
        File.write(FProgramText.join(u'\n').toUtf8());
        FProgramName = FileName;
        return true;
    }
    // Outside the periodic alarm's own recovery, this is the only way out of csAlarm; it also
    // clears the HUD message.
    if (Name == u"reset.alarms") {
        if (FState != csAlarm)
            return Refuse(QStringLiteral("no alarm"));
        FState = csIdle;
        FHUDMessage.clear();
        return true;
    }
    // Accepted with no effect, because the model keeps no alarm or warning history.
    if (Name == u"reset.alarms.history" || Name == u"reset.warnings" || Name == u"reset.warnings.history")
        return true;
    return Refuse(QStringLiteral("unknown command: ") + Name);
}

bool TMachineModel::Setter(const QString& Name, const QJsonObject& Request, QString& Error)
{
    if (Name == u"work.order.data")
        return SetOrderData(Request, Error);
    if (Name == u"override") {
        const QString Which = Request.value(S("name")).toString();
        qint64 Value = 0;
        // Only the first six names can be set; a plasma override name falls through to "unknown
        // override".
        for (int I = 0; I < SettableOverrides; ++I) {
            if (Which != QLatin1String(OverrideNames[I]))
                continue;
            TOverride& Override = FOverrides[std::size_t(I)];
            // An override that is disabled or locked, or a value that is not an integer, is
            // refused without changing anything.
            if (!Override.Enabled || Override.Locked || !IntegerOf(Request.value(S("value")), Value)) {
                Error = QStringLiteral("override refused");
                return false;
            }
            // Values outside the override's range are clamped, not refused, so a value above its
            // maximum is stored as that maximum.
            Override.Value = int(std::clamp(Value, qint64(Override.Min), qint64(Override.Max)));
            return true;
        }
        Error = QStringLiteral("unknown override: ") + Which;
        return false;
    }
    if (Name == u"program.position") {
        const QJsonObject Data = Request.value(S("data")).toObject();
        // Accepted only while idle and with a non-empty "data" object.
        if (FState != csIdle || Data.isEmpty()) {
            Error = QStringLiteral("program position refused");
            return false;
        }
        for (int A = 0; A < 6; ++A) {
            const QJsonValue Value = Data.value(QLatin1String(AxisKeys[A]));
            // Each axis given as a number gets the offset that makes its program position equal
            // that number: X at 150 set to 50 gives an offset of 100. Missing and non-numeric axes
            // keep their offset.
            if (Value.isDouble())
                FWorkOffset[std::size_t(A)] = FPosition[std::size_t(A)] - Value.toDouble();
        }
        return true;
    }
    Error = QStringLiteral("unknown setter: ") + Name;
    return false;
}

// ---------------------------------------------------------------------------------------------- work orders

TMachineModel::TOrder* TMachineModel::FindCurrent(const QString& Code)
{
    // A linear search of the current orders by exact code; the pointer stays valid only until
    // FOrders is next changed.
    for (TOrder& Order : FOrders)
        if (Order.Code == Code)
            return &Order;
    return nullptr;
}

const TMachineModel::TOrder* TMachineModel::Find(const QString& Code, bool InArchive) const
{
    // Searches one list only, the archive or the current orders, never both.
    for (const TOrder& Order : InArchive ? FArchive : FOrders)
        if (Order.Code == Code)
            return &Order;
    return nullptr;
}

void TMachineModel::Touch(TOrder& Order)
{
    // Every content, file or state change bumps the revision that CodeList reports and raises the
    // flag that TakeOrdersChanged returns.
    ++Order.Revision;
    FOrdersChanged = true;
}

void TMachineModel::Log(TOrder& Order, int ID, const QString& Info1, const QString& Info2)
{
    // Each log entry is stamped with the current time in wire units.
    Order.Log.append({ID, NowFileTime(), Info1, Info2});
}

bool TMachineModel::AddOrder(const QJsonObject& Request, QString& Error)
{
    const QString Code = Request.value(S("order.code")).toString();
    // A code that is blank after trimming, or already used by a current or archived order, is
    // refused, so codes stay unique across both lists.
    if (Code.trimmed().isEmpty() || FindCurrent(Code) || Find(Code, true)) {
        Error = QStringLiteral("order code empty or already used");
        return false;
    }
    TOrder Order;
    Order.Code = Code;
    // Creation is stamped before the fields are applied; a refusal from ApplyOrderFields returns
    // before the append, so nothing is added.
    Order.Creation = NowFileTime();
    if (!ApplyOrderFields(Order, Request.value(S("data")).toObject(), Error))
        return false;
    FOrders.append(Order);
    FOrdersChanged = true;
    return true;
}

bool TMachineModel::ApplyOrderFields(TOrder& Order, const QJsonObject& Data, QString& Error)
{
    // Validate everything first: a refused request changes nothing.
    TOrder Changed = Order;
    // One scratch integer is shared by every Integer call below.
    qint64 Number = 0;
    // An absent key leaves the field as it is; a present key must be an integer within Min and
    // Max. decltype(+Field) gives the field's type after promotion, which the cast then uses.
    const auto Integer = [&](const char* Key, auto& Field, qint64 Min, qint64 Max) {
        if (!Data.contains(QLatin1String(Key)))
            return true;
        if (!IntegerOf(Data.value(QLatin1String(Key)), Number) || Number < Min || Number > Max) {
            Error = QStringLiteral("bad value for ") + QLatin1String(Key);
            return false;
        }
        Field = decltype(+Field)(Number);
        return true;
    };
    // An absent key leaves the field as it is; a present key must hold a string.
    const auto Text = [&](const char* Key, QString& Field) {
        if (!Data.contains(QLatin1String(Key)))
            return true;
        if (!Data.value(QLatin1String(Key)).isString()) {
            Error = QStringLiteral("bad value for ") + QLatin1String(Key);
            return false;
        }
        Field = Data.value(QLatin1String(Key)).toString();
        return true;
    };
    // Locked and UseDeadline pass through 64-bit temporaries so that -1, 0 and 1 are accepted; any
    // non-zero value means true, so -1 gives true.
    qint64 Locked = Changed.Locked, UseDeadline = Changed.UseDeadline;
    // The checks stop at the first bad key, whose name ends up in Error. All writes so far went to
    // Changed, so the order is untouched.
    if (!Integer("order.locked", Locked, -1, 1) || !Integer("order.priority", Changed.Priority, 0, 4) ||
        !Text("job.order.code", Changed.JobOrderCode) || !Text("customer.code", Changed.CustomerCode) ||
        !Text("item.code", Changed.ItemCode) || !Text("material.code", Changed.MaterialCode) ||
        !Text("order.notes", Changed.Notes) || !Integer("use.deadline.datetime", UseDeadline, -1, 1) ||
        !Integer("deadline.datetime", Changed.Deadline, 0, std::numeric_limits<qint64>::max()))
        return false;
    Changed.Locked = Locked != 0;
    Changed.UseDeadline = UseDeadline != 0;
    if (Data.contains(S("files"))) {
        const QJsonArray Files = Data.value(S("files")).toArray();
        // At most eight entries, filling the slots from 0 in order; slots past the sent entries
        // keep their content, so sending two files to an order with three keeps the third.
        if (Files.size() > 8) {
            Error = QStringLiteral("more than eight files");
            return false;
        }
        for (qsizetype F = 0; F < Files.size(); ++F) {
            const QJsonObject File = Files.at(F).toObject();
            TFile& Slot = Changed.Files[std::size_t(F)];
            qint64 Pieces = 0, Requested = 0;
            // Each entry needs a string name and two integer counts from 0 to UINT32_MAX; produced
            // and discarded counts are never taken from the request.
            if (!File.value(S("file.name")).isString() || !IntegerOf(File.value(S("pieces.per.file")), Pieces) ||
                !IntegerOf(File.value(S("requested.pieces")), Requested) || Pieces < 0 || Requested < 0 ||
                Pieces > UINT32_MAX || Requested > UINT32_MAX) {
                Error = QStringLiteral("bad file entry");
                return false;
            }
            Slot.Name = File.value(S("file.name")).toString();
            Slot.PiecesPerFile = uint32_t(Pieces);
            Slot.RequestedPieces = uint32_t(Requested);
        }
    }
    // Only after every check has passed is the result copied back.
    Order = Changed;
    return true;
}

bool TMachineModel::SetOrderData(const QJsonObject& Request, QString& Error)
{
    const QString Code = Request.value(S("order.code")).toString();
    TOrder* Order = FindCurrent(Code);
    if (!Order) {
        Error = QStringLiteral("no work order ") + Code;
        return false;
    }
    QJsonObject Data = Request.value(S("data")).toObject();
    // take removes "order.state", so only the remaining keys count as content: a request holding
    // only a new state skips the draft-or-edit check.
    const QJsonValue NewState = Data.take(S("order.state"));
    if (!Data.isEmpty()) {
        // The order's content changes only while it is prepared.
        if (Order->State != Draft && Order->State != Edit) {
            Error = QStringLiteral("the work order is not in draft or edit");
            return false;
        }
        if (!ApplyOrderFields(*Order, Data, Error))
            return false;
        // A content change bumps the revision here; if a state change follows, ChangeOrderState
        // bumps it again, so one request can raise it by two.
        Touch(*Order);
    }
    if (NewState.isUndefined())
        return true;
    qint64 State = 0;
    // Only states from Draft to Archived pass; ChangeOrderState then checks the transition itself.
    if (!IntegerOf(NewState, State) || State < Draft || State > Archived) {
        Error = QStringLiteral("bad order state");
        return false;
    }
    return ChangeOrderState(*Order, int(State), Error);
}

bool TMachineModel::ChangeOrderState(TOrder& Order, int NewState, QString& Error)
{
    // Setting the current state again succeeds with no effect and no revision bump.
    if (Order.State == NewState)
        return true;
    // Accepted[s] lists the states reachable from state s, indexed as the trailing comments show:
    // Running may go back to Ready or Active, or on to Completed, and Archived goes nowhere.
    static const QList<int> Accepted[] = {
        {Edit, Released},           // Draft
        {Draft},                    // Edit
        {Ready},                    // Released
        {Active},                   // Ready
        {Ready, Running},           // Active
        {Ready, Active, Completed}, // Running
        {Ready, Archived},          // Completed
        {},                         // Archived
    };
    if (!Accepted[Order.State].contains(NewState)) {
        Error = QStringLiteral("state change %1 -> %2 refused").arg(Order.State).arg(NewState);
        return false;
    }
    // Only one order can be active at a time; activating the order that already holds the active
    // code is allowed.
    if (NewState == Active && !FActiveCode.isEmpty() && FActiveCode != Order.Code) {
        Error = QStringLiteral("another work order is active");
        return false;
    }
    const QString Code = Order.Code;
    if (FShared.Verbose) {
        static const char* const Names[] = {"draft",  "edit",    "released",  "ready",
                                            "active", "running", "completed", "archived"};
        std::fprintf(stderr, "work order %s: %s -> %s\n", qPrintable(Code), Names[Order.State], Names[NewState]);
    }
    Order.State = NewState;
    // Returning the active order to Ready closes its open file, logs the deactivation and frees
    // the active slot; a production cycle in progress is cut and the controller goes idle.
    if (NewState == Ready && Code == FActiveCode) {
        if (FActiveFile >= 0)
            SetFileState(Order, FActiveFile, 0);
        Log(Order, LogDeactivated);
        FActiveCode.clear();
        FActiveFile = -1;
        if (FCycleRunning) {
            FCycleRunning = false;
            FState = csIdle;
        }
    }
    // The first move to Ready stamps the acceptance time, and the reception time too when it is
    // still 0.
    if (NewState == Ready && Order.Acceptance == 0) {
        Order.Reception = Order.Reception ? Order.Reception : NowFileTime();
        Order.Acceptance = NowFileTime();
    }
    if (NewState == Active) {
        // Begin keeps the time of the first activation.
        if (Order.Begin == 0)
            Order.Begin = NowFileTime();
        FActiveCode = Code;
        Log(Order, LogActivated);
    }
    // In any state except Running and Completed, every file's state is reset to 0 without logging;
    // Running back to Active, for example, closes the files.
    if (NewState != Running && NewState != Completed) {
        for (TFile& File : Order.Files)
            File.State = 0;
        if (Code == FActiveCode)
            FActiveFile = -1;
    }
    if (NewState == Completed) {
        // Completion stamps End and restarts CompletedFor, which RunProductionCycle counts up
        // towards the archive pause.
        Order.End = NowFileTime();
        Order.CompletedFor = 0;
        if (Code == FActiveCode) {
            FActiveCode.clear();
            FActiveFile = -1;
        }
    }
    Touch(Order);
    // The revision is bumped before the move, so the archived copy keeps the bumped revision.
    if (NewState == Archived)
        ArchiveOrder(Code);
    return true;
}

void TMachineModel::SetFileState(TOrder& Order, int Index, int State)
{
    // An index outside 0 to 7, or a state equal to the current one, changes nothing: no log and no
    // revision bump.
    if (Index < 0 || Index > 7 || Order.Files[std::size_t(Index)].State == State)
        return;
    const bool IsActive = Order.Code == FActiveCode;
    const QString Name = Order.Files[std::size_t(Index)].Name;
    // Logging and FActiveFile follow only the active order. State 2 is the one RunProductionCycle
    // counts as work time; other orders' files just change state.
    if (State == 0 && IsActive) {
        Log(Order, LogFileClosed, Name);
        FActiveFile = -1;
    } else if (State == 1 && IsActive) {
        Log(Order, LogFileOpened, Name);
        FActiveFile = Index;
    } else if (State == 2 && IsActive) {
        FActiveFile = Index;
    }
    Order.Files[std::size_t(Index)].State = State;
    Touch(Order);
}

void TMachineModel::ArchiveOrder(const QString& Code)
{
    // Moves the first current order with the code to the end of the archive, stamping its archive
    // time and logging the move.
    for (qsizetype I = 0; I < FOrders.size(); ++I) {
        if (FOrders[I].Code != Code)
            continue;
        TOrder Order = FOrders.takeAt(I);
        Order.ArchivedAt = NowFileTime();
        Log(Order, LogArchived);
        FArchive.append(Order);
        FOrdersChanged = true;
        return;
    }
}

bool TMachineModel::TakeOrdersChanged()
{
    // Read and clear, so each batch of changes is reported to exactly one caller.
    const bool Changed = FOrdersChanged;
    FOrdersChanged = false;
    return Changed;
}

// ---------------------------------------------------------------------------------------------- time

void TMachineModel::RaiseAlarm(const QString& Message)
{
    // An alarm stops the production cycle and the spindle at once, but leaves every order's state
    // as it was.
    FState = csAlarm;
    FHUDMessage = Message;
    FCycleRunning = false;
    FSpindleActual = 0;
}

bool TMachineModel::StartProgram(const QString& FileName)
{
    QString Root;
    {
        QMutexLocker Lock(&FShared.Mutex);
        Root = FShared.FilesFolder;
    }
    // Any name containing "..", even "a..nc", is refused; unlike IsSafeName, names with subfolders
    // are allowed.
    if (Root.isEmpty() || FileName.isEmpty() || FileName.contains(u".."))
        return false;
    QFile File(QDir(Root).filePath(FileName));
    if (!File.open(QIODevice::ReadOnly))
        return false;
    FProgramName = FileName;
    // The planned time here is the shared piece time, not 250 ms per line as with set.text.
    FProgramText = QString::fromUtf8(File.readAll()).split(u'\n');
    FProgramPlannedMs = FShared.PieceTimeMs;
    FProgramWorkedMs = 0;
    // The G-code line stays at 0 until the program runs.
    FGCodeLine = 0;
    FCompileState = 2;
    FCompileMessage = QStringLiteral("ok");
    return true;
}

// Steps of zero or less do nothing. The order below matters: production runs last, so it sees any
// alarm or motion state set earlier in the same step.
void TMachineModel::Advance(int64_t Milliseconds)
{
    if (Milliseconds <= 0)
        return;
    FMachineTime += Milliseconds;
    FStateTime += Milliseconds;
    // Start-up lasts 1500 ms of simulated time; homing lasts 2000 ms, then sets all six homing
    // bits and returns the axes to the origin.
    if (FState == csInit && FStateTime >= 1500)
        FState = csIdle;
    if (FState == csHoming && FStateTime >= 2000) {
        FHomingMask = 63;
        FPosition = {0, 0, 0, 0, 0, 0};
        FState = csIdle;
    }
    RunPeriodicAlarm(Milliseconds);
    MoveAxes(Milliseconds);
    RunProductionCycle(Milliseconds);
}

void TMachineModel::RunPeriodicAlarm(int64_t Milliseconds)
{
    // A period of zero or less turns the periodic alarm off.
    const int64_t every = FShared.AlarmEveryMs;
    if (every <= 0)
        return;
    if (FPeriodicAlarm) {
        if (FState != csAlarm) {
            FPeriodicAlarm = false; // reset by a command
        } else if (FStateTime >= std::clamp<int64_t>(every / 10, 5000, 600000)) {
            FPeriodicAlarm = false;
            FState = csIdle;
            FStateTime = 0;
            FHUDMessage.clear();
        }
        // The alarm clock stops while a periodic alarm is pending.
        return;
    }
    FAlarmClockMs += Milliseconds;
    // The clock keeps counting during start-up or another alarm, and the alarm fires on the first
    // allowed step after the period is reached.
    if (FAlarmClockMs >= every && FState != csInit && FState != csAlarm) {
        FAlarmClockMs = 0;
        RaiseAlarm(QStringLiteral("Axis drive fault (simulated)"));
        FStateTime = 0;
        FPeriodicAlarm = true;
    }
}

void TMachineModel::MoveAxes(int64_t Milliseconds)
{
    const bool IsRunning = FState == csRun;
    // While running, the programmed spindle and feed take fixed values; otherwise they are 0.
    FSpindleProgrammed = IsRunning ? 12000 : 0;
    FFeedProgrammed = IsRunning ? 1500.0 : 0.0;
    FFlood = IsRunning;
    // The spindle ramps towards its target instead of jumping.
    const int Target = FSpindleProgrammed * FOverrides[1].Value / 100;
    // The spindle changes by 20 rpm per millisecond, so reaching 12,000 rpm from rest at 100%
    // takes 600 ms.
    const int Step = int(Milliseconds * 20);
    FSpindleActual =
        FSpindleActual < Target ? qMin(Target, FSpindleActual + Step) : qMax(Target, FSpindleActual - Step);
    // 1 stopped, 2 clockwise: programs here always cut turning clockwise.
    FSpindleDirection = FSpindleActual > 0 ? 2 : 1;
    if (!IsRunning) {
        FVelocity.fill(0);
        return;
    }
    // A pocket outline traced again and again: a circle in X/Y with a gentle Z wave.
    const std::array<double, 6> Before = FPosition;
    const double Speed = FOverrides[3].Value / 100.0;
    // The phase advances one radian per simulated second at 100% feed override, and 1.5 at 150%. X
    // and Y trace a circle of radius 60 around (150, 100), while Z swings between -50 and -46.
    FPathPhase += Milliseconds / 1000.0 * Speed;
    FPosition[0] = 150 + 60 * std::cos(FPathPhase);
    FPosition[1] = 100 + 60 * std::sin(FPathPhase);
    FPosition[2] = -48 + 2 * std::sin(FPathPhase / 3);
    for (std::size_t A = 0; A < 6; ++A)
        FVelocity[A] = (FPosition[A] - Before[A]) * 60000.0 / double(Milliseconds);
    FProgramWorkedMs += Milliseconds;
    if (!FProgramText.isEmpty())
        FGCodeLine = 1 + int((FProgramWorkedMs / 200) % FProgramText.size());
}

TMachineModel::TOrder* TMachineModel::NextReleasedOrder()
{
    // Picks the released order with the highest priority; the strict comparison keeps the first in
    // list order on a tie.
    TOrder* Best = nullptr;
    for (TOrder& Order : FOrders)
        if (Order.State == Released && (!Best || Order.Priority > Best->Priority))
            Best = &Order;
    return Best;
}

void TMachineModel::RunProductionCycle(int64_t Milliseconds)
{
    if (FShared.AutoRun) {
        // Completed orders go to the archive after a pause, so the operator can see them finish.
        QStringList ToArchive;
        // Codes are collected first and archived afterwards, because archiving removes the order
        // from FOrders, which must not happen while the loop is walking the list.
        for (TOrder& Order : FOrders)
            if (Order.State == Completed && (Order.CompletedFor += Milliseconds) >= FShared.ArchivePauseMs)
                ToArchive.append(Order.Code);
        for (const QString& Code : ToArchive) {
            QString Error;
            if (TOrder* Order = FindCurrent(Code))
                ChangeOrderState(*Order, Archived, Error);
        }
    }

    // Time accounting runs whatever the automatic mode and controller state: with no open file the
    // time is idle, with file state 2 while running it is work, and anything else is setup.
    TOrder* Order = FActiveCode.isEmpty() ? nullptr : FindCurrent(FActiveCode);
    if (Order) {
        Order->TimeTotal += Milliseconds;
        if (FActiveFile < 0)
            Order->TimeForIdle += Milliseconds;
        else if (Order->Files[std::size_t(FActiveFile)].State == 2 && FState == csRun)
            Order->TimeForWork += Milliseconds;
        else
            Order->TimeForSetup += Milliseconds;
    }
    // Automatic steps happen only with automatic production on and in a state that can run.
    if (!FShared.AutoRun || FState == csAlarm || FState == csPause || FState == csInit || FState == csHoming)
        return;

    QString Error;
    if (!Order) {
        if (FState != csIdle)
            return;
        // With no active order and the controller idle, the top released order goes to Ready and
        // then to Active; its first file starts on a later step.
        TOrder* Next = NextReleasedOrder();
        if (!Next)
            return;
        ChangeOrderState(*Next, Ready, Error);
        ChangeOrderState(*Next, Active, Error);
        return;
    }
    if (FCycleRunning) {
        if (FState != csRun) {
            // Stopped from outside: the run counts as stopped, the file stays open.
            FCycleRunning = false;
            Log(*Order, LogFileStopped, Order->Files[std::size_t(FActiveFile)].Name);
            SetFileState(*Order, FActiveFile, 1);
            if (Order->State == Running)
                ChangeOrderState(*Order, Active, Error);
            return;
        }
        // Each step counts down the piece timer; a step that reaches or passes zero finishes one
        // run of the file.
        FPieceLeftMs -= Milliseconds;
        if (FPieceLeftMs > 0)
            return;
        TFile& File = Order->Files[std::size_t(FActiveFile)];
        // Each run adds PiecesPerFile: with 5 per run and 12 requested, the counts go 5, 10, 15,
        // and the file finishes after the third run.
        File.ProducedPieces += File.PiecesPerFile;
        Touch(*Order);
        if (File.ProducedPieces < File.RequestedPieces) {
            FPieceLeftMs = FShared.PieceTimeMs;
            FProgramWorkedMs = 0;
            return;
        }
        Log(*Order, LogFileFinished, File.Name);
        FCycleRunning = false;
        FState = csIdle;
        // Closing the file leaves the controller idle, so the next step's loop picks the next file
        // with pieces left.
        SetFileState(*Order, FActiveFile, 0);
        return;
    }
    if (FState != csIdle)
        return;
    // The next slot with work left; none left means the order is done.
    for (int F = 0; F < 8; ++F) {
        TFile& File = Order->Files[std::size_t(F)];
        // Slots with a blank name, or with enough pieces produced, are skipped.
        if (File.Name.trimmed().isEmpty() || File.ProducedPieces >= File.RequestedPieces)
            continue;
        if (Order->State == Active)
            ChangeOrderState(*Order, Running, Error);
        // The file is opened, then logged as started, then moved to state 2, which
        // RunProductionCycle counts as working time.
        SetFileState(*Order, F, 1);
        // A missing program file is produced anyway: the simulator has no real spindle to protect.
        if (!StartProgram(File.Name)) {
            FProgramName = File.Name;
            FProgramText = QStringList{QStringLiteral("G0 X0 Y0")};
            FProgramPlannedMs = FShared.PieceTimeMs;
        }
        Log(*Order, LogFileStarted, File.Name);
        SetFileState(*Order, F, 2);
        FState = csRun;
        FProgramWorkedMs = 0;
        FPieceLeftMs = FShared.PieceTimeMs;
        FCycleRunning = true;
        return;
    }
    // With no file left, an Active order first moves to Running, because the table gives Active no
    // direct path to Completed.
    if (Order->State == Active)
        ChangeOrderState(*Order, Running, Error);
    ChangeOrderState(*Order, Completed, Error);
}

// ---------------------------------------------------------------------------------------------- state file

QJsonObject TMachineModel::SaveState() const
{
    // Orders are saved in the same shape as the wire format, plus "completed.for", so the archive
    // pause survives a restart.
    const auto Save = [](const QList<TOrder>& Orders) {
        QJsonArray Array;
        for (const TOrder& Order : Orders) {
            QJsonObject Json = OrderToJson(Order);
            Json.insert(S("completed.for"), qint64(Order.CompletedFor));
            Array.append(Json);
        }
        return Array;
    };
    return QJsonObject{{S("orders"), Save(FOrders)}, {S("archive"), Save(FArchive)}};
}

bool TMachineModel::LoadState(const QJsonObject& State)
{
    // Fills local lists, and an order without a code fails the whole load; because FOrders and
    // FArchive are replaced only after both lists load, a failed load leaves the model unchanged.
    const auto Load = [](const QJsonArray& Array, QList<TOrder>& Orders) {
        for (const QJsonValue& Value : Array) {
            const QJsonObject J = Value.toObject();
            TOrder O;
            O.Code = J.value(S("order.code")).toString();
            if (O.Code.isEmpty())
                return false;
            // Defaults for missing keys: revision 1, priority 2, and 1 piece per file with 1
            // requested.
            O.Revision = uint32_t(J.value(S("revision.number")).toInteger(1));
            // The state is clamped to the range from 0 to Archived.
            O.State = qBound(0, J.value(S("order.state")).toInt(), int(Archived));
            // Nothing runs across a restart: production states fall back to ready.
            if (O.State == Active || O.State == Running)
                O.State = Ready;
            O.Locked = J.value(S("order.locked")).toBool();
            O.Priority = J.value(S("order.priority")).toInt(2);
            O.JobOrderCode = J.value(S("job.order.code")).toString();
            O.CustomerCode = J.value(S("customer.code")).toString();
            O.ItemCode = J.value(S("item.code")).toString();
            O.MaterialCode = J.value(S("material.code")).toString();
            O.Notes = J.value(S("order.notes")).toString();
            O.OperatorNotes = J.value(S("operator.notes")).toString();
            const QJsonArray Files = J.value(S("files")).toArray();
            // At most eight file entries are read.
            for (qsizetype F = 0; F < qMin<qsizetype>(8, Files.size()); ++F) {
                const QJsonObject FJ = Files.at(F).toObject();
                TFile& File = O.Files[std::size_t(F)];
                File.Name = FJ.value(S("file.name")).toString();
                File.PiecesPerFile = uint32_t(FJ.value(S("pieces.per.file")).toInteger(1));
                File.RequestedPieces = uint32_t(FJ.value(S("requested.pieces")).toInteger(1));
                File.ProducedPieces = uint32_t(FJ.value(S("produced.pieces")).toInteger(0));
                File.DiscardedPieces = uint32_t(FJ.value(S("discarded.pieces")).toInteger(0));
            }
            O.UseDeadline = J.value(S("use.deadline.datetime")).toBool();
            // Times are read back from numeric text, as OrderToJson writes them; a missing key
            // gives 0.
            const auto Time = [&J](const char* Key) { return J.value(QLatin1String(Key)).toString().toLongLong(); };
            O.Creation = Time("creation.datetime");
            O.Deadline = Time("deadline.datetime");
            O.Reception = Time("reception.datetime");
            O.Acceptance = Time("acceptance.datetime");
            O.Begin = Time("begin.datetime");
            O.End = Time("end.datetime");
            O.ArchivedAt = Time("archived.datetime");
            O.TimeForSetup = J.value(S("time.for.setup")).toInteger();
            O.TimeForIdle = J.value(S("time.for.idle")).toInteger();
            O.TimeForWork = J.value(S("time.for.work")).toInteger();
            O.TimeTotal = J.value(S("time.total")).toInteger();
            O.CompletedFor = J.value(S("completed.for")).toInteger();
            for (const QJsonValue& Item : J.value(S("log.items")).toArray()) {
                const QJsonObject LJ = Item.toObject();
                O.Log.append({LJ.value(S("log.id")).toInt(), LJ.value(S("log.datetime")).toString().toLongLong(),
                              LJ.value(S("log.info.1")).toString(), LJ.value(S("log.info.2")).toString()});
            }
            Orders.append(O);
        }
        return true;
    };
    QList<TOrder> Orders, Archive;
    if (!Load(State.value(S("orders")).toArray(), Orders) || !Load(State.value(S("archive")).toArray(), Archive))
        return false;
    FOrders = Orders;
    FArchive = Archive;
    // Production states were already turned back to Ready, so nothing is active after a load.
    FActiveCode.clear();
    FActiveFile = -1;
    return true;
}
