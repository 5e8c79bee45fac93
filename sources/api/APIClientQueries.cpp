// The read side of the machine API: every Get... query, each one request line read into a record that is
// either complete (HasData true) or initial.
#include "api/APITCPEngineClient.h"

#include "api/APIJSONReader.h"

#include <type_traits>

namespace {

// Every reader fills a fresh record and tells whether every required value was there; the query frame turns a
// failure into the initial record, so no reader cleans up after itself.

bool ReadSystemInfo(const TAPIJSONReply& Reply, TAPISystemInfo& I)
{
    // Each entry pairs a reply path with the QString member it fills, so one loop covers all
    // sixteen values; the table is static and built once. The loop stops at the first path
    // ReadString cannot read, so the values after it stay unread.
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
    // I.*Read.Field applies the member pointer to this record; the first entry, for example,
    // writes I.MachineName from ["res"]["machine.name"].
    for (const auto& Read : Reads)
        if (!Reply.ReadString(Read.Path, I.*Read.Field))
            return false;
    return true;
}

// The override group of one name: value, min, max, enabled, locked.
void ReadOverride(TAPIRecordReader& R, const char* Name, int32_t& Value, int32_t& Min, int32_t& Max, bool& Enabled,
                  bool& Locked)
{
    // Keys are built from the name, so for "jog" the reads are jog, jog.min, jog.max, jog.enabled
    // and jog.locked, in whatever group the caller last passed to Under. No result is checked
    // here: failures stay in R for the caller's R.Ok().
    const std::string Key = Name;
    R.Integer(Key, Value);
    R.Integer(Key + ".min", Min);
    R.Integer(Key + ".max", Max);
    R.Boolean(Key + ".enabled", Enabled);
    R.Boolean(Key + ".locked", Locked);
}

// The reader keeps going after a failed read, so every line below runs and the single R.Ok() at
// the end decides the whole record. Each run of reads after an Under is written for that group, so
// moving a line past an Under changes which key it asks for.
bool ReadCNCInfo(const TAPIJSONReply& Reply, TAPICNCInfo& I)
{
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
    // All eight override groups sit under "override", and each one is read as the five keys
    // ReadOverride builds from its name.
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
    return R.Ok();
}

// Position, velocity and offset fields are read as whole lists of doubles into their V members.
// WorkingWCS and HomingDoneMask are read unsigned with Cardinal. One missing key fails the record
// through R.Ok().
bool ReadAxesInfo(const TAPIJSONReply& Reply, TAPIAxesInfo& I)
{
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
    return R.Ok();
}

bool ReadCompileInfo(const TAPIJSONReply& Reply, TAPICompileInfo& I)
{
    TAPIRecordReader R(Reply);
    R.Integer("code", I.Code);
    R.Integer("code.line", I.CodeLine);
    R.Integer("file.line", I.FileLine);
    R.String("file.name", I.FileName);
    R.String("message", I.CodeMessage);
    R.Integer("state", I.State);
    return R.Ok();
}

// Most entries are flags read with Boolean, but cnc.homing, cnc.jog.command and
// set.program.position are read with Cardinal. Changing a read's kind changes what the reply has
// to hold for the record to count as complete.
bool ReadEnabledCommands(const TAPIJSONReply& Reply, TAPIEnabledCommands& I)
{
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
    return R.Ok();
}

bool ReadWorkInfo(const TAPIJSONReply& Reply, TAPIWorkInfo& I)
{
    TAPIRecordReader R(Reply);
    R.Integer("work.mode", I.WorkMode);
    R.String("active.work.order.code", I.ActiveWorkOrderCode);
    R.Integer("active.work.order.file.index", I.ActiveWorkOrderFileIndex);
    R.String("file.name", I.FileName);
    R.String("planned.time", I.PlannedTime);
    R.String("worked.time", I.WorkedTime);
    return R.Ok();
}

// The four I/O records differ only in the kind of their values.
template <typename TRecord> bool ReadIORecord(const TAPIJSONReply& Reply, TRecord& I)
{
    // The branch is chosen at compile time from the element type of Value: containers of double go
    // to Doubles and any other element type goes to Bytes. The branch not taken is discarded for
    // that record type, so each reader call only has to compile for its own container.
    TAPIRecordReader R(Reply);
    if constexpr (std::is_same_v<typename decltype(I.Value)::value_type, double>)
        R.Doubles("value", I.Value);
    else
        R.Bytes("value", I.Value);
    return R.Ok();
}

bool ReadMachiningInfo(const TAPIJSONReply& Reply, TAPIMachiningInfo& I)
{
    // tool.path holds the path lengths, the planned time and the used.tool list. Count reports how
    // many entries that list has, and each entry is then read by a reader of its own.
    TAPIRecordReader R(Reply);
    R.Under("tool.path");
    R.Double("in.fast", I.ToolPathInFast);
    R.Double("in.feed", I.ToolPathInFeed);
    R.Double("total.path", I.TotalPath);
    R.String("planned.time", I.PlannedTime);
    std::size_t Tools = 0;
    R.Count("used.tool", Tools);
    // R.Ok() in the condition skips all per-tool reads once the outer reader has failed, for
    // example when Count could not read used.tool. A tool is appended only after all three of its
    // values read, so no half-filled entry reaches UsedTool.
    for (std::size_t T = 0; R.Ok() && T < Tools; ++T) {
        TAPIMachiningInfoUsedTool Used;
        // The reader is rooted at entry T of used.tool, so its keys "id", "in.fast" and "in.feed"
        // are relative to that one element.
        TAPIRecordReader Tool(Reply, APIJSONIndexPath(R"(["res"]["tool.path"]["used.tool"])", T));
        Tool.Cardinal("id", Used.ToolId);
        Tool.Double("in.fast", Used.InFast);
        Tool.Double("in.feed", Used.InFeed);
        if (!Tool.Ok())
            return false;
        I.UsedTool.append(Used);
    }
    using M = TAPIMachiningInfo;
    using TField = double M::*;
    // One row of an extents table: the key within its group and the double member of
    // TAPIMachiningInfo it fills.
    struct TExtent
    {
        const char* Key;
        TField Field;
    };
    // Each extent by its own member: the fields are separate members, not an array to step through.
    static const TExtent TCPInFast[] = {
        {"min.x", &M::TCPExtentsInFastMinX},       {"min.y", &M::TCPExtentsInFastMinY},
        {"min.z", &M::TCPExtentsInFastMinZ},       {"max.x", &M::TCPExtentsInFastMaxX},
        {"max.y", &M::TCPExtentsInFastMaxY},       {"max.z", &M::TCPExtentsInFastMaxZ},
        {"length.x", &M::TCPExtentsInFastLengthX}, {"length.y", &M::TCPExtentsInFastLengthY},
        {"length.z", &M::TCPExtentsInFastLengthZ}};
    // TCP groups have nine keys (min, max and length for x, y and z); joints groups have eighteen,
    // adding a, b and c. The same key strings repeat across tables, and only the group passed to
    // Extents tells them apart.
    static const TExtent TCPInFeed[] = {
        {"min.x", &M::TCPExtentsInFeedMinX},       {"min.y", &M::TCPExtentsInFeedMinY},
        {"min.z", &M::TCPExtentsInFeedMinZ},       {"max.x", &M::TCPExtentsInFeedMaxX},
        {"max.y", &M::TCPExtentsInFeedMaxY},       {"max.z", &M::TCPExtentsInFeedMaxZ},
        {"length.x", &M::TCPExtentsInFeedLengthX}, {"length.y", &M::TCPExtentsInFeedLengthY},
        {"length.z", &M::TCPExtentsInFeedLengthZ}};
    static const TExtent JointsInFast[] = {
        {"min.x", &M::JointsInFastMinX},       {"min.y", &M::JointsInFastMinY},
        {"min.z", &M::JointsInFastMinZ},       {"min.a", &M::JointsInFastMinA},
        {"min.b", &M::JointsInFastMinB},       {"min.c", &M::JointsInFastMinC},
        {"max.x", &M::JointsInFastMaxX},       {"max.y", &M::JointsInFastMaxY},
        {"max.z", &M::JointsInFastMaxZ},       {"max.a", &M::JointsInFastMaxA},
        {"max.b", &M::JointsInFastMaxB},       {"max.c", &M::JointsInFastMaxC},
        {"length.x", &M::JointsInFastLengthX}, {"length.y", &M::JointsInFastLengthY},
        {"length.z", &M::JointsInFastLengthZ}, {"length.a", &M::JointsInFastLengthA},
        {"length.b", &M::JointsInFastLengthB}, {"length.c", &M::JointsInFastLengthC}};
    static const TExtent JointsInFeed[] = {
        {"min.x", &M::JointsInFeedMinX},       {"min.y", &M::JointsInFeedMinY},
        {"min.z", &M::JointsInFeedMinZ},       {"min.a", &M::JointsInFeedMinA},
        {"min.b", &M::JointsInFeedMinB},       {"min.c", &M::JointsInFeedMinC},
        {"max.x", &M::JointsInFeedMaxX},       {"max.y", &M::JointsInFeedMaxY},
        {"max.z", &M::JointsInFeedMaxZ},       {"max.a", &M::JointsInFeedMaxA},
        {"max.b", &M::JointsInFeedMaxB},       {"max.c", &M::JointsInFeedMaxC},
        {"length.x", &M::JointsInFeedLengthX}, {"length.y", &M::JointsInFeedLengthY},
        {"length.z", &M::JointsInFeedLengthZ}, {"length.a", &M::JointsInFeedLengthA},
        {"length.b", &M::JointsInFeedLengthB}, {"length.c", &M::JointsInFeedLengthC}};
    // Selects the group, then reads each table row into its member. Failures are left in R, so all
    // four calls below run even after one fails and R.Ok() reports them together. Because Table is
    // auto, one lambda takes both the 9-row and the 18-row tables.
    const auto Extents = [&](const char* Group, const auto& Table) {
        R.Under(Group);
        for (const TExtent& Extent : Table)
            R.Double(Extent.Key, I.*Extent.Field);
    };
    Extents("tcp.extents.in.fast", TCPInFast);
    Extents("tcp.extents.in.feed", TCPInFeed);
    Extents("joints.in.fast", JointsInFast);
    Extents("joints.in.feed", JointsInFeed);
    return R.Ok();
}

// Each element is a three-string array of code, state and revision; ["A1","2","17"] gives
// OrderCode A1, OrderState 2 and RevisionNumber 17. A res that is not an array fails the whole
// list. Other bad elements are only dropped: wrong length, unreadable strings, a state outside
// 32-bit range or an unparsable revision.
bool ReadWorkOrderCodeList(const TAPIJSONReply& Reply, TWorkOrderCodeBaseInfoArray& Result)
{
    const nlohmann::json* List = Reply.Find(R"(["res"])");
    if (!List || !List->is_array())
        return false;
    Result.reserve(qsizetype(List->size()));
    for (std::size_t E = 0; E < List->size(); ++E) {
        // One element of the wrong kind means the whole list cannot be trusted.
        if (!(*List)[E].is_array())
            return false;
        if ((*List)[E].size() != 3)
            continue;
        // Prefix addresses this element, so Prefix + "[0]" reads its first string.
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
    return true;
}

// The header strings are read first, then one files entry per slot of FileData, then the datetimes
// and the log. The number of file slots comes from the record type, not from the reply, and slot F
// is read from the files entry with the same index.
bool ReadWorkOrderData(const TAPIJSONReply& Reply, TAPIWorkOrderData& I)
{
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
    // The loop stops early once R has failed, and a failing file entry ends the read at once
    // rather than waiting for the final R.Ok().
    for (std::size_t F = 0; R.Ok() && F < I.FileData.size(); ++F) {
        TAPIWorkOrderFileData& File = I.FileData[F];
        TAPIRecordReader FR(Reply, APIJSONIndexPath(R"(["res"]["files"])", F));
        FR.String("file.name", File.FileName);
        FR.Cardinal("file.state", File.FileState);
        FR.Cardinal("pieces.per.file", File.PiecesPerFile);
        FR.Cardinal("requested.pieces", File.RequestedPieces);
        FR.Cardinal("produced.pieces", File.ProducedPieces);
        FR.Cardinal("discarded.pieces", File.DiscardedPieces);
        if (!FR.Ok())
            return false;
    }
    R.Boolean("use.deadline.datetime", I.UseDeadlineDateTime);
    // The datetimes go as raw 64-bit counts straight into AsInt64, with no conversion here.
    R.Int64("creation.datetime", I.CreationDateTime.AsInt64);
    R.Int64("deadline.datetime", I.DeadlineDateTime.AsInt64);
    R.Int64("reception.datetime", I.ReceptionDateTime.AsInt64);
    R.Int64("acceptance.datetime", I.AcceptanceDateTime.AsInt64);
    R.Int64("begin.datetime", I.BeginDateTime.AsInt64);
    R.Int64("end.datetime", I.EndDateTime.AsInt64);
    R.Int64("archived.datetime", I.ArchivedDateTime.AsInt64);
    R.Int64("time.for.setup", I.TimeForSetup);
    R.Int64("time.for.idle", I.TimeForIdle);
    R.Int64("time.for.work", I.TimeForWork);
    R.Int64("time.total", I.TimeTotal);
    R.String("operator.notes", I.OperatorNotes);
    std::size_t Items = 0;
    R.Count("log.items", Items);
    // LogItems is resized only when Count succeeded. The loop below also checks R.Ok(), so it
    // never indexes a list that was not resized, and each item is filled in place.
    if (R.Ok())
        I.LogItems.resize(qsizetype(Items));
    for (std::size_t L = 0; R.Ok() && L < Items; ++L) {
        TAPIWorkOrderLogItemData& Item = I.LogItems[qsizetype(L)];
        TAPIRecordReader LR(Reply, APIJSONIndexPath(R"(["res"]["log.items"])", L));
        LR.Integer("log.id", Item.LogID);
        LR.Int64("log.datetime", Item.LogDateTime.AsInt64);
        LR.String("log.info.1", Item.LogInfo1);
        LR.String("log.info.2", Item.LogInfo2);
        if (!LR.Ok())
            return false;
    }
    return R.Ok();
}

// Unlike the code list, any element that fails to read fails the whole list. The array ReadArray
// returns is used only for its length and reservation; each element is read through its own
// indexed reader.
bool ReadWorkOrderFileList(const TAPIJSONReply& Reply, TAPIWorkOrderFileInfoArray& Result)
{
    const nlohmann::json* List = nullptr;
    if (!Reply.ReadArray(R"(["res"])", List))
        return false;
    Result.reserve(qsizetype(List->size()));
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
            return false;
        Result.append(Info);
    }
    return true;
}

// A reply that read whole: records are marked as holding data, arrays are as they are.
template <typename TResult, typename TRead> TResult ReadWhole(const TAPIJSONReply& Reply, TRead Read, bool& Ok)
{
    // Returning a fresh TResult on failure throws away whatever the reader wrote before it
    // stopped. The requires expression is checked at compile time for each TResult.
    TResult Result;
    Ok = Read(Reply, Result);
    if (!Ok)
        return TResult();
    if constexpr (requires { Result.HasData; })
        Result.HasData = true;
    return Result;
}

// Reads reply text received elsewhere instead of sending a request. Text that ParseObject rejects
// gives the initial record, as does parsed text from which the reader cannot read every value. Ok
// is only here because ReadWhole reports through it.
template <typename TResult, typename TRead> TResult FromReplyText(const QByteArray& Text, TRead Read)
{
    TAPIJSONReply Reply;
    bool Ok = false;
    if (!Reply.ParseObject(Text))
        return TResult();
    return ReadWhole<TResult>(Reply, Read, Ok);
}

} // namespace

