// A stand-in for the program in the last-will test: publishes a snapshot and stays connected
// until killed (at most a minute). Arguments: port, topic prefix.
#include "publish/MQTTPublisher.h"

#include <QCoreApplication>
#include <QThread>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    TPublisherConfig config;
    config.Port = uint16_t(QByteArray(argv[1]).toUInt());
    config.TopicPrefix = QString::fromUtf8(argv[2]);
    TMQTTPublisher publisher(config);
    TPublishSnapshot snapshot;
    snapshot.TakenAtMs = 1;
    publisher.Submit(snapshot);
    for (int i = 0; i < 600; ++i)
        QThread::msleep(100);
    return 0;
}
