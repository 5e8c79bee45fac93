/*
 * Shows the work files stored on the machine and uploads local files to it on a pool thread.
 * UpdateObjects chooses between a notice and the list, depending on whether the machine client is
 * active, and refreshes the list through RefreshFileList. The Send Files action opens a file
 * dialog and passes the chosen paths to FTPSendFilesThreaded, which reads the upload settings,
 * creates a TFTPSendTaskLink and starts TFTPSendTaskLink::Run. The task reports progress,
 * stored-file checks and its result back through Synchronize, which queues each call onto the UI
 * thread and waits for it. The page cancels the link when destroyed or through StopUpload, and the
 * link's Finished semaphore tells when the task is over.
 */
#include "transfer/FTPSendFrame.h"

#include "api/APITCPEngineClient.h"
#include "controls/AggButtons.h"
#include "controls/HTMLUtils.h"
#include "controls/SVGImagesRepository.h"
#include "settings/GNUGetTextUtils.h"
#include "settings/SettingsManager.h"
#include "transfer/FTPSendPresentation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QSemaphore>
#include <QTableView>
#include <QThreadPool>
#include <QVBoxLayout>
#include <atomic>

namespace {
const QColor GridLineColor(212, 212, 212);
const QColor HeaderColor(51, 51, 51);
const QColor EvenRowColor(246, 246, 246);
const QColor SelectedRowColor(246, 220, 198);
const QColor TriangleColor(255, 128, 0);
const QColor SummaryOkColor(0x1E, 0x7B, 0x1E);
const QColor SummaryFailedColor(0xC0, 0x10, 0x10);
// Height of both the header and every grid row.
constexpr int RowHeight = 29;
// Horizontal inset of the header text, the same 8 px as the item padding in the grid's style
// sheet.
constexpr int CellMargin = 8;

// The arguments fill %1 to %4 in order, so Line1 stands above the image and Line2 below it. Image
// becomes the number after idx: in the image source.
QString NoticeText(const QString& Title, const QString& Line1, const QString& Line2, int Image)
{
    return QStringLiteral("<P align=\"center\"><FONT size=\"12\" face=\"Roboto Black\"><B>%1</B></FONT><BR><BR>"
                          "<FONT size=\"11\" face=\"Roboto Condensed\">%2<BR><BR><IMG src=\"idx:%4\"><BR><BR>%3"
                          "</FONT></P>")
        .arg(Title, Line1, Line2, QString::number(Image));
}

// Returns a bold font of the given pixel size, used for the two list captions.
QFont RobotoBold(int PixelSize)
{
    QFont font(QStringLiteral("Roboto"));
    font.setPixelSize(PixelSize);
    font.setBold(true);
    return font;
}
} // namespace

// What the page and its upload task share. It outlives both, so the task never touches a page that is gone:
// the page detaches itself when it is destroyed, and every call onto the UI thread checks that first.
struct TFTPSendTaskLink : std::enable_shared_from_this<TFTPSendTaskLink>
{
    // Guards Page and Uploader. Cancelled is atomic so the wait loop in Synchronize can read it
    // without the lock.
    QMutex Lock;
    TFTPSendFrame* Page = nullptr;
    // Points at the uploader on Run's stack only while Run has it registered; Cancel reaches the
    // uploader through this pointer.
    TFTPUploader* Uploader = nullptr;
    std::atomic<bool> Cancelled{false};
    // Released once, as Run's last step; StopUpload waits on it.
    QSemaphore Finished;

    // Sets Cancelled, optionally forgets the page, and stops a running uploader. Holding the lock
    // keeps Run from clearing Uploader at the same moment.
    void Cancel(bool DetachPage)
    {
        QMutexLocker locker(&Lock);
        Cancelled = true;
        if (DetachPage)
            Page = nullptr;
        if (Uploader)
            Uploader->Cancel();
    }

    // Runs Call on the UI thread and waits for it; false (Call not run) once the upload is being stopped.
    bool Synchronize(std::function<void(TFTPSendFrame&)> Call)
    {
        // Shared with the queued lambda, which may still run and release it after this call has
        // given up and returned.
        auto done = std::make_shared<QSemaphore>();
        {
            QMutexLocker locker(&Lock);
            // Checked under the same lock that Cancel takes, so the page cannot be detached
            // between this check and queuing the call.
            if (!Page || Cancelled)
                return false;
            TFTPSendFrame* page = Page;
            QMetaObject::invokeMethod(
                page,
                [self = shared_from_this(), page, Call = std::move(Call), done] {
                    // Checked again on the UI thread, since a stop may come between queuing and
                    // running.
                    if (!self->Cancelled)
                        Call(*page);
                    done->release();
                },
                Qt::QueuedConnection);
        }
        // The UI thread may be the one stopping the upload, so the wait gives up on a stop.
        while (!done->tryAcquire(1, 20)) {
            // Polled every 20 ms, so a stop during the wait ends it within about that time and
            // returns false.
            if (Cancelled)
                return false;
        }
        return true;
    }

