#pragma once

#include "controls/SysUtils.h"
#include "transfer/FTPUploader.h"
#include "views/ViewFrame.h"
#include "workorders/model/WorkOrderTypes.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <functional>
#include <memory>

class QFileDialog;
class QLabel;
class QProgressBar;
class QTableView;
class TAggButton;
class TAggButtonAction;
class TAPITCPEngineClient;
class THTMLLabel;
struct TFTPSendTaskLink;

// The machine's files as the page shows them; the rows are the page's list.
class TFTPFileListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TFTPFileListModel(const TWorkOrderFileInfoArray& Files, QObject* Parent = nullptr);

    void SetHeaders(const QStringList& Headers);
    // The list changed: everything is shown again.
    void Reset();

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;

private:
    const TWorkOrderFileInfoArray& FFiles;
    QStringList FHeaders;
};

// Dark header row with the orange triangle of the sorted column: down ascending, up descending.
class TFTPFileListHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit TFTPFileListHeader(QWidget* Parent = nullptr);
    void SetSortMode(TWorkOrderFileInfoSortMode Mode);

protected:
    void paintSection(QPainter* Painter, const QRect& Rect, int LogicalIndex) const override;

private:
    TWorkOrderFileInfoSortMode FSortMode = wosm_Name_Asc;
};

// FTP send page: the program files on the machine (read through the API) and the upload of further files to
// the machine's FTP server, which runs as one background task.
class TFTPSendFrame : public TViewFrame
{
    Q_OBJECT

public:
    TFTPSendFrame(QWidget* Owner, TAPITCPEngineClient& APIEngineClient);
    ~TFTPSendFrame() override;

    void UpdateTheme() override;
    void UpdateObjects() override;
    void UpdateActions() override;

    void ActionMainExecute();
    void ActionMainUpdate();
    // Row 0 is the header row: a click there changes the sort mode.
    void FileTreeGridClickCell(int Column, int Row);
    // Starts the upload of the given local files in the background and returns at once.
    void FTPSendFilesThreaded(const QStringList& Paths);
    bool GetIsRunning();
    void SetIsRunning(bool Value);
    TWorkOrderFileInfoArray GetRemoteFileList(const QString& Path, const QString& FileFilter);

    // The folder with the TLS certificate and key of uploads; by default "certificates" beside the program.
    void SetCertificatesPath(const QString& Value) { FCertificatesPath = Value; }
    // Closing: stops a running upload through its transfer callback and waits for it, at most TimeoutMs.
    // True when no upload runs any more.
    bool StopUpload(int TimeoutMs);

    // Runs the file-open dialog; true and the chosen files when the operator confirmed. Tests replace it.
    using TOpenDialogRunner = std::function<bool(QFileDialog& Dialog, QStringList& Files)>;
    void SetOpenDialogRunner(TOpenDialogRunner Runner) { FOpenDialogRunner = std::move(Runner); }

    const TWorkOrderFileInfoArray& FileList() const { return FFileList; }
    TWorkOrderFileInfoSortMode FileSortMode() const { return FFileSortMode; }
    TFTPFileListModel* FileListModel() const { return FFileListModel; }
    // The end of the last upload, as the page shows it; empty before the first.
    QString UploadSummary() const;

    THTMLLabel* ViewNoticeLabel = nullptr;
    QWidget* ViewAreaClient = nullptr;
    QWidget* FileSelectPanel = nullptr;
    QLabel* WorkFileListLabel = nullptr;
    QWidget* FileTreeViewPanel = nullptr;
    QTableView* FileTreeGrid = nullptr;
    TFTPFileListHeader* FileTreeGridHeader = nullptr;
    QLabel* AvailableFilesLabel = nullptr;
    THTMLLabel* FilesNoticeLabel = nullptr;
    QLabel* UploadSummaryLabel = nullptr;
    QWidget* ViewAreaRight = nullptr;
    QWidget* CommandsArea = nullptr;
    QLabel* CommandsTitle = nullptr;
    TAggButton* SortByNameButton = nullptr;
    QLabel* CurrentFileLabel = nullptr;
    QProgressBar* CurrentFileProgressBar = nullptr;
    QLabel* TotalFilesLabel = nullptr;
    QProgressBar* TotalFilesProgressBar = nullptr;
    QFileDialog* OpenDialog = nullptr;
    TAggButtonAction* SelectFilesAction = nullptr;

protected:
    void RetranslateEvent(QObject* Sender) override;

private:
    friend struct TFTPSendTaskLink;

    void RefreshFileList();
    // On the UI thread, from the task: the handed-over values into the bars.
    void SyncCurrentFileBar();
    void SyncTotalFilesBar();
    void ShowUploadResult(const TFTPUploadResult& Result);

    TAPITCPEngineClient& FAPIEngineClient;
    TWorkOrderFileInfoArray FFileList;
    TWorkOrderFileInfoSortMode FFileSortMode = wosm_Name_Asc;
    bool FIsRunning = false;
    TSmartCriticalSection FLock;
    int64_t FSynchedCFPBMaxValue = 0;
    int64_t FSynchedCFPBValue = 0;
    int64_t FSynchedTFPBMaxValue = 0;
    int64_t FSynchedTFPBValue = 0;

    TFTPFileListModel* FFileListModel = nullptr;
    QString FCertificatesPath;
    TOpenDialogRunner FOpenDialogRunner;
    std::shared_ptr<TFTPSendTaskLink> FTask;
    bool FHasUploadResult = false;
    TFTPUploadResult FUploadResult;
};