// Reads the reply only when QueryReply reports success; otherwise Result keeps its
// default-constructed value. Succeeded is optional and, when given, is true only if both the
// exchange and the read succeeded, so a failed request and an incomplete reply look the same to
// the caller.
template <typename TResult, typename TRead>
TResult TAPITCPEngineClient::Query(const QString& Request, TRead Read, bool* Succeeded)
{
    bool Ok = false;
    TResult Result;
    TAPIJSONReply Reply;
    if (QueryReply(Request, Reply))
        Result = ReadWhole<TResult>(Reply, Read, Ok);
    if (Succeeded)
        *Succeeded = Ok;
    return Result;
}

// Each Get... below pairs a fixed request line with its reader and passes no Succeeded pointer, so
// its caller learns of a failure only from the returned record.
TAPISystemInfo TAPITCPEngineClient::GetSystemInfo()
{
    return Query<TAPISystemInfo>(QStringLiteral(R"({"get":"system.info"})"), ReadSystemInfo);
}

TAPICNCInfo TAPITCPEngineClient::GetCNCInfo()
{
    return Query<TAPICNCInfo>(QStringLiteral(R"({"get":"cnc.info"})"), ReadCNCInfo);
}

TAPIAxesInfo TAPITCPEngineClient::GetAxesInfo()
{
    return Query<TAPIAxesInfo>(QStringLiteral(R"({"get":"axes.info"})"), ReadAxesInfo);
}