    // Runs on a pool thread with its own copies of the paths and settings; the shared link is the
    // only state it has in common with the page.
    static void Run(const std::shared_ptr<TFTPSendTaskLink>& Link, const QStringList& Paths,
                    const TFTPUploadSettings& Settings)
    {
        TFTPUploadResult result;
        // Set before the uploader exists, so a result that ends in the exception path still
        // carries the number of files requested.
        result.FileCount = int32_t(Paths.size());
        try {
            TFTPUploader uploader(Settings);
            // Each progress report copies Max and Value into the page, and the page rescales them
            // for its bar.
            uploader.OnCurrentFileProgress = [Link](int64_t Max, int64_t Value) {
                Link->Synchronize([Max, Value](TFTPSendFrame& Page) {
                    Page.FSynchedCFPBMaxValue = Max;
                    Page.FSynchedCFPBValue = Value;
                    Page.SyncCurrentFileBar();
                });
            };
            uploader.OnTotalFilesProgress = [Link](int64_t Max, int64_t Value) {
                Link->Synchronize([Max, Value](TFTPSendFrame& Page) {
                    Page.FSynchedTFPBMaxValue = Max;
                    Page.FSynchedTFPBValue = Value;
                    Page.SyncTotalFilesBar();
                });
            };
            // The machine's client belongs to the UI thread, so the check runs there.
            uploader.OnVerifyStored = [Link](const QString& Name, int64_t Size, QString& Problem) {
                // Shared so the queued lambda writes into storage that stays valid even when
                // Synchronize has already returned.
                auto answer = std::make_shared<std::pair<bool, QString>>(false, QString());
                if (!Link->Synchronize([answer, Name, Size](TFTPSendFrame& Page) {
                        // VerifyStoredFile receives the page's machine client and writes its
                        // problem text into the shared pair.
                        answer->first = VerifyStoredFile(Page.FAPIEngineClient, Name, Size, answer->second);
                    })) {
                    // A stopped upload makes the check fail with a translated reason.
                    Problem = gettext(QStringLiteral("The upload was stopped."));
                    return false;
                }
                Problem = answer->second;
                return answer->first;
            };
            {
                // Cancelled is read after Uploader is set. A Cancel that came earlier found no
                // uploader to stop, so the check here passes it on.
                QMutexLocker locker(&Link->Lock);
                Link->Uploader = &uploader;
                if (Link->Cancelled)
                    uploader.Cancel();
            }
            result = uploader.Run(Paths);
            // Cleared under the lock while the uploader still exists, so a Cancel from the UI
            // thread never calls it after it is gone.
            QMutexLocker locker(&Link->Lock);
            Link->Uploader = nullptr;
        } catch (...) {
            // Any exception ends the task as cancelled.
            QMutexLocker locker(&Link->Lock);
            Link->Uploader = nullptr;
            result.Cancelled = true;
        }
        // The final step, whatever happened.
        Link->Synchronize([](TFTPSendFrame& Page) {
            // Both bars go back to 0 of 100.
            Page.FSynchedCFPBMaxValue = 100;
            Page.FSynchedCFPBValue = 0;
            Page.SyncCurrentFileBar();
            Page.FSynchedTFPBMaxValue = 100;
            Page.FSynchedTFPBValue = 0;
            Page.SyncTotalFilesBar();
        });
        // The result is copied into the lambda, and the page keeps it for later retranslation.
        Link->Synchronize([result](TFTPSendFrame& Page) { Page.ShowUploadResult(result); });
        {
            // The running flag is cleared directly from the pool thread, and only while the page
            // is still attached. SetIsRunning guards the flag with the page's own lock.
            QMutexLocker locker(&Link->Lock);
            if (Link->Page)
                Link->Page->SetIsRunning(false);
        }
        // This is the last step, after the page is no longer touched, so a successful wait on
        // Finished means Run is done with the page.
        Link->Finished.release();
    }
};

// ---- file list model ----

