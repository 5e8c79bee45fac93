#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <functional>

// Processes events until the condition holds or the time is up; returns the condition's last value.
inline bool WaitFor(const std::function<bool()>& Condition, int TimeoutMs = 5000)
{
    QDeadlineTimer deadline(TimeoutMs);
    while (!Condition()) {
        if (deadline.hasExpired())
            return Condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <gtest/gtest.h>
#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& Text, std::ostream* Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

inline QString Text(const char* Utf8)
{
    return QString::fromUtf8(Utf8);
}

// The whole file; empty when it cannot be read.
inline QByteArray ReadAll(const QString& FileName)
{
    QFile file(FileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes the whole file, creating its folder; a failure is also reported to the running test.
inline bool WriteAll(const QString& FileName, const QByteArray& Bytes)
{
    QDir().mkpath(QFileInfo(FileName).absolutePath());
    QFile file(FileName);
    const bool ok = file.open(QIODevice::WriteOnly) && file.write(Bytes) == Bytes.size();
    if (!ok)
        ADD_FAILURE() << "cannot write " << FileName.toStdString();
    return ok;
}