TAPICompileInfo TAPITCPEngineClient::GetCompileInfo()
{
    return Query<TAPICompileInfo>(QStringLiteral(R"({"get":"compile.info"})"), ReadCompileInfo);
}

TAPIEnabledCommands TAPITCPEngineClient::GetEnabledCommands()
{
    return Query<TAPIEnabledCommands>(QStringLiteral(R"({"get":"enabled.commands"})"), ReadEnabledCommands);
}

TAPIWorkInfo TAPITCPEngineClient::GetWorkInfo()
{
    return Query<TAPIWorkInfo>(QStringLiteral(R"({"get":"work.info"})"), ReadWorkInfo);
}

// The four I/O queries share the one ReadIORecord template, instantiated once per record type.
TAPIAnalogInputs TAPITCPEngineClient::GetAnalogInputs()
{
    return Query<TAPIAnalogInputs>(QStringLiteral(R"({"get":"analog.inputs"})"), ReadIORecord<TAPIAnalogInputs>);
}

TAPIAnalogOutputs TAPITCPEngineClient::GetAnalogOutputs()
{
    return Query<TAPIAnalogOutputs>(QStringLiteral(R"({"get":"analog.outputs"})"), ReadIORecord<TAPIAnalogOutputs>);
}

TAPIDigitalInputs TAPITCPEngineClient::GetDigitalInputs()
{
    return Query<TAPIDigitalInputs>(QStringLiteral(R"({"get":"digital.inputs"})"), ReadIORecord<TAPIDigitalInputs>);
}