TFTPFileListModel::TFTPFileListModel(const TWorkOrderFileInfoArray& Files, QObject* Parent)
    : QAbstractTableModel(Parent), FFiles(Files)
{}

// Emits headerDataChanged for columns 0 to ftfc_Count - 1, so the header repaints with the new
// texts.
void TFTPFileListModel::SetHeaders(const QStringList& Headers)
{
    FHeaders = Headers;
    emit headerDataChanged(Qt::Horizontal, 0, ftfc_Count - 1);
}

// Changes no data itself but makes attached views re-read all rows and columns. The page calls it
// after changing its file list.
void TFTPFileListModel::Reset()
{
    beginResetModel();
    endResetModel();
}

int TFTPFileListModel::rowCount(const QModelIndex& Parent) const
{
    // A flat table: an index with a valid parent has no rows.
    return Parent.isValid() ? 0 : int(FFiles.size());
}

int TFTPFileListModel::columnCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : ftfc_Count;
}

QVariant TFTPFileListModel::data(const QModelIndex& Index, int Role) const
{
    // Rows past the end of the list give an empty value.
    if (!Index.isValid() || Index.row() >= FFiles.size())
        return {};
    const TWorkOrderFileInfo& file = FFiles[Index.row()];
    switch (Role) {
    case Qt::DisplayRole:
        switch (Index.column()) {
        case ftfc_Name:
            return file.FileName;
        case ftfc_Size:
            return QString::number(file.FileSize);
        case ftfc_Date: {
            // The raw 64-bit write time is loaded into a TAPIDateTime and shown through its
            // GetAsString.
            TAPIDateTime written;
            written.AsInt64 = file.FileLastWriteTime;
            return written.GetAsString();
        }
        default:
            return {};
        }
    case Qt::TextAlignmentRole:
        if (Index.column() == ftfc_Name)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        if (Index.column() == ftfc_Size)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignCenter);
    case Qt::BackgroundRole:
        // Grid rows count from 1 below the header: odd rows white.
        return Index.row() % 2 == 0 ? QColor(Qt::white) : EvenRowColor;
    default:
        return {};
    }
}

QVariant TFTPFileListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    // Only horizontal headers within the column range have data.
    if (Orientation != Qt::Horizontal || Section < 0 || Section >= ftfc_Count)
        return {};
    if (Role == Qt::DisplayRole)
        return Section < FHeaders.size() ? FHeaders[Section] : QString();
    return {};
}

// ---- header ----

TFTPFileListHeader::TFTPFileListHeader(QWidget* Parent) : QHeaderView(Qt::Horizontal, Parent)
{
    // Clickable, so that sectionClicked reaches the page, which changes the sort order.
    setSectionsClickable(true);
    setHighlightSections(false);
    // The header matches the height of the grid's rows.
    setFixedHeight(RowHeight);
}

void TFTPFileListHeader::SetSortMode(TWorkOrderFileInfoSortMode Mode)
{
    // No repaint when the mode is unchanged.
    if (Mode == FSortMode)
        return;
    FSortMode = Mode;
    viewport()->update();
}

