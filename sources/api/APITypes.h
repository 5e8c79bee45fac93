/*
 * Defines the value records that the TCP client's queries return and the commands' settings refer
 * to: fixed-size axis, analog and digital arrays, CNC, compile, machining, work and work order
 * records. Each record starts with HasData false and the defaults written beside its members. Its
 * Init restores exactly those defaults by assigning a freshly constructed object, so adding a
 * member with an initializer keeps Init correct without further code. The axis structs overlay
 * named coordinates on an array, and TAPIInfoContext bundles the four records the information view
 * refreshes together.
 */
#pragma once

#include "api/APIDateTime.h"

#include <QList>
#include <QString>
#include <array>
#include <cstdint>

class TAPITCPEngineClient;

// cnsp_None selects a plain TCP socket. cnsp_sslvTLSv1_2 makes the client create a TLS socket
// speaking TLS 1.2.
enum TConnectionSecurityPolicy : uint8_t
{
    cnsp_None,
    cnsp_sslvTLSv1_2
};

using TAPIAxesArray = std::array<double, 6>;
using TAPIAxesSpeedArray = std::array<double, 6>;
using TAPIAxesDynamicOffsetArray = std::array<double, 3>;
using TAPIAnalogInputsArray = std::array<double, 16>;
using TAPIAnalogOutputsArray = std::array<double, 16>;
using TAPIDigitalInputsArray = std::array<uint8_t, 128>;
using TAPIDigitalOutputsArray = std::array<uint8_t, 128>;

// Axis values reachable by index (V) or by name; the names overlay the array.
struct TAPIAxesData
{
    // V{} makes the array the initialized member, so a new value starts with all six entries at 0.
    // The names X to C alias V[0] to V[5] in that order; for example, V[2] and Z are the same
    // double.
    union {
        TAPIAxesArray V{};
        struct
        {
            double X, Y, Z, A, B, C;
        };
    };
    // Init zeroes all entries through the array, which also clears every named coordinate.
    void Init() { V.fill(0); }
};

struct TAPIAxesSpeedData
{
    union {
        TAPIAxesSpeedArray V{};
        struct
        {
            double X, Y, Z, A, B, C;
        };
    };
    void Init() { V.fill(0); }
};

struct TAPIAxesDynamicOffsetData
{
    union {
        TAPIAxesDynamicOffsetArray V{};
        struct
        {
            double X, Y, Z;
        };
    };
    void Init() { V.fill(0); }
};

// These checks make sure the named struct adds no padding or size beyond the array, so each name
// lines up with exactly one element.
static_assert(sizeof(TAPIAxesData) == sizeof(TAPIAxesArray));
static_assert(sizeof(TAPIAxesDynamicOffsetData) == sizeof(TAPIAxesDynamicOffsetArray));

struct TAPIAnalogInputs
{
    // Stays false in the initial record. The client's queries set it true only when every value of
    // the reply was present.
    bool HasData = false;
    TAPIAnalogInputsArray Value{};
    // Assigning a default-constructed object resets every member to its initializer, including
    // HasData and all array elements.
    void Init() { *this = TAPIAnalogInputs(); }
};

struct TAPIAnalogOutputs
{
    bool HasData = false;
    TAPIAnalogOutputsArray Value{};
    void Init() { *this = TAPIAnalogOutputs(); }
};

struct TAPIDigitalInputs
{
    bool HasData = false;
    TAPIDigitalInputsArray Value{};
    void Init() { *this = TAPIDigitalInputs(); }
};

struct TAPIDigitalOutputs
{
    bool HasData = false;
    TAPIDigitalOutputsArray Value{};
    void Init() { *this = TAPIDigitalOutputs(); }
};

// The initial record has WorkingWCS 1 rather than 0, so Init also restores that value.
struct TAPIAxesInfo
{
    bool HasData = false;
    TAPIAxesData JointPosition;
    TAPIAxesData MachinePosition;
    TAPIAxesData ProgramPosition;
    TAPIAxesData MachineTargetPosition;
    TAPIAxesData ProgramTargetPosition;
    TAPIAxesSpeedData ActualVelocity;
    // 1..9: G54, G55, G56, G57, G58, G59, G59.1, G59.2, G59.3.
    uint32_t WorkingWCS = 1;
    TAPIAxesData WorkingOffset;
    TAPIAxesDynamicOffsetData DynamicOffset;
    bool HomingDone = false;
    uint32_t HomingDoneMask = 0;

    void Init() { *this = TAPIAxesInfo(); }
};

