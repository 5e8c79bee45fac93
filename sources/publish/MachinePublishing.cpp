/*
 * Feeds a TMQTTPublisher from the polling tick. Tick compares the live MQTT settings and machine
 * name with the copy last applied, rebuilds the publisher on any difference, and then, at most
 * once per rate period, builds a snapshot from the machine sample and the order store and submits
 * it. MakeConfig maps the settings onto a publisher config and normalises the topic prefix.
 * MakeSnapshot copies plain values, so the publisher's thread keeps no references.
 * PublishingStatusText turns the publisher's status into the status bar's text.
 */
#include "publish/MachinePublishing.h"

#include "api/APIMachineSample.h"
#include "api/APITCPEngineClient.h"
#include "settings/GNUGetTextUtils.h"
#include "settings/SettingsManager.h"
#include "workorders/management/WorkOrderManager.h"

#include <QDateTime>

TMachinePublishing::TMachinePublishing(TAPIMachineSample& Machine, const TWorkOrderManager& Store)
    : FMachine(Machine), FStore(Store)
{}

TMachinePublishing::~TMachinePublishing() = default;

TPublisherConfig TMachinePublishing::MakeConfig(const TMQTTSettings& Settings, const QString& MachineName)
{
    // Only the fields below come from the settings; back-off and connect timeout keep the defaults
    // of TPublisherConfig.
    TPublisherConfig config;
    config.Host = Settings.Host;
    config.Port = Settings.Port;
    config.UseTLS = Settings.UseTLS;
    config.CAFile = Settings.CAFile;
    config.Username = Settings.Username;
    config.Password = Settings.Password;
    config.Rate = Settings.Rate;
    // An empty prefix falls back to one built from the machine name; any other prefix gets a
    // trailing '/' when it lacks one, so "plant/m1" becomes "plant/m1/".
    if (Settings.TopicPrefix.isEmpty())
        config.TopicPrefix = DefaultTopicPrefix(MachineName);
    else
        config.TopicPrefix = Settings.TopicPrefix.endsWith(QLatin1Char('/')) ? Settings.TopicPrefix
                                                                             : Settings.TopicPrefix + QLatin1Char('/');
    return config;
}

TPublishSnapshot TMachinePublishing::MakeSnapshot(const TAPICNCInfo& CNC, const TAPIAxesInfo& Axes,
                                                  const TAPIWorkInfo& Work, const TWorkOrderManager& Store,
                                                  bool MachineConnected, int64_t NowMs)
{
    TPublishSnapshot s;
    s.MachineConnected = MachineConnected;
    s.TakenAtMs = NowMs;
    // Machine fields are copied only when the machine is connected and the CNC info has data;
    // otherwise they keep their defaults and StateBody publishes a null controller. Axes and work
    // info are checked separately, so either can stay at its defaults on its own.
    s.HasMachineData = MachineConnected && CNC.HasData;
    if (s.HasMachineData) {
        s.ControllerState = CNC.StateMachine;
        s.FeedTarget = CNC.FeedTarget;
        s.FeedReference = CNC.FeedReference;
        s.SpindleTarget = CNC.SpindleTarget;
        s.SpindleActual = CNC.SpindleActual;
        s.SpindleDirection = CNC.SpindleDirection;
        s.OverrideFeed = CNC.OverrideFeed;
        s.OverrideSpindle = CNC.OverrideSpindle;
        s.OverrideFast = CNC.OverrideFast;
        s.OverrideJog = CNC.OverrideJog;
        s.ToolId = CNC.ToolId;
        s.ToolSlot = CNC.ToolSlot;
        s.ToolDescription = CNC.ToolDescription;
        if (Axes.HasData) {
            s.MachinePosition = Axes.MachinePosition.V;
            s.WorkPosition = Axes.ProgramPosition.V;
            s.WorkingWCS = Axes.WorkingWCS;
        }
        if (Work.HasData) {
            s.ActiveOrderCode = Work.ActiveWorkOrderCode;
            s.ActiveFileIndex = Work.ActiveWorkOrderFileIndex;
            s.RunningFile = Work.FileName;
            s.PlannedTime = Work.PlannedTime;
            s.WorkedTime = Work.WorkedTime;
        }
    }
    // A negative count is clamped to zero for the reserve, and the loop then runs no times. Orders
    // are copied even while the machine is offline.
    const int count = Store.GetCount();
    s.Orders.reserve(size_t(std::max(count, 0)));
    TWorkOrderData data;
    for (int i = 0; i < count; ++i) {
        // An entry that cannot be read is skipped rather than published with stale data.
        if (!Store.GetWorkOrderDataByIndex(i, data))
            continue;
        TPublishOrder order;
        order.OrderCode = data.OrderCode;
        order.OrderState = data.OrderState;
        order.OrderPriority = data.OrderPriority;
        // Piece counts are summed only over file entries that have a name.
        for (const auto& file : data.FileData) {
            if (file.FileName.isEmpty())
                continue;
            order.RequestedPieces += file.RequestedPieces;
            order.ProducedPieces += file.ProducedPieces;
            order.DiscardedPieces += file.DiscardedPieces;
        }
        order.TimeForSetup = data.TimeForSetup;
        order.TimeForIdle = data.TimeForIdle;
        order.TimeForWork = data.TimeForWork;
        order.TimeTotal = data.TimeTotal;
        order.OrderNotes = data.OrderNotes;
        s.Orders.push_back(std::move(order));
    }
    return s;
}

