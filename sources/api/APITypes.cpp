/*
 * Holds the out-of-line parts of the API value records: the state-name lookup, member-by-member
 * equality for the system and work order records, and the info context's refresh. The context's
 * Update fills four records through the client's queries one after another, in a fixed order, and
 * falls back to Init if any of those calls throws.
 */
#include "api/APITypes.h"

#include "api/APITCPEngineClient.h"

#include <exception>

QString APIStateMachineText(int32_t StateMachine)
{
    // There are 18 entries, indexed by state number from 0. For example, 5 gives "IDLE" and 8
    // gives "RUN".
    static const char* const Texts[] = {
        "DISCONNECTED", "SIMULATOR",  "INIT",        "INIT FIELD BUS", "ALARM",           "IDLE",
        "HOMING",       "JOG",        "RUN",         "PAUSE",          "LIMIT",           "MEASURE TOOL",
        "SCANNING",     "SAFETY JOG", "CHANGE TOOL", "SAFETY",         "WAIT MAIN POWER", "RETRACT"};
    // The negative test comes first, and the size is cast to int32_t so both sides are signed. For
    // example, 18 and -1 both take the "UNKNOWN" branch.
    if (StateMachine < 0 || StateMachine >= int32_t(std::size(Texts)))
        return QStringLiteral("UNKNOWN");
    return QString::fromLatin1(Texts[StateMachine]);
}

bool TAPISystemInfo::IsEqualTo(const TAPISystemInfo& Other) const
{
    return MachineName == Other.MachineName && ControlSoftwareVersion == Other.ControlSoftwareVersion &&
           CoreVersion == Other.CoreVersion && APIServerVersion == Other.APIServerVersion &&
           FirmwareVersion == Other.FirmwareVersion && FirmwareVersionTag == Other.FirmwareVersionTag &&
           FirmwareInterfaceLevel == Other.FirmwareInterfaceLevel && OrderCode == Other.OrderCode &&
           CustomerId == Other.CustomerId && SerialNumber == Other.SerialNumber && PartNumber == Other.PartNumber &&
           CustomizationNumber == Other.CustomizationNumber && HardwareVersion == Other.HardwareVersion &&
           OperativeSystem == Other.OperativeSystem && OperativeSystemCRC == Other.OperativeSystemCRC &&
           PLDVersion == Other.PLDVersion;
}

bool TAPIWorkOrderFileData::IsEqualTo(const TAPIWorkOrderFileData& Other) const
{
    return FileName == Other.FileName && FileState == Other.FileState && PiecesPerFile == Other.PiecesPerFile &&
           RequestedPieces == Other.RequestedPieces && ProducedPieces == Other.ProducedPieces &&
           DiscardedPieces == Other.DiscardedPieces;
}

bool TAPIWorkOrderLogItemData::IsEqualTo(const TAPIWorkOrderLogItemData& Other) const
{
    return LogID == Other.LogID && LogDateTime.IsEqualTo(Other.LogDateTime) && LogInfo1 == Other.LogInfo1 &&
           LogInfo2 == Other.LogInfo2;
}

// Unlike the system info, HasData and RevisionNumber take part here. Date-times are compared
// through TAPIDateTime::IsEqualTo rather than with ==.
bool TAPIWorkOrderData::IsEqualTo(const TAPIWorkOrderData& Other) const
{
    // The LogItems sizes are compared before either loop runs, so the second loop can index
    // Other.LogItems with the same I. FileData is a fixed array of 8 on both sides and needs no
    // size check.
    if (HasData != Other.HasData || RevisionNumber != Other.RevisionNumber || OrderState != Other.OrderState ||
        OrderLocked != Other.OrderLocked || OrderCode != Other.OrderCode || OrderPriority != Other.OrderPriority ||
        JobOrderCode != Other.JobOrderCode || CustomerCode != Other.CustomerCode || ItemCode != Other.ItemCode ||
        MaterialCode != Other.MaterialCode || OrderNotes != Other.OrderNotes ||
        UseDeadlineDateTime != Other.UseDeadlineDateTime || !CreationDateTime.IsEqualTo(Other.CreationDateTime) ||
        !DeadlineDateTime.IsEqualTo(Other.DeadlineDateTime) || !ReceptionDateTime.IsEqualTo(Other.ReceptionDateTime) ||
        !AcceptanceDateTime.IsEqualTo(Other.AcceptanceDateTime) || !BeginDateTime.IsEqualTo(Other.BeginDateTime) ||
        !EndDateTime.IsEqualTo(Other.EndDateTime) || !ArchivedDateTime.IsEqualTo(Other.ArchivedDateTime) ||
        TimeForSetup != Other.TimeForSetup || TimeForIdle != Other.TimeForIdle || TimeForWork != Other.TimeForWork ||
        TimeTotal != Other.TimeTotal || OperatorNotes != Other.OperatorNotes ||
        LogItems.size() != Other.LogItems.size())
        return false;
    // All 8 slots are compared, including unused ones left at their defaults.
    for (std::size_t I = 0; I < FileData.size(); ++I)
        if (!FileData[I].IsEqualTo(Other.FileData[I]))
            return false;
    for (qsizetype I = 0; I < LogItems.size(); ++I)
        if (!LogItems[I].IsEqualTo(Other.LogItems[I]))
            return false;
    return true;
}

void TAPIInfoContext::Init()
{
    CNCInfo.Init();
    AxesInfo.Init();
    CompileInfo.Init();
    EnabledCommands.Init();
}

// Each Get call already returns an initial record when its query fails. A failure that does not
// throw therefore leaves only that one member initial, while the other members keep what they
// received.
void TAPIInfoContext::Update(TAPITCPEngineClient& Client)
{
    try {
        CNCInfo = Client.GetCNCInfo();
        AxesInfo = Client.GetAxesInfo();
        CompileInfo = Client.GetCompileInfo();
        EnabledCommands = Client.GetEnabledCommands();
    } catch (const std::exception&) {
        // Only a thrown exception ends up here. It resets all four members, including any assigned
        // before the throw, so the view never mixes fresh and stale records.
        Init();
    }
}