// Paints each section itself: the header colour, a grid line on its right edge and the elided
// caption. The sort column also gets a triangle.
void TFTPFileListHeader::paintSection(QPainter* Painter, const QRect& Rect, int LogicalIndex) const
{
    Painter->save();
    Painter->fillRect(Rect, HeaderColor);
    Painter->setPen(GridLineColor);
    Painter->drawLine(Rect.topRight(), Rect.bottomRight());
    Painter->setPen(Qt::white);
    const QString text = model() ? model()->headerData(LogicalIndex, Qt::Horizontal).toString() : QString();
    QRect textRect = Rect.adjusted(CellMargin, 0, -CellMargin, 0);
    int alignment = Qt::AlignCenter;
    if (LogicalIndex == ftfc_Name)
        alignment = Qt::AlignLeft | Qt::AlignVCenter;
    Painter->drawText(textRect, alignment | Qt::TextSingleLine,
                      Painter->fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
    // FileSortModeColumn picks the section whose caption gets the triangle.
    if (LogicalIndex == FileSortModeColumn(FSortMode)) {
        // 10 by 5, its right corner 8 pixels in from the right edge, its top 8 pixels below the top edge.
        const qreal right = Rect.right() + 1 - 8, left = right - 10, top = Rect.top() + 8, bottom = top + 5;
        QPainterPath triangle;
        // Descending points the tip upward; ascending points it down.
        if (IsFileSortModeDescending(FSortMode)) {
            triangle.moveTo(left, bottom);
            triangle.lineTo(right, bottom);
            triangle.lineTo((left + right) / 2, top);
        } else {
            triangle.moveTo(left, top);
            triangle.lineTo(right, top);
            triangle.lineTo((left + right) / 2, bottom);
        }
        triangle.closeSubpath();
        Painter->setRenderHint(QPainter::Antialiasing);
        Painter->fillPath(triangle, TriangleColor);
    }
    // Undoes the pen and render hint changes, so the next section starts from the painter's
    // earlier state.
    Painter->restore();
}

// ---- page ----

TFTPSendFrame::TFTPSendFrame(QWidget* Owner, TAPITCPEngineClient& APIEngineClient)
    : TViewFrame(Owner), FAPIEngineClient(APIEngineClient)
{
    setObjectName(QStringLiteral("FTPSendFrame"));
    resize(1021, 562);
    // Certificates are looked up in a folder beside the executable.
    FCertificatesPath = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("certificates"));
    // Without an image repository, the notice labels get no image list.
    const TSVGVirtualImageList* images =
        SVGImagesRepository ? &SVGImagesRepository->SVGWorkOrderVirtualImages : nullptr;

    auto* pageLayout = new QGridLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);

    ViewNoticeLabel = new THTMLLabel(this);
    ViewNoticeLabel->setObjectName(QStringLiteral("ViewNoticeLabel"));
    ViewNoticeLabel->SetImages(images);
    ViewNoticeLabel->setAlignment(Qt::AlignCenter);
    // The notice spans both columns of row 0, the same cells as the list and the command column.
    // UpdateObjects shows one side or the other.
    pageLayout->addWidget(ViewNoticeLabel, 0, 0, 1, 2);

    // The list.
    ViewAreaClient = new QWidget(this);
    ViewAreaClient->setObjectName(QStringLiteral("ViewAreaClient"));
    auto* clientLayout = new QVBoxLayout(ViewAreaClient);
    clientLayout->setContentsMargins(16, 12, 16, 12);
    clientLayout->setSpacing(8);
    auto* fileArea = new QWidget(ViewAreaClient);
    auto* fileAreaLayout = new QGridLayout(fileArea);
    fileAreaLayout->setContentsMargins(0, 0, 0, 0);
    FileSelectPanel = new QWidget(fileArea);
    FileSelectPanel->setObjectName(QStringLiteral("FileSelectPanel"));
    auto* selectLayout = new QVBoxLayout(FileSelectPanel);
    selectLayout->setContentsMargins(0, 0, 0, 0);
    selectLayout->setSpacing(8);
    WorkFileListLabel = new QLabel(FileSelectPanel);
    WorkFileListLabel->setObjectName(QStringLiteral("WorkFileListLabel"));
    WorkFileListLabel->setFont(RobotoBold(15));
    WorkFileListLabel->setAlignment(Qt::AlignCenter);
    selectLayout->addWidget(WorkFileListLabel);

    FileTreeViewPanel = new QWidget(FileSelectPanel);
    FileTreeViewPanel->setObjectName(QStringLiteral("FileTreeViewPanel"));
    auto* treeLayout = new QVBoxLayout(FileTreeViewPanel);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    // The model is built over the page's FFileList, and RefreshFileList calls Reset on it whenever
    // that list changes.
    FFileListModel = new TFTPFileListModel(FFileList, this);
    FileTreeGrid = new QTableView(FileTreeViewPanel);
    FileTreeGrid->setObjectName(QStringLiteral("FileTreeGrid"));
    // The custom header is installed before setModel, which gives it the model its captions come
    // from.
    FileTreeGridHeader = new TFTPFileListHeader(FileTreeGrid);
    FileTreeGrid->setHorizontalHeader(FileTreeGridHeader);
    FileTreeGrid->setModel(FFileListModel);
    FileTreeGrid->verticalHeader()->hide();
    // Rows are fixed at RowHeight, the same height as the header.
    FileTreeGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    FileTreeGrid->verticalHeader()->setDefaultSectionSize(RowHeight);
    FileTreeGrid->setWordWrap(false);
    FileTreeGrid->setTextElideMode(Qt::ElideRight);
    FileTreeGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FileTreeGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FileTreeGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FileTreeGrid->setFocusPolicy(Qt::NoFocus);
    FileTreeGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    FileTreeGrid->setStyleSheet(QStringLiteral("QTableView { border: 1px solid #D4D4D4; gridline-color: #D4D4D4; "
                                               "selection-background-color: #F6DCC6; selection-color: black; }"
                                               "QTableView::item { padding-left: 8px; padding-right: 8px; }"));
    // The name column stretches to take the width the size and date columns leave.
    FileTreeGridHeader->setSectionResizeMode(ftfc_Name, QHeaderView::Stretch);
    FileTreeGrid->setColumnWidth(ftfc_Name, 80);
    FileTreeGrid->setColumnWidth(ftfc_Size, 120);
    // Wide enough for the date with seconds in this program's font.
    FileTreeGrid->setColumnWidth(ftfc_Date, 150);
    // Header clicks come in as row 0, the only row FileTreeGridClickCell acts on.
    connect(FileTreeGridHeader, &QHeaderView::sectionClicked, this,
            [this](int Column) { FileTreeGridClickCell(Column, 0); });
    // A right click selects its row too.
    connect(FileTreeGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& Position) {
        // A click below the last row gives an invalid index and selects nothing.
        const QModelIndex index = FileTreeGrid->indexAt(Position);
        if (index.isValid())
            FileTreeGrid->selectRow(index.row());
    });
    treeLayout->addWidget(FileTreeGrid);
    selectLayout->addWidget(FileTreeViewPanel, 1);

    AvailableFilesLabel = new QLabel(FileSelectPanel);
    AvailableFilesLabel->setObjectName(QStringLiteral("AvailableFilesLabel"));
    AvailableFilesLabel->setFont(RobotoBold(15));
    selectLayout->addWidget(AvailableFilesLabel);
    fileAreaLayout->addWidget(FileSelectPanel, 0, 0);

    // Over the list, with the same bounds.
    FilesNoticeLabel = new THTMLLabel(fileArea);
    // Shares grid cell (0, 0) with FileSelectPanel; RefreshFileList shows one and hides the other.
    FilesNoticeLabel->setObjectName(QStringLiteral("FilesNoticeLabel"));
    FilesNoticeLabel->SetImages(images);
    FilesNoticeLabel->setAlignment(Qt::AlignCenter);
    FilesNoticeLabel->hide();
    fileAreaLayout->addWidget(FilesNoticeLabel, 0, 0);
    clientLayout->addWidget(fileArea, 1);

    UploadSummaryLabel = new QLabel(ViewAreaClient);
    UploadSummaryLabel->setObjectName(QStringLiteral("UploadSummaryLabel"));
    QFont summaryFont(QStringLiteral("Roboto"));
    summaryFont.setPixelSize(13);
    UploadSummaryLabel->setFont(summaryFont);
    UploadSummaryLabel->setWordWrap(true);
    // Plain text, so the summary is never read as rich text.
    UploadSummaryLabel->setTextFormat(Qt::PlainText);
    UploadSummaryLabel->hide();
    clientLayout->addWidget(UploadSummaryLabel);
    pageLayout->addWidget(ViewAreaClient, 0, 0);

    // The command column.
    ViewAreaRight = new QWidget(this);
    ViewAreaRight->setObjectName(QStringLiteral("ViewAreaRight"));
    // 121 px is the 109 px button plus the 6 px margins on both sides.
    ViewAreaRight->setFixedWidth(121);
    auto* rightLayout = new QVBoxLayout(ViewAreaRight);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    CommandsArea = new QWidget(ViewAreaRight);
    CommandsArea->setObjectName(QStringLiteral("CommandsArea"));
    auto* commandsLayout = new QVBoxLayout(CommandsArea);
    commandsLayout->setContentsMargins(6, 0, 6, 6);
    commandsLayout->setSpacing(6);
    CommandsTitle = new QLabel(CommandsArea);
    CommandsTitle->setObjectName(QStringLiteral("CommandsTitle"));
    CommandsTitle->setFixedHeight(28);
    CommandsTitle->setAlignment(Qt::AlignCenter);
    commandsLayout->addWidget(CommandsTitle);

    SelectFilesAction = new TAggButtonAction(this);
    SelectFilesAction->setObjectName(QStringLiteral("SelectFilesAction"));
    SelectFilesAction->setProperty("Category", QStringLiteral("Main"));
    connect(SelectFilesAction, &QAction::triggered, this, [this] { ActionMainExecute(); });
    SortByNameButton = new TAggButton(CommandsArea);
    SortByNameButton->setObjectName(QStringLiteral("SortByNameButton"));
    SortByNameButton->setFixedSize(109, 41);
    SortByNameButton->SetButtonColor(QColor(0xF2, 0xF2, 0xF2));
    SortByNameButton->SetButtonHotColor(QColor(0xFF, 0x97, 0x2F));
    SortByNameButton->SetButtonDownColor(QColor(128, 128, 128));
    SortByNameButton->SetButtonInnerOffset(4);
    SortByNameButton->SetCaptionPosition(tatpRight);
    SortByNameButton->SetFontColor(Qt::black);
    SortByNameButton->SetCaptionDisabledColor(QColor(0xA0, 0xA0, 0xA0));
    SortByNameButton->SetImageDisabledColor(QColor(0xA0, 0xA0, 0xA0));
    QFont buttonFont(QStringLiteral("Roboto"));
    buttonFont.setPixelSize(12);
    SortByNameButton->setFont(buttonFont);
    // The image collection is set only when the repository exists.
    if (SVGImagesRepository)
        SortByNameButton->SetImageCollection(&SVGImagesRepository->SVGWorkOrderImages);
    SortByNameButton->SetImageEnabledName(QStringLiteral("select_files_to_send"));
    // Linked to SelectFilesAction, so pressing it runs ActionMainExecute and opens the file
    // dialog.
    SortByNameButton->SetAction(SelectFilesAction);
    commandsLayout->addWidget(SortByNameButton, 0, Qt::AlignHCenter);
    commandsLayout->addSpacing(12);

    // Appends a caption and a 0 to 100 progress bar to the command column and stores both through
    // the references.
    const auto addBar = [&](QLabel*& Label, QProgressBar*& Bar, const QString& LabelName, const QString& BarName) {
        Label = new QLabel(CommandsArea);
        Label->setObjectName(LabelName);
        commandsLayout->addWidget(Label);
        Bar = new QProgressBar(CommandsArea);
        Bar->setObjectName(BarName);
        Bar->setFixedHeight(17);
        Bar->setRange(0, 100);
        Bar->setValue(0);
        Bar->setStyleSheet(QStringLiteral("QProgressBar { border: 1px solid #A0A0A0; background: white; "
                                          "text-align: center; }"
                                          "QProgressBar::chunk { background-color: #F6DCC6; }"));
        commandsLayout->addWidget(Bar);
    };
    addBar(CurrentFileLabel, CurrentFileProgressBar, QStringLiteral("CurrentFileLabel"),
           QStringLiteral("CurrentFileProgressBar"));
    addBar(TotalFilesLabel, TotalFilesProgressBar, QStringLiteral("TotalFilesLabel"),
           QStringLiteral("TotalFilesProgressBar"));
    // The stretch keeps the commands at the top of the column.
    commandsLayout->addStretch(1);
    rightLayout->addWidget(CommandsArea);
    pageLayout->addWidget(ViewAreaRight, 0, 1);
    pageLayout->setColumnStretch(0, 1);

    OpenDialog = new QFileDialog(this);
    OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
    // ExistingFiles lets the user pick several files, all of which must already exist.
    OpenDialog->setFileMode(QFileDialog::ExistingFiles);
    OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);

    UpdateConfiguration();
    RegisterForTranslation();
}