TAPIDigitalOutputs TAPITCPEngineClient::GetDigitalOutputs()
{
    return Query<TAPIDigitalOutputs>(QStringLiteral(R"({"get":"digital.outputs"})"), ReadIORecord<TAPIDigitalOutputs>);
}

TAPIMachiningInfo TAPITCPEngineClient::GetMachiningInfo()
{
    return Query<TAPIMachiningInfo>(QStringLiteral(R"({"get":"machining.info"})"), ReadMachiningInfo);
}

TAPIVMGeometryInfos TAPITCPEngineClient::GetVMGeometryInfo()
{
    return {};
}

// This overload drops the success flag, so an empty array can mean either that no codes came back
// or that the query failed.
TWorkOrderCodeBaseInfoArray TAPITCPEngineClient::GetWorkOrderCodeList(int32_t Mode)
{
    bool Succeeded = false;
    return GetWorkOrderCodeList(Mode, Succeeded);
}

TWorkOrderCodeBaseInfoArray TAPITCPEngineClient::GetWorkOrderCodeList(int32_t Mode, bool& Succeeded)
{
    // Mode 0 leaves the "mode" key out; any other value is written as a bare number, so Mode 3
    // gives {"get":"work.order.code.list","mode":3}.
    const QString Request = Mode == 0 ? QStringLiteral(R"({"get":"work.order.code.list"})")
                                      : QStringLiteral(R"({"get":"work.order.code.list","mode":%1})").arg(Mode);
    return Query<TWorkOrderCodeBaseInfoArray>(Request, ReadWorkOrderCodeList, &Succeeded);
}

