#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>

struct TMachineShared;

// The machine behind the wire: controller, axes, program, work orders and a production cycle.
// HandleRequest turns one request line into one reply line (without its line end); Advance moves
// simulated time on. Numbering of controller states, work order states and log identifiers follows
// the API; everything else (timings, sample values) is ours.
class TMachineModel
{
public:
    explicit TMachineModel(TMachineShared& Shared);

    QByteArray HandleRequest(const QByteArray& Line);
    // Simulated time passes: Milliseconds of machine time (already scaled by the speed factor).
    void Advance(int64_t Milliseconds);

    // Work orders as JSON, for the state file.
    QJsonObject SaveState() const;
    bool LoadState(const QJsonObject& State);
    // True once after every change of the work orders.
    bool TakeOrdersChanged();

    // Enter the alarm state with a message, as a machine fault would.
    void RaiseAlarm(const QString& Message);

    enum TOrderState
    {
        Draft,
        Edit,
        Released,
        Ready,
        Active,
        Running,
        Completed,
        Archived
    };
    enum TLogID
    {
        LogNone,
        LogActivated,
        LogDeactivated,
        LogFileOpened,
        LogFileClosed,
        LogFileStarted,
        LogFileStopped,
        LogFileFinished,
        LogArchived
    };
    enum TController
    {
        csSimulator = 1,
        csInit = 2,
        csAlarm = 4,
        csIdle = 5,
        csHoming = 6,
        csJog = 7,
        csRun = 8,
        csPause = 9
    };

private:
    struct TFile
    {
        QString Name;
        int State = 0;
        uint32_t PiecesPerFile = 1;
        uint32_t RequestedPieces = 1;
        uint32_t ProducedPieces = 0;
        uint32_t DiscardedPieces = 0;
    };
    struct TLogItem
    {
        int ID = 0;
        int64_t DateTime = 0;
        QString Info1;
        QString Info2;
    };
    struct TOrder
    {
        QString Code;
        uint32_t Revision = 1;
        int State = Draft;
        bool Locked = false;
        int Priority = 2;
        QString JobOrderCode, CustomerCode, ItemCode, MaterialCode, Notes, OperatorNotes;
        std::array<TFile, 8> Files;
        bool UseDeadline = false;
        int64_t Creation = 0, Deadline = 0, Reception = 0, Acceptance = 0, Begin = 0, End = 0, ArchivedAt = 0;
        int64_t TimeForSetup = 0, TimeForIdle = 0, TimeForWork = 0, TimeTotal = 0;
        QList<TLogItem> Log;
        // Machine time spent completed, for the pause before archiving.
        int64_t CompletedFor = 0;
    };
    struct TOverride
    {
        int Value = 100, Min = 0, Max = 150;
        bool Enabled = true, Locked = false;
    };

    // Queries.
    QJsonObject SystemInfo() const;
    QJsonObject CNCInfo() const;
    QJsonObject AxesInfo() const;
    QJsonObject CompileInfo() const;
    QJsonObject EnabledCommands() const;
    QJsonObject WorkInfo() const;
    QJsonObject MachiningInfo() const;
    QJsonArray CodeList(int Mode) const;
    QJsonArray FileList(const QString& Path, const QString& Filter, bool& Ok) const;
    static QJsonObject OrderToJson(const TOrder& Order);

    // Commands and setters: true when carried out.
    bool Command(const QString& Name, const QJsonObject& Request, QString& Error);
    bool Setter(const QString& Name, const QJsonObject& Request, QString& Error);
    bool AddOrder(const QJsonObject& Request, QString& Error);
    bool SetOrderData(const QJsonObject& Request, QString& Error);
    bool ApplyOrderFields(TOrder& Order, const QJsonObject& Data, QString& Error);
    bool ChangeOrderState(TOrder& Order, int NewState, QString& Error);
    void SetFileState(TOrder& Order, int Index, int State);
    void ArchiveOrder(const QString& Code);
    void Touch(TOrder& Order);
    void Log(TOrder& Order, int ID, const QString& Info1 = {}, const QString& Info2 = {});
    TOrder* FindCurrent(const QString& Code);
    const TOrder* Find(const QString& Code, bool InArchive) const;

    // The production cycle and the motion along the program.
    void RunProductionCycle(int64_t Milliseconds);
    TOrder* NextReleasedOrder();
    bool StartProgram(const QString& FileName);
    void MoveAxes(int64_t Milliseconds);
    void RunPeriodicAlarm(int64_t Milliseconds);

    int64_t NowFileTime() const;
    static QString Clock(int64_t Milliseconds);

    TMachineShared& FShared;

    int FState = csInit;
    int64_t FStateTime = 0;
    QString FHUDMessage;
    std::array<double, 6> FPosition{};
    std::array<double, 6> FVelocity{};
    std::array<double, 6> FWorkOffset{0, 0, -50, 0, 0, 0};
    uint32_t FHomingMask = 0;
    uint32_t FWCS = 1;
    double FPathPhase = 0;
    int FGCodeLine = 0;
    bool FMist = false, FFlood = false;
    int FSpindleProgrammed = 0, FSpindleActual = 0, FSpindleDirection = 1;
    double FFeedProgrammed = 0;
    int FToolId = 3;
    std::array<TOverride, 8> FOverrides;

    QString FProgramName;
    QStringList FProgramText;
    int64_t FProgramPlannedMs = 0;
    int64_t FProgramWorkedMs = 0;
    int FCompileState = 0;
    QString FCompileMessage;

    QList<TOrder> FOrders;
    QList<TOrder> FArchive;
    QString FActiveCode;
    int FActiveFile = -1;
    // Production cycle: machine time left in the current piece run, and whether we started the program.
    int64_t FPieceLeftMs = 0;
    bool FCycleRunning = false;
    bool FOrdersChanged = false;
    int64_t FMachineTime = 0;
    // The periodic alarm of the fault knob: time since the last one, and whether the current alarm is ours.
    int64_t FAlarmClockMs = 0;
    bool FPeriodicAlarm = false;
};