// Cancels with the page detached and returns without waiting for the task.
TFTPSendFrame::~TFTPSendFrame()
{
    // A task still running keeps the link and finds the page gone.
    if (FTask)
        FTask->Cancel(true);
}

// Rebuilds every translated text. The last NoticeText argument is the image index for each notice.
void TFTPSendFrame::RetranslateEvent(QObject*)
{
    SetHTMLLabelText(NoticeText(gettext(QStringLiteral("THE CONNECTION WITH THE MACHINE IS DISABLED")),
                                gettext(QStringLiteral("Press the Connect button")),
                                gettext(QStringLiteral("to establish a connection with the machine.")), 3),
                     ViewNoticeLabel, false);
    SetHTMLLabelText(NoticeText(gettext(QStringLiteral("NO WORK FILE CURRENTLY AVAILABLE IN THE MACHINE")),
                                gettext(QStringLiteral("Press the Send Files button")),
                                gettext(QStringLiteral("to send the desired work files to the machine.")), 4),
                     FilesNoticeLabel, false);
    WorkFileListLabel->setText(
        gettext(QStringLiteral("List of Work Files Currently Stored and Available in the Machine")));
    SelectFilesAction->setText(gettext(QStringLiteral("Send Files...")));
    CommandsTitle->setText(gettext(QStringLiteral("Commands")));
    CurrentFileLabel->setText(gettext(QStringLiteral("Current File")));
    TotalFilesLabel->setText(gettext(QStringLiteral("Total Files")));
    FFileListModel->SetHeaders(
        {gettext(QStringLiteral("File Name")), gettext(QStringLiteral("Size")), gettext(QStringLiteral("Date"))});
    // %d receives the current number of files in the list.
    AvailableFilesLabel->setText(FormatMessage(gettext(QStringLiteral("Found %d Work files in the Remote Machine")),
                                               {QString::number(FFileList.size())}));
    // The summary is rebuilt in the new language only once an upload has finished.
    if (FHasUploadResult)
        UploadSummaryLabel->setText(UploadSummaryText(FUploadResult));
    UpdateConfiguration();
}