TAPIWorkOrderData TAPITCPEngineClient::GetWorkOrderData(const QString& OrderCode, int32_t Mode)
{
    // The code passes through JSONEscapeString before it goes between the quotes.
    const QString Code = JSONEscapeString(OrderCode);
    // The two-argument arg fills %1 and %2 in a single pass, so a code that itself contains %2 is
    // not substituted again. Code AB with Mode 2 gives
    // {"get":"work.order.data","order.code":"AB","mode":2}.
    const QString Request = Mode == 0 ? QStringLiteral(R"({"get":"work.order.data","order.code":"%1"})").arg(Code)
                                      : QStringLiteral(R"({"get":"work.order.data","order.code":"%1","mode":%2})")
                                            .arg(Code, QString::number(Mode));
    return Query<TAPIWorkOrderData>(Request, ReadWorkOrderData);
}

TAPIWorkOrderFileInfoArray TAPITCPEngineClient::GetWorkOrderFileList(const QString& Path, const QString& FileFilter)
{
    // Both strings pass through JSONEscapeString, and the single-pass arg keeps a % sequence
    // inside the path from being filled by the filter.
    const QString Request = QStringLiteral(R"({"get":"work.order.file.list","path":"%1","file.filter":"%2"})")
                                .arg(JSONEscapeString(Path), JSONEscapeString(FileFilter));
    return Query<TAPIWorkOrderFileInfoArray>(Request, ReadWorkOrderFileList);
}

// Uses the same reader and the same all-or-nothing rule as GetCNCInfo, but on text the caller
// already holds.
TAPICNCInfo TAPITCPEngineClient::CNCInfoFromReply(const QByteArray& Text)
{
    return FromReplyText<TAPICNCInfo>(Text, ReadCNCInfo);
}

TAPIWorkOrderData TAPITCPEngineClient::WorkOrderDataFromReply(const QByteArray& Text)
{
    return FromReplyText<TAPIWorkOrderData>(Text, ReadWorkOrderData);
}
