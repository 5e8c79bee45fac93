#include "workorders/management/WorkOrderFolders.h"

#include "workorders/management/WorkOrderManager.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>

namespace {

bool NeedsEscape(char16_t C, bool First)
{
    if (C < 0x20 || C == 0x7F)
        return true;
    switch (C) {
    case u'/':
    case u'\\':
    case u':':
    case u'*':
    case u'?':
    case u'"':
    case u'<':
    case u'>':
    case u'|':
    case u'%':
        return true;
    case u'.':
        return First;
    default:
        return false;
    }
}

bool HasFolderName(const QString& Code)
{
    return !Code.isEmpty() && Code != QStringLiteral(".") && Code != QStringLiteral("..");
}

constexpr char16_t HexDigits[] = u"0123456789ABCDEF";

int HexValue(char16_t C)
{
    if (C >= u'0' && C <= u'9')
        return C - u'0';
    if (C >= u'A' && C <= u'F')
        return C - u'A' + 10;
    return -1;
}

bool IsTrashFilesFolder(const QString& Folder)
{
    const QDir Files(Folder);
    if (Files.dirName() != QStringLiteral("files"))
        return false;
    QDir Trash = Files;
    if (!Trash.cdUp())
        return false;
    const QString TrashName = Trash.dirName();
    if (TrashName == QStringLiteral("Trash") || TrashName.startsWith(QStringLiteral(".Trash-")))
        return true;
    // <topdir>/.Trash/<uid>/files
    return Trash.cdUp() && Trash.dirName() == QStringLiteral(".Trash");
}

// Moves an item that went to the trash (or to a place that only looked like one) back to Path and drops
// the bookkeeping the trash keeps beside it.
bool TakeBackFromTrash(const QString& InTrash, const QString& Path)
{
    const bool Back = QDir().rename(InTrash, Path);
    const QFileInfo Moved(InTrash);
    QDir TrashRoot = Moved.dir();
    if (Back && TrashRoot.cdUp()) {
        QFile::remove(TrashRoot.filePath(QStringLiteral("info/") + Moved.fileName() + QStringLiteral(".trashinfo")));
        // Only removed when empty: a real trash keeps its folders.
        TrashRoot.rmdir(QStringLiteral("info"));
        TrashRoot.rmdir(QStringLiteral("files"));
    }
    return Back;
}

int64_t ToFileTime(const QDateTime& Value)
{
    TAPIDateTime Result;
    Result.SetFromQDateTime(Value);
    return Result.AsInt64;
}

// Drops one trailing separator and surrounding blanks, with "\" read as "/".
QString CleanListPath(const QString& Path)
{
    QString Result = Path.trimmed();
    Result.replace(u'\\', u'/');
    if (Result.size() > 1 && Result.endsWith(u'/'))
        Result.chop(1);
    return Result;
}

} // namespace

bool IsSafeOrderCode(const QString& Code)
{
    if (!HasFolderName(Code))
        return false;
    for (qsizetype I = 0; I < Code.size(); ++I)
        if (NeedsEscape(Code.at(I).unicode(), I == 0))
            return false;
    return true;
}

QString OrderCodeToFolderName(const QString& Code)
{
    if (!HasFolderName(Code))
        return QString();
    if (IsSafeOrderCode(Code))
        return Code;
    QString Name;
    Name.reserve(Code.size() + 8);
    for (qsizetype I = 0; I < Code.size(); ++I) {
        const char16_t C = Code.at(I).unicode();
        if (NeedsEscape(C, I == 0)) {
            // Every escaped character is below U+0080: two digits hold it.
            Name += u'%';
            Name += QChar(HexDigits[C >> 4]);
            Name += QChar(HexDigits[C & 0xF]);
        } else {
            Name += QChar(C);
        }
    }
    return Name;
}

QString FolderNameToOrderCode(const QString& Name)
{
    // Most names hold no escape at all: they are their own code when nothing in them needed escaping.
    if (!Name.contains(u'%'))
        return IsSafeOrderCode(Name) ? Name : QString();
    QString Code;
    Code.reserve(Name.size());
    for (qsizetype I = 0; I < Name.size(); ++I) {
        const char16_t C = Name.at(I).unicode();
        if (C != u'%') {
            Code += QChar(C);
            continue;
        }
        if (I + 2 >= Name.size())
            return QString();
        const int High = HexValue(Name.at(I + 1).unicode());
        const int Low = HexValue(Name.at(I + 2).unicode());
        if (High < 0 || Low < 0)
            return QString();
        Code += QChar(char16_t(High * 16 + Low));
        I += 2;
    }
    // One name per code: anything the encoder would have written differently is not ours.
    return OrderCodeToFolderName(Code) == Name ? Code : QString();
}

