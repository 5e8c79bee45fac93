#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <atomic>

// Settings and observations shared between the simulator's server thread and whoever drives it.
struct TMachineShared
{
    mutable QMutex Mutex;
    QString APIVersion = QStringLiteral("1.5.1");
    QList<QByteArray> Requests;

    std::atomic<bool> AutoRun{false};
    std::atomic<bool> Verbose{false};
    std::atomic<int> ReplyDelayMs{0};
    std::atomic<bool> GarbageReplies{false};
    std::atomic<int> LongReplyBytes{0};
    std::atomic<int> CloseMode{0};
    std::atomic<bool> CRLFLineEnds{false};

    std::atomic<int> ClientCount{0};
    std::atomic<int> DisconnectCount{0};
};
