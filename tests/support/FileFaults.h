#pragma once

#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <unistd.h>

// A file size limit makes a write fail half-way, as a full disk would (the signal it raises is ignored).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t Bytes)
    {
        getrlimit(RLIMIT_FSIZE, &FSaved);
        FOldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit Limit = FSaved;
        Limit.rlim_cur = Bytes;
        setrlimit(RLIMIT_FSIZE, &Limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &FSaved);
        signal(SIGXFSZ, FOldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit FSaved{};
    sighandler_t FOldHandler;
};

// Folder loses its write permission until the end of the scope. Root ignores permissions, so a root test
// also acts as an unprivileged file-system user on this thread meanwhile; the folders above Folder must
// be open to everybody for that.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString& Folder) : FFolder(Folder), FSaved(QFile::permissions(Folder))
    {
        QFile::setPermissions(Folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                          QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
        if (::geteuid() == 0)
            ::setfsuid(NobodyId);
        // The fault must really be there, or the test proves nothing.
        QFile Probe(Folder + QStringLiteral("/probe"));
        EXPECT_FALSE(Probe.open(QIODevice::WriteOnly)) << "folder still writable";
    }
    ~ReadOnlyFolder()
    {
        if (::geteuid() == 0)
            ::setfsuid(0);
        QFile::setPermissions(FFolder, FSaved);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    static constexpr uid_t NobodyId = 65534;
    QString FFolder;
    QFileDevice::Permissions FSaved;
};