void TFTPSendFrame::UpdateTheme()
{
    CommandsTitle->setAutoFillBackground(true);
    CommandsTitle->setStyleSheet(QStringLiteral("background-color: #333333; color: white; font-weight: bold;"));
    UpdateObjects();
}

// With the machine client active, it refreshes the file list and shows the list and commands;
// otherwise it shows the connection notice. The progress labels and bars are visible only while an
// upload runs.
void TFTPSendFrame::UpdateObjects()
{
    if (FAPIEngineClient.Active()) {
        RefreshFileList();
        ViewAreaClient->show();
        ViewAreaRight->show();
        ViewNoticeLabel->hide();
    } else {
        ViewAreaClient->hide();
        ViewAreaRight->hide();
        ViewNoticeLabel->show();
        FilesNoticeLabel->hide();
    }
    ActionMainUpdate();
    const bool running = GetIsRunning();
    for (QWidget* widget : {static_cast<QWidget*>(CurrentFileLabel), static_cast<QWidget*>(CurrentFileProgressBar),
                            static_cast<QWidget*>(TotalFilesLabel), static_cast<QWidget*>(TotalFilesProgressBar)})
        widget->setVisible(running);
}

void TFTPSendFrame::UpdateActions()
{
    ActionMainUpdate();
}

void TFTPSendFrame::RefreshFileList()
{
    // An empty result also comes from a failed query, since GetRemoteFileList turns an exception
    // into an empty list; both cases show the no-files notice.
    const TWorkOrderFileInfoArray files = GetRemoteFileList(QString(), QLatin1String(RemoteFileFilter));
    if (files.isEmpty()) {
        // The model is reset only when there was something to clear.
        if (!FFileList.isEmpty()) {
            FFileList.clear();
            FFileListModel->Reset();
        }
        FileSelectPanel->hide();
        FilesNoticeLabel->show();
        return;
    }
    // Resetting only on a real change keeps the grid's selection, which a model reset drops,
    // across refreshes that find the same files.
    if (!FileListsEqual(files, FFileList)) {
        FFileList = files;
        FFileListModel->Reset();
        AvailableFilesLabel->setText(FormatMessage(gettext(QStringLiteral("Found %d Work files in the Remote Machine")),
                                                   {QString::number(FFileList.size())}));
    }
    FilesNoticeLabel->hide();
    FileSelectPanel->show();
}

