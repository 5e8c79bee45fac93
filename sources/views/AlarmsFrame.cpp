/*
 * Shows the history's stop periods for a date range as a read-only grid, with a per-state summary
 * and a CSV export. Reload queries the history store for the chosen days, hands the rows to
 * TAlarmsModel and calls UpdateSummary, which picks between the grid and a notice and rebuilds the
 * summary line. Changing a date or showing the page reloads at once, while UpdateObjects reloads
 * at most once per ReloadPeriodMs. CellText formats each cell the same way for the grid and for
 * the file.
 */
#include "views/AlarmsFrame.h"

#include "controls/HTMLUtils.h"
#include "history/HistoryReports.h"
#include "history/MachineHistory.h"
#include "settings/GNUGetTextUtils.h"
#include "views/HistoryGrid.h"

#include <QAbstractTableModel>
#include <QDateEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// While the page is visible it follows the history at this pace, not on every tick.
constexpr int ReloadPeriodMs = 2000;

// The order matches AlarmsHeaders; alc_Count sizes the model and the export loop.
enum TAlarmsColumn
{
    alc_Start,
    alc_End,
    alc_Duration,
    alc_State,
    alc_Order,
    alc_File,
    alc_Count
};

// Translated on every call, so the headers and the CSV follow the current language.
QStringList AlarmsHeaders()
{
    return {gettext(QStringLiteral("Start")),      gettext(QStringLiteral("End")),
            gettext(QStringLiteral("Duration")),   gettext(QStringLiteral("State")),
            gettext(QStringLiteral("Work Order")), gettext(QStringLiteral("File"))};
}

// A column outside the enum gives an empty text.
QString CellText(const THistoryInterval& Period, int Column)
{
    switch (Column) {
    case alc_Start:
        return HistoryDateTimeText(Period.StartMs);
    case alc_End:
        return HistoryDateTimeText(Period.EndMs);
    case alc_Duration:
        return HistoryDurationText(Period.DurationMs());
    case alc_State:
        return HistoryStateText(Period.State);
    case alc_Order:
        return Period.OrderCode;
    case alc_File:
        return Period.FileName;
    default:
        return {};
    }
}

} // namespace

// Cells computed on demand from the page's list of periods.
class TAlarmsModel : public THistoryRowsModel<THistoryInterval, alc_Count>
{
public:
    using THistoryRowsModel::THistoryRowsModel;

protected:
    // Only display text; other roles get an empty QVariant, which leaves the look to the view and
    // the shared style.
    QVariant Cell(const THistoryInterval& Period, int Column, int Role) const override
    {
        return Role == Qt::DisplayRole ? QVariant(CellText(Period, Column)) : QVariant();
    }
    QStringList Headers() const override { return AlarmsHeaders(); }
};

