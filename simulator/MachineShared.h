#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <atomic>
#include <functional>

// Settings and observations shared between the simulator's server thread and whoever drives it.
struct TMachineShared
{
    mutable QMutex Mutex;
    QString APIVersion = QStringLiteral("1.5.1");
    QList<QByteArray> Requests;
    // Folder served by work.order.file.list.
    QString FilesFolder;
    // Work orders are kept here between runs when set.
    QString StateFile;
    // Test hook: sees each request and the machine's reply, returns the reply to send.
    std::function<QByteArray(const QByteArray& Request, const QByteArray& Reply)> ReplyFilter;

    std::atomic<bool> AutoRun{false};
    // Machine time runs this many times faster than the wall clock.
    std::atomic<double> Speed{1.0};
    // Idle reports SIMULATOR instead of IDLE.
    std::atomic<bool> SimulatorMode{false};
    // Machine time for one run of a program file, and the pause before a completed order is archived.
    std::atomic<int> PieceTimeMs{4000};
    std::atomic<int> ArchivePauseMs{10000};
    // Fault knob: raise an alarm every this many machine milliseconds (0: never); it clears by itself.
    std::atomic<int64_t> AlarmEveryMs{0};
    std::atomic<bool> Verbose{false};
    std::atomic<int> ReplyDelayMs{0};
    std::atomic<bool> GarbageReplies{false};
    std::atomic<int> LongReplyBytes{0};
    std::atomic<int> CloseMode{0};
    std::atomic<bool> CRLFLineEnds{false};
    std::atomic<bool> StopAnswering{false};
    // One-shot: taken by the next request that gets a reply.
    std::atomic<int> NextReplyDelayMs{0};
    std::atomic<bool> EndlessReplies{false};
    std::atomic<int> EndlessPauseMs{0};

    std::atomic<int> ClientCount{0};
    std::atomic<int> DisconnectCount{0};
};