TWorkOrderFileInfoArray TFTPSendFrame::GetRemoteFileList(const QString& Path, const QString& FileFilter)
{
    try {
        // The list comes back already sorted by the page's current FFileSortMode.
        return RemoteFileList(FAPIEngineClient.GetWorkOrderFileList(Path, FileFilter), FFileSortMode);
    } catch (...) {
        return {};
    }
}

void TFTPSendFrame::FileTreeGridClickCell(int Column, int Row)
{
    if (Row != 0)
        return;
    // NextFileSortMode derives the new mode from the current mode and the clicked column.
    FFileSortMode = NextFileSortMode(FFileSortMode, Column);
    // The list itself follows at the next refresh, when the new order differs from the shown one.
    FileTreeGridHeader->SetSortMode(FFileSortMode);
}

void TFTPSendFrame::ActionMainExecute()
{
    // Turns the ';'-separated pattern list into the space-separated form a name filter expects:
    // *.a;*.b gives *.a *.b.
    const QString patterns = QString::fromLatin1(LocalFilePatterns).split(u';').join(u' ');
    const QStringList filters{gettext(QStringLiteral("File g-code")) + QStringLiteral(" (") + patterns +
                                  QStringLiteral(")"),
                              gettext(QStringLiteral("All files")) + QStringLiteral(" (*)")};
    OpenDialog->setNameFilters(filters);
    OpenDialog->selectNameFilter(filters.first());
    OpenDialog->setWindowTitle(gettext(QStringLiteral("Select Files to be Sent via FTP")));
    QStringList files;
    bool confirmed = false;
    // When set, FOpenDialogRunner takes the place of exec: it reports the confirmation and fills
    // files itself.
    if (FOpenDialogRunner) {
        confirmed = FOpenDialogRunner(*OpenDialog, files);
    } else if (OpenDialog->exec() == QDialog::Accepted) {
        files = OpenDialog->selectedFiles();
        confirmed = true;
    }
    // Only a confirmed dialog starts an upload.
    if (confirmed)
        FTPSendFilesThreaded(files);
}