// Several members start away from zero, among them WorkedTime, SpindleDirection, SpindleStatus and
// the override maxima. Init brings all of them back to these defaults. Each override has a value,
// a Min and Max range (0 and 100 by default), and Enabled and Locked flags.
struct TAPICNCInfo
{
    bool HasData = false;
    int32_t UnitsMode = 0;
    int32_t AxesMask = 0;
    int32_t StateMachine = 0;
    int32_t GCodeLine = 0;
    // A zero duration in hours:minutes:seconds text is the default, rather than an empty string.
    QString WorkedTime = QStringLiteral("00:00:00");
    QString HUDUserMessage;
    bool CoolantMist = false;
    bool CoolantFlood = false;
    int32_t LubeAxisCyclesMade = 0;
    int32_t LubeAxisTimeToNextCycle = 0;
    int32_t LubeSpindleCyclesMade = 0;
    int32_t LubeSpindleTimeToNextCycle = 0;
    double FeedProgrammed = 0;
    double FeedTarget = 0;
    double FeedReference = 0;
    int32_t SpindleProgrammed = 0;
    int32_t SpindleTarget = 0;
    int32_t SpindleActual = 0;
    int32_t SpindleLoad = 0;
    int32_t SpindleTorque = 0;
    int32_t SpindleDirection = 1;
    bool SpindleNotReady = false;
    int32_t SpindleShaft = 0;
    int32_t SpindleStatus = 2;
    int32_t SpindleVoltage = 0;
    int32_t OverrideJog = 0;
    int32_t OverrideJogMin = 0;
    int32_t OverrideJogMax = 100;
    bool OverrideJogEnabled = false;
    bool OverrideJogLocked = false;
    int32_t OverrideSpindle = 0;
    int32_t OverrideSpindleMin = 0;
    int32_t OverrideSpindleMax = 100;
    bool OverrideSpindleEnabled = false;
    bool OverrideSpindleLocked = false;
    int32_t OverrideFast = 0;
    int32_t OverrideFastMin = 0;
    int32_t OverrideFastMax = 100;
    bool OverrideFastEnabled = false;
    bool OverrideFastLocked = false;
    int32_t OverrideFeed = 0;
    int32_t OverrideFeedMin = 0;
    int32_t OverrideFeedMax = 100;
    bool OverrideFeedEnabled = false;
    bool OverrideFeedLocked = false;
    int32_t OverrideFeedCustom1 = 0;
    int32_t OverrideFeedCustom1Min = 0;
    int32_t OverrideFeedCustom1Max = 100;
    bool OverrideFeedCustom1Enabled = false;
    bool OverrideFeedCustom1Locked = false;
    int32_t OverrideFeedCustom2 = 0;
    int32_t OverrideFeedCustom2Min = 0;
    int32_t OverrideFeedCustom2Max = 100;
    bool OverrideFeedCustom2Enabled = false;
    bool OverrideFeedCustom2Locked = false;
    int32_t OverridePlasmaPower = 0;
    int32_t OverridePlasmaPowerMin = 0;
    int32_t OverridePlasmaPowerMax = 100;
    bool OverridePlasmaPowerEnabled = false;
    bool OverridePlasmaPowerLocked = false;
    int32_t OverridePlasmaVoltage = 0;
    int32_t OverridePlasmaVoltageMin = 0;
    int32_t OverridePlasmaVoltageMax = 100;
    bool OverridePlasmaVoltageEnabled = false;
    bool OverridePlasmaVoltageLocked = false;
    int32_t ToolId = 0;
    int32_t ToolSlot = 0;
    bool ToolSlotEnabled = false;
    int32_t ToolType = 0;
    double ToolDiameter = 0;
    double ToolOffsetX = 0;
    double ToolOffsetY = 0;
    double ToolOffsetZ = 0;
    double ToolParam1 = 0;
    double ToolParam2 = 0;
    double ToolParam3 = 0;
    QString ToolDescription;

    void Init() { *this = TAPICNCInfo(); }
};

// The text shown for a controller state; "UNKNOWN" outside 0..17.
QString APIStateMachineText(int32_t StateMachine);

// Holds what GetCompileInfo reads; the initial record has every number at 0 and both texts empty.
struct TAPICompileInfo
{
    bool HasData = false;
    int32_t Code = 0;
    int32_t CodeLine = 0;
    int32_t FileLine = 0;
    QString FileName;
    QString CodeMessage;
    int32_t State = 0;

    void Init() { *this = TAPICompileInfo(); }
};

