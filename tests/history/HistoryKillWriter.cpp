// Writes machine history as fast as a busy machine would change state, printing each commit, until killed.
#include "history/MachineHistory.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The store path is required: a missing argument exits with 2 and a failed open with 1.
    if (argc < 2)
        return 2;
    TMachineHistory history;
    QString message;
    if (history.Open(QString::fromLocal8Bit(argv[1]), message) == THistoryStore::hsor_Off)
        return 1;
    int64_t reported = 0;
    for (int tick = 0;; ++tick) {
        THistorySnapshot snapshot;
        snapshot.Connected = true;
        // The controller state alternates every tick so each feed is a change, and the order code
        // changes every 100 ticks.
        snapshot.ControllerState = tick % 2 ? 8 : 4;
        snapshot.OrderCode = QStringLiteral("ORDER-%1").arg(tick / 100);
        history.Feed(snapshot, QDateTime::currentMSecsSinceEpoch());
        // A line is printed only when the store's last commit time moves, and stdout is flushed so
        // a reader sees each commit before the kill.
        if (history.Store().LastCommitMs() != reported) {
            reported = history.Store().LastCommitMs();
            std::printf("committed %lld\n", static_cast<long long>(reported));
            std::fflush(stdout);
        }
        QThread::usleep(500);
    }
}