void TFTPSendFrame::ActionMainUpdate()
{
    // Disabled while an upload runs, so a second upload cannot be started from the button.
    SelectFilesAction->setEnabled(FAPIEngineClient.Active() && !GetIsRunning());
}

void TFTPSendFrame::FTPSendFilesThreaded(const QStringList& Paths)
{
    // The page is marked running before the task starts, so the action turns off at once. An
    // exception during setup clears the mark again.
    SetIsRunning(true);
    FHasUploadResult = false;
    UploadSummaryLabel->hide();
    try {
        // Read once, here on the UI thread, so the settings page never edits them under the task's feet.
        const TFTPUploadSettings settings = TFTPUploadSettings::FromSettings(*SettingsManager, FCertificatesPath);
        // A new link is created for each upload. A previous task is cancelled and detached, so its
        // remaining calls never reach this page.
        auto link = std::make_shared<TFTPSendTaskLink>();
        link->Page = this;
        if (FTask)
            FTask->Cancel(true);
        FTask = link;
        // The lambda holds its own shared pointer, so the link lives until the task ends even if
        // the page drops FTask.
        QThreadPool::globalInstance()->start([link, Paths, settings] { TFTPSendTaskLink::Run(link, Paths, settings); });
    } catch (...) {
        SetIsRunning(false);
    }
}

// Cancel keeps the page attached, so Run can still clear the running flag at its end. While this
// UI thread waits, the task cannot get a queued call through, but its Synchronize waits stop on
// the cancel, so Finished is still released. On a timeout FTask stays set, and a later call waits
// again.
bool TFTPSendFrame::StopUpload(int TimeoutMs)
{
    if (!FTask)
        return true;
    FTask->Cancel(false);
    // TimeoutMs is the longest wait, in milliseconds.
    if (!FTask->Finished.tryAcquire(1, TimeoutMs))
        return false;
    FTask.reset();
    return true;
}

bool TFTPSendFrame::GetIsRunning()
{
    // FLock guards the flag because the pool thread also writes it through SetIsRunning.
    TSmartCriticalSectionGuard guard(FLock);
    return FIsRunning;
}

void TFTPSendFrame::SetIsRunning(bool Value)
{
    TSmartCriticalSectionGuard guard(FLock);
    FIsRunning = Value;
}

void TFTPSendFrame::SyncCurrentFileBar()
{
    // ScaleToProgressBar turns the 64-bit pair into the Max and Value that are set on the bar.
    const TProgressBarValues bar = ScaleToProgressBar(FSynchedCFPBMaxValue, FSynchedCFPBValue);
    CurrentFileProgressBar->setMinimum(0);
    CurrentFileProgressBar->setMaximum(bar.Max);
    CurrentFileProgressBar->setValue(bar.Value);
}

void TFTPSendFrame::SyncTotalFilesBar()
{
    const TProgressBarValues bar = ScaleToProgressBar(FSynchedTFPBMaxValue, FSynchedTFPBValue);
    TotalFilesProgressBar->setMinimum(0);
    TotalFilesProgressBar->setMaximum(bar.Max);
    TotalFilesProgressBar->setValue(bar.Value);
}

void TFTPSendFrame::ShowUploadResult(const TFTPUploadResult& Result)
{
    // The result is kept so RetranslateEvent can rebuild the summary text.
    FUploadResult = Result;
    FHasUploadResult = true;
    UploadSummaryLabel->setText(UploadSummaryText(Result));
    // A partial upload also counts as failed: 3 of 5 files sent gives the failed colour even when
    // Failed() is false.
    const bool failed = Result.Failed() || Result.SentFiles.size() < Result.FileCount;
    UploadSummaryLabel->setStyleSheet(
        QStringLiteral("color: %1;").arg((failed ? SummaryFailedColor : SummaryOkColor).name()));
    UploadSummaryLabel->show();
}

QString TFTPSendFrame::UploadSummary() const
{
    // Empty until an upload result has been shown.
    return FHasUploadResult ? UploadSummaryLabel->text() : QString();
}