TAlarmsFrame::TAlarmsFrame(QWidget* Owner, TMachineHistory* History) : TViewFrame(Owner), FHistory(History)
{
    resize(320, 240);
    const QDate today = QDate::currentDate();
    FromLabel = new QLabel(this);
    // The default range covers 30 days: today minus 29 through today, both included.
    FromDateEdit = NewHistoryDateEdit(this, QStringLiteral("FromDateEdit"), today.addDays(-29));
    ToLabel = new QLabel(this);
    ToDateEdit = NewHistoryDateEdit(this, QStringLiteral("ToDateEdit"), today);
    ExportCSVButton = new QPushButton(this);
    ExportCSVButton->setObjectName(QStringLiteral("ExportCSVButton"));
    SummaryLabel = new QLabel(this);
    SummaryLabel->setObjectName(QStringLiteral("SummaryLabel"));
    SummaryLabel->setWordWrap(true);

    auto* bar = new QHBoxLayout;
    bar->addWidget(FromLabel);
    bar->addWidget(FromDateEdit);
    bar->addSpacing(12);
    bar->addWidget(ToLabel);
    bar->addWidget(ToDateEdit);
    bar->addStretch(1);
    bar->addWidget(ExportCSVButton);

    AlarmsGrid = new QTableView(this);
    AlarmsGrid->setObjectName(QStringLiteral("AlarmsGrid"));
    FModel = new TAlarmsModel(this);
    AlarmsGrid->setModel(FModel);
    StyleHistoryGrid(AlarmsGrid);
    // The File column takes the remaining width; the others have fixed widths.
    AlarmsGrid->horizontalHeader()->setSectionResizeMode(alc_File, QHeaderView::Stretch);
    AlarmsGrid->setColumnWidth(alc_Start, 170);
    AlarmsGrid->setColumnWidth(alc_End, 170);
    AlarmsGrid->setColumnWidth(alc_Duration, 110);
    AlarmsGrid->setColumnWidth(alc_State, 170);
    AlarmsGrid->setColumnWidth(alc_Order, 200);

    ViewNoticeLabel = new THTMLLabel(this);
    ViewNoticeLabel->setObjectName(QStringLiteral("ViewNoticeLabel"));
    ViewNoticeLabel->setAlignment(Qt::AlignCenter);
    ViewNoticeLabel->setAttribute(Qt::WA_TranslucentBackground);

    // Page 0 holds the grid and page 1 the notice; UpdateSummary chooses between them.
    PagesStack = new QStackedWidget(this);
    PagesStack->addWidget(AlarmsGrid);
    PagesStack->addWidget(ViewNoticeLabel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addLayout(bar);
    layout->addWidget(SummaryLabel);
    layout->addWidget(PagesStack, 1);

    // Editing either date reloads at once, without waiting for UpdateObjects.
    connect(FromDateEdit, &QDateEdit::dateChanged, this, [this] { Reload(); });
    connect(ToDateEdit, &QDateEdit::dateChanged, this, [this] { Reload(); });
    connect(ExportCSVButton, &QPushButton::clicked, this, [this] { ExportCSVClick(); });
    RegisterForTranslation();
    // Called last, because Reload reads the date edits and UpdateSummary writes to the labels and
    // the stack created above.
    Reload();
}

void TAlarmsFrame::UpdateObjects()
{
    // Every Reload restarts FSinceReload. Example: a call 1.5 s after the last reload does
    // nothing; one at 2 s or later reloads.
    if (!FSinceReload.isValid() || FSinceReload.elapsed() >= ReloadPeriodMs)
        Reload();
}

void TAlarmsFrame::UpdateAfterSoftOnShow()
{
    Reload();
}

void TAlarmsFrame::Reload()
{
    // Restarted first, so UpdateObjects counts from this reload whichever path called it.
    FSinceReload.start();
    // With the history null or off, the page ends up with no rows.
    FPeriods.clear();
    if (FHistory && FHistory->Enabled()) {
        FHistory->FlushNow();
        // Example: From 1 March and To 3 March query from 1 March 00:00 up to 4 March 00:00 local
        // time, so the To day is included whole.
        const int64_t from = FromDateEdit->date().startOfDay().toMSecsSinceEpoch();
        const int64_t to = ToDateEdit->date().addDays(1).startOfDay().toMSecsSinceEpoch();
        FPeriods = FHistory->Store().Query(from, to, true, true);
    }
    // Resets the model, so the view reads every row again.
    FModel->SetRows(FPeriods);
    UpdateSummary();
}

void TAlarmsFrame::UpdateSummary()
{
    QString notice;
    if (!FHistory || !FHistory->Enabled())
        notice = gettext(QStringLiteral("MACHINE HISTORY IS OFF"));
    else if (FPeriods.isEmpty())
        notice = gettext(QStringLiteral("NO STOP PERIOD OBSERVED IN THIS PERIOD"));
    // An empty notice still goes to the label; only the stack decides whether it is seen.
    SetHTMLLabelText(HistoryNoticeHtml(notice), ViewNoticeLabel, false);
    // The cast gives both branches of the conditional one pointer type.
    PagesStack->setCurrentWidget(notice.isEmpty() ? static_cast<QWidget*>(AlarmsGrid) : ViewNoticeLabel);
    // There is nothing to export when no period is listed.
    ExportCSVButton->setEnabled(!FPeriods.isEmpty());

    QStringList parts;
    int64_t total = 0;
    // One part per state from SummariseStops, such as the state, its count and its duration, and
    // total adds up each state's TotalMs.
    for (const TStopSummary& stop : SummariseStops(FPeriods)) {
        parts.append(QStringLiteral("<b>%1</b>: %2 × %3")
                         .arg(HistoryStateText(stop.State).toHtmlEscaped())
                         .arg(stop.Count)
                         .arg(HistoryDurationText(stop.TotalMs)));
        total += stop.TotalMs;
    }
    // With no rows the label is cleared; otherwise it shows the stop count and the overall
    // duration, followed by the per-state parts joined by middle dots.
    if (parts.isEmpty())
        SummaryLabel->clear();
    else
        SummaryLabel->setText(gettext(QStringLiteral("Stops")) + QStringLiteral(": %1 · ").arg(FPeriods.size()) +
                              gettext(QStringLiteral("Total")) +
                              QStringLiteral(" %1 — ").arg(HistoryDurationText(total)) +
                              parts.join(QStringLiteral(" · ")));
}

// Writes the rows the page holds, header line first, with the same texts as the grid.
bool TAlarmsFrame::ExportCSV(const QString& FileName) const
{
    QString text = CsvLine(AlarmsHeaders());
    for (const THistoryInterval& period : FPeriods) {
        QStringList fields;
        for (int column = 0; column < alc_Count; ++column)
            fields.append(CellText(period, column));
        text += CsvLine(fields);
    }
    return WriteHistoryTextFile(FileName, text);
}

void TAlarmsFrame::ExportCSVClick()
{
    const QString fileName = QFileDialog::getSaveFileName(this, gettext(QStringLiteral("Export to CSV")),
                                                          QStringLiteral("alarms.csv"), QStringLiteral("CSV (*.csv)"));
    // An empty name means the dialog was cancelled; a write failure shows in the summary label
    // until the next UpdateSummary replaces it.
    if (!fileName.isEmpty() && !ExportCSV(fileName))
        SummaryLabel->setText(gettext(QStringLiteral("The file could not be written.")));
}

void TAlarmsFrame::RetranslateEvent(QObject*)
{
    FromLabel->setText(gettext(QStringLiteral("From")));
    ToLabel->setText(gettext(QStringLiteral("To")));
    ExportCSVButton->setText(gettext(QStringLiteral("Export to CSV")));
    // Makes the view ask Headers again, now in the new language.
    FModel->HeadersChanged();
    // Rebuilds the notice and the summary with translated texts.
    UpdateSummary();
    UpdateConfiguration();
}
