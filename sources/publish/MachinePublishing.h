#pragma once

#include "api/APITypes.h"
#include "publish/MQTTPublisher.h"

#include <QElapsedTimer>
#include <memory>

class TAPIMachineSample;
class TWorkOrderManager;
class TSettingsManager;
struct TMQTTSettings;

// The polling tick's side of publishing: follows the settings (a change restarts the publisher)
// and, no more often than the publishing rate, copies the machine's state and the current
// orders into a snapshot for the publisher's thread. Off, it costs one comparison per tick.
class TMachinePublishing
{
public:
    TMachinePublishing(TAPIMachineSample& Machine, const TWorkOrderManager& Store);
    ~TMachinePublishing();

    void Tick(const TSettingsManager& Settings, bool MachineConnected);
    bool Enabled() const { return FPublisher != nullptr; }
    TPublishStatus Status() const;

    static TPublisherConfig MakeConfig(const TMQTTSettings& Settings, const QString& MachineName);
    static TPublishSnapshot MakeSnapshot(const TAPICNCInfo& CNC, const TAPIAxesInfo& Axes, const TAPIWorkInfo& Work,
                                         const TWorkOrderManager& Store, bool MachineConnected, int64_t NowMs);

private:
    TAPIMachineSample& FMachine;
    const TWorkOrderManager& FStore;
    std::unique_ptr<TMQTTPublisher> FPublisher;
    std::unique_ptr<TMQTTSettings> FApplied;
    QString FAppliedMachineName;
    QElapsedTimer FSinceSnapshot;
};

// The status bar's publishing text, translated; empty while publishing is off in the settings, so
// a program that does not publish shows nothing new.
QString PublishingStatusText(const TPublishStatus& Status, bool Enabled);