void TMachinePublishing::Tick(const TSettingsManager& Settings, bool MachineConnected)
{
    // The machine name counts too, because it feeds the default topic prefix.
    const bool changed = !FApplied || !(*FApplied == Settings.MQTT) || FAppliedMachineName != Settings.MachineName;
    if (changed) {
        // The old publisher is destroyed first, so it sends "offline", disconnects and joins its
        // thread before the new one connects. Invalidating the timer lets the first snapshot go
        // out on this tick. With publishing disabled, FPublisher stays null and later ticks return
        // at once.
        FPublisher.reset();
        FApplied = std::make_unique<TMQTTSettings>(Settings.MQTT);
        FAppliedMachineName = Settings.MachineName;
        FSinceSnapshot.invalidate();
        if (Settings.MQTT.Enabled)
            FPublisher = std::make_unique<TMQTTPublisher>(MakeConfig(Settings.MQTT, Settings.MachineName));
    }
    if (!FPublisher)
        return;
    // Integer milliseconds per snapshot: a rate of 2 gives 500, a rate of 0 is clamped to 1 and
    // gives 1000, and rates above 1000 give 0, meaning every tick.
    const qint64 period = 1000 / std::max<uint32_t>(Settings.MQTT.Rate, 1);
    if (FSinceSnapshot.isValid() && FSinceSnapshot.elapsed() < period)
        return;
    FSinceSnapshot.start();
    // When the caller reports no connection or the client is not active, empty infos and
    // MachineConnected false are submitted. This lets the publisher emit a machine_connection
    // event while orders still flow.
    const bool online = MachineConnected && FMachine.Client().Active();
    if (!online) {
        FPublisher->Submit(MakeSnapshot({}, {}, {}, FStore, false, QDateTime::currentMSecsSinceEpoch()));
        return;
    }
    FPublisher->Submit(MakeSnapshot(FMachine.CNCInfo(period), FMachine.AxesInfo(period), FMachine.WorkInfo(period),
                                    FStore, true, QDateTime::currentMSecsSinceEpoch()));
}

TPublishStatus TMachinePublishing::Status() const
{
    // Without a publisher, the default status reads pbst_Off.
    return FPublisher ? FPublisher->Status() : TPublishStatus();
}

QString PublishingStatusText(const TPublishStatus& Status, bool Enabled)
{
    if (!Enabled)
        return QString();
    QString state;
    switch (Status.State) {
    case pbst_Off:
        state = gettext(QStringLiteral("OFF"));
        break;
    case pbst_Connecting:
        state = gettext(QStringLiteral("CONNECTING"));
        break;
    case pbst_Online:
        state = gettext(QStringLiteral("ONLINE"));
        break;
    case pbst_Waiting:
        // The translated text keeps the "%d" placeholder, which is replaced by the back-off
        // seconds, e.g. 8 gives "BROKER NOT REACHED, RETRY IN 8 s".
        state = gettext(QStringLiteral("BROKER NOT REACHED, RETRY IN %d s"))
                    .replace(QStringLiteral("%d"), QString::number(Status.RetryInSeconds));
        break;
    case pbst_Refused:
        state = gettext(QStringLiteral("OFF, REFUSED"));
        break;
    }
    // The reason is the broker's or the library's own English text.
    if (!Status.Reason.isEmpty() && Status.State != pbst_Online)
        state += QStringLiteral(" (") + Status.Reason + QLatin1Char(')');
    // A typical result is "Publishing : ONLINE", with a parenthesised reason appended in any other
    // state.
    return gettext(QStringLiteral("Publishing")) + QStringLiteral(" : ") + state;
}