// Most entries are flags. CNCHoming, CNCJogCommand and SetProgramPosition are uint32_t values
// instead; the client's CmdCNCHoming and CmdCNCJogCommand take uint32_t arguments as well.
struct TAPIEnabledCommands
{
    bool HasData = false;
    bool CNCContinue = false;
    uint32_t CNCHoming = 0;
    uint32_t CNCJogCommand = 0;
    bool CNCMDICommand = false;
    bool CNCParameters = false;
    bool CNCPause = false;
    bool CNCResume = false;
    bool CNCResumeFromLine = false;
    bool CNCResumeFromPoint = false;
    bool CNCStart = false;
    bool CNCStartFromLine = false;
    bool CNCStartFromPoint = false;
    bool CNCStop = false;
    bool ProgramAnalysis = false;
    bool ProgramAnalysisAbort = false;
    bool ProgramGCodeAddText = false;
    bool ProgramGCodeClear = false;
    bool ProgramGCodeSetText = false;
    bool ProgramLoad = false;
    bool ProgramNew = false;
    bool ProgramSave = false;
    bool ProgramSaveAs = false;
    bool ResetAlarms = false;
    bool ResetAlarmsHistory = false;
    bool ResetWarnings = false;
    bool ResetWarningsHistory = false;
    uint32_t SetProgramPosition = 0;

    void Init() { *this = TAPIEnabledCommands(); }
};

// Holds one entry of TAPIMachiningInfo::UsedTool per reported tool; its Init resets the entry
// alone, not the list.
struct TAPIMachiningInfoUsedTool
{
    uint32_t ToolId = 0;
    double InFast = 0;
    double InFeed = 0;

    void Init() { *this = TAPIMachiningInfoUsedTool(); }
};

using TAPIMachiningInfoUsedToolArray = QList<TAPIMachiningInfoUsedTool>;

// Extents come in fast and feed sets, each with Min, Max and Length per axis. The TCP extents
// cover X to Z, and the joint extents cover all six axes.
struct TAPIMachiningInfo
{
    bool HasData = false;
    double ToolPathInFast = 0;
    double ToolPathInFeed = 0;
    double TotalPath = 0;
    QString PlannedTime = QStringLiteral("00:00:00");
    // Starts as an empty list; Init empties it again.
    TAPIMachiningInfoUsedToolArray UsedTool;
    double TCPExtentsInFastMinX = 0, TCPExtentsInFastMinY = 0, TCPExtentsInFastMinZ = 0;
    double TCPExtentsInFastMaxX = 0, TCPExtentsInFastMaxY = 0, TCPExtentsInFastMaxZ = 0;
    double TCPExtentsInFastLengthX = 0, TCPExtentsInFastLengthY = 0, TCPExtentsInFastLengthZ = 0;
    double TCPExtentsInFeedMinX = 0, TCPExtentsInFeedMinY = 0, TCPExtentsInFeedMinZ = 0;
    double TCPExtentsInFeedMaxX = 0, TCPExtentsInFeedMaxY = 0, TCPExtentsInFeedMaxZ = 0;
    double TCPExtentsInFeedLengthX = 0, TCPExtentsInFeedLengthY = 0, TCPExtentsInFeedLengthZ = 0;
    double JointsInFastMinX = 0, JointsInFastMinY = 0, JointsInFastMinZ = 0;
    double JointsInFastMinA = 0, JointsInFastMinB = 0, JointsInFastMinC = 0;
    double JointsInFastMaxX = 0, JointsInFastMaxY = 0, JointsInFastMaxZ = 0;
    double JointsInFastMaxA = 0, JointsInFastMaxB = 0, JointsInFastMaxC = 0;
    double JointsInFastLengthX = 0, JointsInFastLengthY = 0, JointsInFastLengthZ = 0;
    double JointsInFastLengthA = 0, JointsInFastLengthB = 0, JointsInFastLengthC = 0;
    double JointsInFeedMinX = 0, JointsInFeedMinY = 0, JointsInFeedMinZ = 0;
    double JointsInFeedMinA = 0, JointsInFeedMinB = 0, JointsInFeedMinC = 0;
    double JointsInFeedMaxX = 0, JointsInFeedMaxY = 0, JointsInFeedMaxZ = 0;
    double JointsInFeedMaxA = 0, JointsInFeedMaxB = 0, JointsInFeedMaxC = 0;
    double JointsInFeedLengthX = 0, JointsInFeedLengthY = 0, JointsInFeedLengthZ = 0;
    double JointsInFeedLengthA = 0, JointsInFeedLengthB = 0, JointsInFeedLengthC = 0;

    void Init() { *this = TAPIMachiningInfo(); }
};

struct TAPISystemInfo
{
    bool HasData = false;
    QString MachineName;
    QString ControlSoftwareVersion;
    QString CoreVersion;
    QString APIServerVersion;
    QString FirmwareVersion;
    QString FirmwareVersionTag;
    QString FirmwareInterfaceLevel;
    QString OrderCode;
    QString CustomerId;
    QString SerialNumber;
    QString PartNumber;
    QString CustomizationNumber;
    QString HardwareVersion;
    QString OperativeSystem;
    QString OperativeSystemCRC;
    QString PLDVersion;