bool ReplaceOrderFolder(const QString& Root, const QString& FolderName,
                        const std::function<bool(const QString& FileName)>& WriteFile)
{
    if (Root.isEmpty() || FolderName.isEmpty() || !QDir().mkpath(Root))
        return false;
    // Staged under a name no order folder can have (those never begin with "."), so a crash leaves nothing
    // that loads as an order. The temporary folder removes itself unless it was swapped in.
    QTemporaryDir Staging(Root + QStringLiteral(".new-XXXXXX"));
    if (!Staging.isValid())
        return false;
    // A temporary folder is private to its owner; an order folder gets the permissions of any other.
    QFile::setPermissions(Staging.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                              QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                              QFileDevice::ExeOther);
    if (!WriteFile(Staging.filePath(FolderName + QStringLiteral(".xml"))))
        return false;

    const QString Target = Root + FolderName;
    QString InTrash;
    const QFileInfo Old(Target);
    if ((Old.exists() || Old.isSymLink()) && !MoveToTrash(Target, &InTrash))
        return false;
    if (!QDir().rename(Staging.path(), Target)) {
        if (!InTrash.isEmpty())
            TakeBackFromTrash(InTrash, Target);
        return false;
    }
    Staging.setAutoRemove(false);
    return true;
}

bool MoveToTrash(const QString& Path, QString* PathInTrash)
{
    // Without its data folder the trash cannot be set up, and the item would land in "files/" under
    // the current directory while the move still reports success.
    QString DataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (DataHome.isEmpty())
        DataHome = QDir::homePath() + QStringLiteral("/.local/share");
    QDir().mkpath(DataHome);

    QString InTrash;
    if (!QFile::moveToTrash(Path, &InTrash))
        return false;
    if (QDir::isAbsolutePath(InTrash) && IsTrashFilesFolder(QFileInfo(InTrash).absolutePath())) {
        if (PathInTrash != nullptr)
            *PathInTrash = InTrash;
        return true;
    }
    // Not a trash: put it back, so nothing is lost.
    TakeBackFromTrash(InTrash, Path);
    return false;
}

QList<QRegularExpression> ParseFileMasks(const QString& Filter)
{
    QList<QRegularExpression> Masks;
    const QStringList Parts = Filter.split(u';', Qt::SkipEmptyParts);
    for (const QString& Part : Parts) {
        QString Mask = Part.trimmed();
        if (Mask.isEmpty())
            continue;
        // "*.*" also takes names without a dot, as users expect from it.
        if (Mask == QStringLiteral("*.*"))
            Mask = QStringLiteral("*");
        Masks.append(QRegularExpression(QRegularExpression::wildcardToRegularExpression(Mask),
                                        QRegularExpression::CaseInsensitiveOption));
    }
    return Masks;
}

bool MatchesFileMasks(const QList<QRegularExpression>& Masks, const QString& Name)
{
    return Masks.isEmpty() ||
           std::any_of(Masks.cbegin(), Masks.cend(), [&Name](const auto& Mask) { return Mask.match(Name).hasMatch(); });
}

TWorkOrderFileInfoArray TWorkOrderManager::GetFileList(const QString& APath, const QString& AArgPath,
                                                       const QString& ArgFileFilter)
{
    TWorkOrderFileInfoArray Result;
    try {
        const bool Network = APath.trimmed().startsWith(QStringLiteral("\\\\"));
        QString Path = CleanListPath(APath);
        const QString ArgPath = CleanListPath(AArgPath);
        if (!ArgPath.isEmpty())
            Path = QDir::isAbsolutePath(ArgPath) ? ArgPath : Path + u'/' + ArgPath;
        if (Path.isEmpty())
            return Result;
        while (Path.contains(QStringLiteral("//")))
            Path.replace(QStringLiteral("//"), QStringLiteral("/"));
        if (Network && Path.startsWith(u'/'))
            Path.prepend(u'/');

        const QList<QRegularExpression> Masks = ParseFileMasks(ArgFileFilter);
        const QDir Dir(Path);
        if (!Dir.exists())
            return Result;
        const QFileInfoList Entries =
            Dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
        for (const QFileInfo& Entry : Entries) {
            TWorkOrderFileInfo Info;
            if (Entry.isDir()) {
                Info.FileType = woft_Directory;
            } else if (Entry.isFile()) {
                if (!MatchesFileMasks(Masks, Entry.fileName()))
                    continue;
                Info.FileType = woft_File;
            } else {
                continue;
            }
            Info.FileName = Entry.fileName();
            Info.FileSize = Info.FileType == woft_File ? Entry.size() : 0;
            Info.FileCreationTime = ToFileTime(Entry.birthTime());
            Info.FileLastAccessTime = ToFileTime(Entry.lastRead());
            Info.FileLastWriteTime = ToFileTime(Entry.lastModified());
            Result.append(Info);
        }
    } catch (...) {
        Result.clear();
    }
    return Result;
}