    void Init() { *this = TAPISystemInfo(); }
    // HasData is deliberately not compared: only the machine's identity counts.
    bool IsEqualTo(const TAPISystemInfo& Other) const;
};

// Holds the values that SetVMGeometryInfo takes and GetVMGeometryInfo returns; the client's
// GetVMGeometryInfo sends no request.
struct TAPIVMGeometryInfo
{
    bool HasData = false;
    QString Name;
    double X = 0;
    double Y = 0;
    double Z = 0;
    int32_t Color = 0;
    double Scale = 0;
    bool Visible = false;
    double EdgesAngle = 0;
    bool EdgesVisible = false;

    void Init() { *this = TAPIVMGeometryInfo(); }
};

using TAPIVMGeometryInfos = QList<TAPIVMGeometryInfo>;

struct TAPIWorkInfo
{
    bool HasData = false;
    int32_t WorkMode = 0;
    QString ActiveWorkOrderCode;
    // Defaults to -1, a value no array index can take, whereas the numeric members of the other
    // records start at 0.
    int32_t ActiveWorkOrderFileIndex = -1;
    QString FileName;
    QString PlannedTime;
    QString WorkedTime;

    void Init() { *this = TAPIWorkInfo(); }
};

struct TAPIWorkOrderFileData
{
    QString FileName;
    uint32_t FileState = 0;
    // Both piece counts default to 1, and the produced and discarded counts to 0.
    uint32_t PiecesPerFile = 1;
    uint32_t RequestedPieces = 1;
    uint32_t ProducedPieces = 0;
    uint32_t DiscardedPieces = 0;

    void Init() { *this = TAPIWorkOrderFileData(); }
    bool IsEqualTo(const TAPIWorkOrderFileData& Other) const;
};

struct TAPIWorkOrderLogItemData
{
    int32_t LogID = 0;
    TAPIDateTime LogDateTime;
    QString LogInfo1;
    QString LogInfo2;

    void Init() { *this = TAPIWorkOrderLogItemData(); }
    bool IsEqualTo(const TAPIWorkOrderLogItemData& Other) const;
};

using TAPIWorkOrderLogItemDataArray = QList<TAPIWorkOrderLogItemData>;

// Holds one work order as WorkOrderDataFromReply and GetWorkOrderData deliver it. OrderPriority
// starts at 2, not 0.
struct TAPIWorkOrderData
{
    bool HasData = false;
    uint32_t RevisionNumber = 0;
    uint32_t OrderState = 0;
    bool OrderLocked = false;
    QString OrderCode;
    uint32_t OrderPriority = 2;
    QString JobOrderCode;
    QString CustomerCode;
    QString ItemCode;
    QString MaterialCode;
    QString OrderNotes;
    // Always 8 slots, whatever number of files the order has. Slots the order does not use keep
    // their defaults, and IsEqualTo still compares them.
    std::array<TAPIWorkOrderFileData, 8> FileData;
    bool UseDeadlineDateTime = false;
    TAPIDateTime CreationDateTime;
    TAPIDateTime DeadlineDateTime;
    TAPIDateTime ReceptionDateTime;
    TAPIDateTime AcceptanceDateTime;
    TAPIDateTime BeginDateTime;
    TAPIDateTime EndDateTime;
    TAPIDateTime ArchivedDateTime;
    int64_t TimeForSetup = 0;
    int64_t TimeForIdle = 0;
    int64_t TimeForWork = 0;
    int64_t TimeTotal = 0;
    QString OperatorNotes;
    // Grows with the reply. IsEqualTo treats lists of different lengths as unequal before it
    // compares any item.
    TAPIWorkOrderLogItemDataArray LogItems;

    void Init() { *this = TAPIWorkOrderData(); }
    bool IsEqualTo(const TAPIWorkOrderData& Other) const;
};

// FileType defaults to 1, so an initial entry counts as a file, not a folder.
struct TAPIWorkOrderFileInfo
{
    // 0 folder, 1 file.
    uint32_t FileType = 1;
    QString FileName;
    int64_t FileSize = 0;
    TAPIDateTime FileCreationTime;
    TAPIDateTime FileLastAccessTime;
    TAPIDateTime FileLastWriteTime;

    void Init() { *this = TAPIWorkOrderFileInfo(); }
};

using TAPIWorkOrderFileInfoArray = QList<TAPIWorkOrderFileInfo>;

// What the machine information view refreshes in one go.
struct TAPIInfoContext
{
    TAPICNCInfo CNCInfo;
    TAPIAxesInfo AxesInfo;
    TAPICompileInfo CompileInfo;
    TAPIEnabledCommands EnabledCommands;

    void Init();
    void Update(TAPITCPEngineClient& Client);
};
