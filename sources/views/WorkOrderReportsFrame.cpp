/*
 * Builds the reports page: stacked bars of hours per day for each usage category, a daily
 * availability line, an availability label for the whole range, and a table of archived work
 * orders that fall in the chosen dates. Reload is the one path that refreshes everything. It reads
 * day usage from the machine history, or empty days when history is off, and recomputes
 * availability. It rebuilds the order rows only while FOrdersStale is set, then redraws the chart
 * and the label. The table sits behind a sort/filter proxy, and both exports read that proxy, so
 * they follow the customer filter and sort order shown on the page.
 */
#include "views/WorkOrderReportsFrame.h"

#include "history/MachineHistory.h"
#include "settings/GNUGetTextUtils.h"
#include "views/HistoryGrid.h"
#include "workorders/management/WorkOrderManager.h"

#include <QAbstractTableModel>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStackedBarSeries>
#include <QTableView>
#include <QVBoxLayout>
#include <QValueAxis>

namespace {

// Minimum gap between the periodic reloads that UpdateObjects triggers.
constexpr int ReloadPeriodMs = 5000;
// The proxy sorts on this role, and Cell answers it with SortValue instead of the display text, so
// counts, percentages and durations sort by number rather than as strings.
constexpr int SortRole = Qt::UserRole;
// Shown in place of any value that is not set.
const QString Missing = QStringLiteral("—");

// Column order shared by OrderHeaders, CellText, SortValue and the widths array in the
// constructor, so all four must change together; Cell right-aligns every column from orc_Requested
// onward.
enum TOrderColumn
{
    orc_Order,
    orc_Customer,
    orc_Item,
    orc_End,
    orc_Requested,
    orc_Produced,
    orc_Discarded,
    orc_Quality,
    orc_Setup,
    orc_Idle,
    orc_Work,
    orc_Total,
    orc_Deadline,
    orc_Count
};

// The 13 header texts in TOrderColumn order; the model, the CSV and the PDF all use them, so a
// change appears in all three.
QStringList OrderHeaders()
{
    return {gettext(QStringLiteral("Work Order")), gettext(QStringLiteral("Customer")),
            gettext(QStringLiteral("Item")),       gettext(QStringLiteral("End")),
            gettext(QStringLiteral("Requested")),  gettext(QStringLiteral("Produced")),
            gettext(QStringLiteral("Discarded")),  gettext(QStringLiteral("Quality")),
            gettext(QStringLiteral("Setup")),      gettext(QStringLiteral("Idle")),
            gettext(QStringLiteral("Work")),       gettext(QStringLiteral("Total")),
            gettext(QStringLiteral("Deadline"))};
}

QString OptionalDuration(const std::optional<int64_t>& Ms)
{
    return Ms ? HistoryDurationText(*Ms) : Missing;
}

QString PercentText(const std::optional<double>& Value)
{
    // A fraction becomes a percentage with one decimal: 0.875 gives "87.5 %".
    return Value ? QString::number(*Value * 100.0, 'f', 1) + QStringLiteral(" %") : Missing;
}

QString DeadlineText(const std::optional<int64_t>& Delta)
{
    if (!Delta)
        return Missing;
    // A delta of zero or less counts as met; a positive delta such as 5400000 ms gives "late by"
    // followed by HistoryDurationText of that delta.
    if (*Delta <= 0)
        return gettext(QStringLiteral("met"));
    return gettext(QStringLiteral("late by")) + QLatin1Char(' ') + HistoryDurationText(*Delta);
}

QString CellText(const TOrderReportRow& Row, int Column)
{
    switch (Column) {
    case orc_Order:
        return Row.OrderCode;
    case orc_Customer:
        return Row.CustomerCode;
    case orc_Item:
        return Row.ItemCode;
    case orc_End:
        // An EndMs of zero counts as unset and shows Missing.
        return Row.EndMs ? HistoryDateTimeText(Row.EndMs) : Missing;
    case orc_Requested:
        return QString::number(Row.Requested);
    case orc_Produced:
        return QString::number(Row.Produced);
    case orc_Discarded:
        return QString::number(Row.Discarded);
    case orc_Quality:
        return PercentText(Row.Quality);
    case orc_Setup:
        return OptionalDuration(Row.SetupMs);
    case orc_Idle:
        return OptionalDuration(Row.IdleMs);
    case orc_Work:
        return OptionalDuration(Row.WorkMs);
    case orc_Total:
        return OptionalDuration(Row.TotalMs);
    case orc_Deadline:
        return DeadlineText(Row.DeadlineDeltaMs);
    default:
        // A column outside the enumeration gets an empty string.
        return {};
    }
}

// Missing values sort before every real one.
QVariant SortValue(const TOrderReportRow& Row, int Column)
{
    // An absent value maps to -1e300, below any real double; a negative deadline delta such as
    // -3600000 therefore still sorts after an order with no deadline data. End sorts on raw EndMs,
    // so an unset end (0) comes first in ascending order. Text columns fall through to the default
    // case and sort on lower-cased display text, which makes them case-blind.
    const auto optional = [](const auto& Value) -> QVariant {
        return Value ? QVariant(double(*Value)) : QVariant(-1e300);
    };
    switch (Column) {
    case orc_End:
        return qint64(Row.EndMs);
    case orc_Requested:
        return Row.Requested;
    case orc_Produced:
        return Row.Produced;
    case orc_Discarded:
        return Row.Discarded;
    case orc_Quality:
        return optional(Row.Quality);
    case orc_Setup:
        return optional(Row.SetupMs);
    case orc_Idle:
        return optional(Row.IdleMs);
    case orc_Work:
        return optional(Row.WorkMs);
    case orc_Total:
        return optional(Row.TotalMs);
    case orc_Deadline:
        return optional(Row.DeadlineDeltaMs);
    default:
        return CellText(Row, Column).toLower();
    }
}

// Paired by index with CategoryNames, and RebuildChart reads day.Ms[category] for indexes 0 to 3,
// so these four entries follow the order of the first four history categories.
const QColor CategoryColors[] = {QColor(0x00, 0xAD, 0x14), QColor(0xA1, 0xA1, 0xA1), QColor(0xE0, 0x3C, 0x31),
                                 QColor(0x33, 0x33, 0x33)};

QStringList CategoryNames()
{
    return {gettext(QStringLiteral("Run")), gettext(QStringLiteral("Idle and other states")),
            gettext(QStringLiteral("Stops")), gettext(QStringLiteral("Disconnected"))};
}

} // namespace

// Supplies the per-role cells and the headers to the generic history rows model; the rows
// themselves come from SetRows in Reload.
class TOrderReportModel : public THistoryRowsModel<TOrderReportRow, orc_Count>
{
public:
    using THistoryRowsModel::THistoryRowsModel;

protected:
    QVariant Cell(const TOrderReportRow& Row, int Column, int Role) const override
    {
        if (Role == Qt::DisplayRole)
            return CellText(Row, Column);
        if (Role == SortRole)
            return SortValue(Row, Column);
        // Red is used only for a positive deadline delta, which is the same case DeadlineText
        // shows as "late by".
        if (Role == Qt::ForegroundRole && Column == orc_Deadline && Row.DeadlineDeltaMs && *Row.DeadlineDeltaMs > 0)
            return QColor(Qt::red);
        if (Role == Qt::TextAlignmentRole && Column >= orc_Requested)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    QStringList Headers() const override { return OrderHeaders(); }
};

// Builds the widgets, layout and connections, then runs the first Reload. The default range is the
// last 14 days including today: today minus 13 days through today.
TWorkOrderReportsFrame::TWorkOrderReportsFrame(QWidget* Owner, TMachineHistory* History, TWorkOrderManager* Store)
    : TViewFrame(Owner), FHistory(History), FStore(Store)
{
    resize(1055, 552);
    const QDate today = QDate::currentDate();
    FromLabel = new QLabel(this);
    FromDateEdit = NewHistoryDateEdit(this, QStringLiteral("FromDateEdit"), today.addDays(-13));
    ToLabel = new QLabel(this);
    ToDateEdit = NewHistoryDateEdit(this, QStringLiteral("ToDateEdit"), today);
    CustomerLabel = new QLabel(this);
    CustomerEdit = new QLineEdit(this);
    CustomerEdit->setObjectName(QStringLiteral("CustomerEdit"));
    CustomerEdit->setClearButtonEnabled(true);
    ExportCSVButton = new QPushButton(this);
    ExportCSVButton->setObjectName(QStringLiteral("ExportCSVButton"));
    ExportPDFButton = new QPushButton(this);
    ExportPDFButton->setObjectName(QStringLiteral("ExportPDFButton"));
    AvailabilityLabel = new QLabel(this);
    AvailabilityLabel->setObjectName(QStringLiteral("AvailabilityLabel"));

    auto* bar = new QHBoxLayout;
    bar->addWidget(FromLabel);
    bar->addWidget(FromDateEdit);
    bar->addSpacing(12);
    bar->addWidget(ToLabel);
    bar->addWidget(ToDateEdit);
    bar->addSpacing(12);
    bar->addWidget(CustomerLabel);
    bar->addWidget(CustomerEdit);
    bar->addStretch(1);
    bar->addWidget(ExportCSVButton);
    bar->addWidget(ExportPDFButton);

    UsageChartView = new QChartView(new QChart, this);
    UsageChartView->setObjectName(QStringLiteral("UsageChartView"));
    UsageChartView->setRenderHint(QPainter::Antialiasing);
    UsageChartView->setMinimumHeight(230);

    OrdersGrid = new QTableView(this);
    OrdersGrid->setObjectName(QStringLiteral("OrdersGrid"));
    FModel = new TOrderReportModel(this);
    FProxy = new QSortFilterProxyModel(this);
    FProxy->setSourceModel(FModel);
    FProxy->setSortRole(SortRole);
    // Filters on the Customer column only, with no case distinction; the string comes from
    // CustomerEdit, trimmed.
    FProxy->setFilterKeyColumn(orc_Customer);
    FProxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    OrdersGrid->setModel(FProxy);
    StyleHistoryGrid(OrdersGrid);
    OrdersGrid->setSortingEnabled(true);
    // The table opens with the most recent end first.
    OrdersGrid->sortByColumn(orc_End, Qt::DescendingOrder);
    OrdersGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    OrdersGrid->horizontalHeader()->setStretchLastSection(true);
    // Must hold exactly orc_Count widths, because the loop below indexes it up to orc_Count - 1.
    const int widths[orc_Count] = {110, 100, 100, 150, 80, 80, 80, 75, 80, 80, 80, 80, 120};
    for (int column = 0; column < orc_Count; ++column)
        OrdersGrid->setColumnWidth(column, widths[column]);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addLayout(bar);
    // Spare height is split 5:4 between the chart and the table.
    layout->addWidget(UsageChartView, 5);
    layout->addWidget(AvailabilityLabel);
    layout->addWidget(OrdersGrid, 4);

    // The set of orders depends on the range, so a date change marks the orders stale. Without
    // that flag, Reload would redraw only the chart.
    connect(FromDateEdit, &QDateEdit::dateChanged, this, [this] {
        FOrdersStale = true;
        Reload();
    });
    connect(ToDateEdit, &QDateEdit::dateChanged, this, [this] {
        FOrdersStale = true;
        Reload();
    });
    // Typing re-filters the proxy only and does not call Reload.
    connect(CustomerEdit, &QLineEdit::textChanged, this,
            [this](const QString& Text) { FProxy->setFilterFixedString(Text.trimmed()); });
    connect(ExportCSVButton, &QPushButton::clicked, this, [this] {
        const QString fileName =
            QFileDialog::getSaveFileName(this, gettext(QStringLiteral("Export to CSV")),
                                         QStringLiteral("work-orders.csv"), QStringLiteral("CSV (*.csv)"));
        // An empty name means the dialog was cancelled. A write failure is shown in the
        // availability label until the next UpdateAvailabilityText rewrites it.
        if (!fileName.isEmpty() && !ExportCSV(fileName))
            AvailabilityLabel->setText(gettext(QStringLiteral("The file could not be written.")));
    });
    connect(ExportPDFButton, &QPushButton::clicked, this, [this] {
        const QString fileName =
            QFileDialog::getSaveFileName(this, gettext(QStringLiteral("Export to PDF")), QStringLiteral("report.pdf"),
                                         QStringLiteral("PDF (*.pdf)"));
        if (!fileName.isEmpty() && !ExportPDF(fileName))
            AvailabilityLabel->setText(gettext(QStringLiteral("The file could not be written.")));
    });
    RegisterForTranslation();
    Reload();
}

void TWorkOrderReportsFrame::UpdateObjects()
{
    // FSinceReload is invalid until the first Reload starts it; after that, this reloads at most
    // once every ReloadPeriodMs.
    if (!FSinceReload.isValid() || FSinceReload.elapsed() >= ReloadPeriodMs)
        Reload();
}

void TWorkOrderReportsFrame::UpdateAfterSoftOnShow()
{
    FOrdersStale = true;
    Reload();
}

// Only marks the rows; they are rebuilt at the next Reload, which the periodic check runs within
// ReloadPeriodMs.
void TWorkOrderReportsFrame::WorkOrderChangesEvent(QObject*, TWorkOrderChanges)
{
    FOrdersStale = true;
}

void TWorkOrderReportsFrame::Reload()
{
    // The timer restarts on every Reload, whatever triggered it, so a manual reload also delays
    // the next periodic one.
    FSinceReload.start();
    const int64_t from = FromDateEdit->date().startOfDay().toMSecsSinceEpoch();
    // The range is half-open, from the start of the From day to the start of the day after To, so
    // the To day is included in full.
    const int64_t to = ToDateEdit->date().addDays(1).startOfDay().toMSecsSinceEpoch();
    QList<int64_t> bounds;
    // Day starts from From through the day after To: From 1 March and To 3 March give four bounds
    // (1, 2, 3 and 4 March), which enclose three days.
    for (QDate day = FromDateEdit->date(); day <= ToDateEdit->date().addDays(1); day = day.addDays(1))
        bounds.append(day.startOfDay().toMSecsSinceEpoch());
    if (FHistory && FHistory->Enabled()) {
        FHistory->FlushNow();
        FDays = FHistory->Store().DailyUsage(bounds);
    } else {
        // With history off, the same bounds are passed to AccumulateDays with an empty list.
        FDays = AccumulateDays({}, bounds);
    }
    int64_t run = 0, connected = 0;
    for (const THistoryDayUsage& day : std::as_const(FDays)) {
        run += day.Ms[hcat_Run];
        connected += day.ConnectedMs();
    }
    // Range availability is total run over total connected time, not the mean of the daily values:
    // days of 2 h/4 h and 6 h/8 h give 8/12 = 66.7 %, not 62.5 %.
    FAvailability = Availability(run, connected);

    // Rows are rebuilt only when stale and only when a store exists; without a store, FOrders
    // keeps its previous content.
    if (FOrdersStale && FStore) {
        FOrdersStale = false;
        QList<TOrderReportRow> rows;
        TWorkOrderData order;
        for (int i = 0; i < FStore->GetCountArchived(); ++i) {
            // An index whose read fails is skipped, and the scan goes on.
            if (!FStore->GetWorkOrderArchivedDataByIndex(i, order))
                continue;
            const int64_t at = OrderReportTimeMs(order);
            // The same half-open test as the day bounds: an order stamped exactly at `to` belongs
            // to the next day.
            if (at >= from && at < to)
                rows.append(MakeOrderReportRow(order));
        }
        // FOrders backs Orders(), and the model receives the same list for display.
        FOrders = rows;
        FModel->SetRows(FOrders);
    }
    // The chart and the label are redrawn on every reload, even when the order rows were not
    // rebuilt.
    RebuildChart();
    UpdateAvailabilityText();
}

void TWorkOrderReportsFrame::RebuildChart()
{
    // A fresh chart each time: axes taken off a live chart kept being drawn.
    auto* chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->setBackgroundRoundness(0);
    chart->setTitle(gettext(QStringLiteral("Hours per day")));
    QChart* old = UsageChartView->chart();
    UsageChartView->setChart(chart);
    // setChart hands the previous chart back to the caller rather than deleting it, so it is
    // deleted here after the new chart is in place.
    delete old;

    auto* bars = new QStackedBarSeries;
    const QStringList names = CategoryNames();
    QStringList days;
    double highest = 0;
    // One bar set per category, each value in hours: 5400000 ms gives 1.5.
    for (int category = 0; category < 4; ++category) {
        auto* set = new QBarSet(names[category]);
        set->setColor(CategoryColors[category]);
        set->setBorderColor(CategoryColors[category]);
        for (const THistoryDayUsage& day : std::as_const(FDays))
            set->append(double(day.Ms[category]) / 3600000.0);
        bars->append(set);
    }
    auto* availability = new QLineSeries;
    availability->setName(gettext(QStringLiteral("Availability")) + QStringLiteral(" %"));
    availability->setColor(QColor(0xFF, 0x97, 0x2F));
    // For each day, this builds the axis label, sums all four categories to find the tallest
    // stacked bar, and adds an availability point only when Availability returns a value. A day
    // without a value gets no point.
    for (qsizetype i = 0; i < FDays.size(); ++i) {
        // Day and month fit under two weeks of bars; a longer range shows the day of the month only.
        days.append(QDateTime::fromMSecsSinceEpoch(FDays[i].DayStartMs)
                        .toString(FDays.size() > 14 ? QStringLiteral("d") : QStringLiteral("dd/MM")));
        int64_t all = 0;
        for (int64_t ms : FDays[i].Ms)
            all += ms;
        highest = qMax(highest, double(all) / 3600000.0);
        if (const auto value = Availability(FDays[i].Ms[hcat_Run], FDays[i].ConnectedMs()))
            availability->append(double(i), *value * 100.0);
    }
    bars->setBarWidth(0.7);
    chart->addSeries(bars);
    chart->addSeries(availability);

    auto* dayAxis = new QBarCategoryAxis;
    dayAxis->append(days);
    auto* hoursAxis = new QValueAxis;
    // The top of the axis is the tallest day rounded up, with a minimum of 1: 23.4 h gives 24, and
    // all-zero days give 1.
    hoursAxis->setRange(0, qMax(1.0, std::ceil(highest)));
    hoursAxis->setLabelFormat(QStringLiteral("%d"));
    hoursAxis->setTitleText(gettext(QStringLiteral("Hours")));
    auto* percentAxis = new QValueAxis;
    percentAxis->setRange(0, 100);
    percentAxis->setLabelFormat(QStringLiteral("%d %%"));
    chart->addAxis(dayAxis, Qt::AlignBottom);
    chart->addAxis(hoursAxis, Qt::AlignLeft);
    chart->addAxis(percentAxis, Qt::AlignRight);
    // The bars share the day axis with the availability line but take hours on the left, while the
    // line takes percent on the right.
    bars->attachAxis(dayAxis);
    bars->attachAxis(hoursAxis);
    availability->attachAxis(dayAxis);
    availability->attachAxis(percentAxis);
}

void TWorkOrderReportsFrame::UpdateAvailabilityText()
{
    QString text = gettext(QStringLiteral("Availability (RUN ÷ connected time) over the range")) +
                   QStringLiteral(": <b>%1</b>").arg(PercentText(FAvailability));
    // With history off, this message replaces the availability text.
    if (!FHistory || !FHistory->Enabled())
        text = gettext(QStringLiteral("MACHINE HISTORY IS OFF"));
    AvailabilityLabel->setText(text);
    // CSV export is enabled only while the proxy shows at least one row.
    ExportCSVButton->setEnabled(FProxy->rowCount() > 0);
}

// The display texts of one proxy row, so the values reflect the current filter and sort order.
QStringList TWorkOrderReportsFrame::VisibleRowTexts(int ProxyRow) const
{
    QStringList fields;
    for (int column = 0; column < orc_Count; ++column)
        fields.append(FProxy->index(ProxyRow, column).data(Qt::DisplayRole).toString());
    return fields;
}

bool TWorkOrderReportsFrame::ExportCSV(const QString& FileName) const
{
    // A header line, then each visible row in on-screen order.
    QString text = CsvLine(OrderHeaders());
    for (int row = 0; row < FProxy->rowCount(); ++row)
        text += CsvLine(VisibleRowTexts(row));
    return WriteHistoryTextFile(FileName, text);
}

// Writes an A4 landscape page at 150 dpi with a title and date range, the availability text, the
// chart and the table. Returns false if painting cannot begin; otherwise returns the result of
// painter.end().
bool TWorkOrderReportsFrame::ExportPDF(const QString& FileName)
{
    QPdfWriter writer(FileName);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Landscape);
    writer.setResolution(150);
    writer.setTitle(gettext(QStringLiteral("Utilisation and Work Orders")));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    // Coordinates below are in the writer's pixels, measured from the top-left of the printable
    // area.
    const QRect page = writer.pageLayout().paintRectPixels(writer.resolution());
    const int width = page.width();
    QFont titleFont(QStringLiteral("Roboto"), 14, QFont::Bold);
    QFont bodyFont(QStringLiteral("Roboto"), 8);
    painter.setFont(titleFont);
    int y = 0;
    // The metrics are bound to the writer, so heights come in its 150 dpi pixels rather than
    // screen pixels.
    const QFontMetrics titleMetrics(titleFont, &writer);
    painter.drawText(QRect(0, y, width, titleMetrics.height()), Qt::AlignLeft,
                     gettext(QStringLiteral("Utilisation and Work Orders")) + QStringLiteral("  ") +
                         FromDateEdit->date().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" – ") +
                         ToDateEdit->date().toString(QStringLiteral("dd/MM/yyyy")));
    y += titleMetrics.height() + 10;
    painter.setFont(bodyFont);
    const QFontMetrics metrics(bodyFont, &writer);
    painter.drawText(QRect(0, y, width, metrics.height()), Qt::AlignLeft,
                     gettext(QStringLiteral("Availability (RUN ÷ connected time) over the range")) +
                         QStringLiteral(": ") + PercentText(FAvailability));
    y += metrics.height() + 10;

    // The chart as the page shows it, scaled to the page width.
    const QRect source = UsageChartView->viewport()->rect();
    // Keeps the on-screen aspect ratio: a 1000×250 viewport on a 1600-pixel-wide page gives a
    // 400-pixel chart. A zero-width viewport skips the chart.
    const int chartHeight = source.width() > 0 ? width * source.height() / source.width() : 0;
    if (chartHeight > 0)
        UsageChartView->render(&painter, QRectF(0, y, width, chartHeight), source);
    y += chartHeight + 20;

    // The table as filtered and sorted on the page; new pages as needed.
    const int rowHeight = metrics.height() + 8;
    // Equal column widths from integer division: with width 1300, column c starts at 100·c.
    const auto columnX = [&](int Column) { return width * Column / orc_Count; };
    const auto drawRow = [&](const QStringList& Fields, bool Header) {
        // A row that would cross the bottom edge starts a new page at y = 0. The header row is
        // drawn once, at the start of the table.
        if (y + rowHeight > page.height()) {
            writer.newPage();
            y = 0;
        }
        if (Header)
            painter.fillRect(QRect(0, y, width, rowHeight), QColor(0x33, 0x33, 0x33));
        painter.setPen(Header ? Qt::white : Qt::black);
        for (int column = 0; column < orc_Count; ++column)
            painter.drawText(
                QRect(columnX(column) + 4, y, columnX(column + 1) - columnX(column) - 8, rowHeight),
                Qt::AlignVCenter | Qt::AlignLeft,
                metrics.elidedText(Fields.value(column), Qt::ElideRight, columnX(column + 1) - columnX(column) - 8));
        painter.setPen(QColor(0xD4, 0xD4, 0xD4));
        painter.drawLine(0, y + rowHeight, width, y + rowHeight);
        y += rowHeight;
    };
    drawRow(OrderHeaders(), true);
    for (int row = 0; row < FProxy->rowCount(); ++row)
        drawRow(VisibleRowTexts(row), false);
    return painter.end();
}

void TWorkOrderReportsFrame::RetranslateEvent(QObject*)
{
    FromLabel->setText(gettext(QStringLiteral("From")));
    ToLabel->setText(gettext(QStringLiteral("To")));
    CustomerLabel->setText(gettext(QStringLiteral("Customer")));
    ExportCSVButton->setText(gettext(QStringLiteral("Export to CSV")));
    ExportPDFButton->setText(gettext(QStringLiteral("Export to PDF")));
    // The chart and the label are rebuilt as well, because the chart title, the category names and
    // the axis titles are translated when they are built.
    FModel->HeadersChanged();
    RebuildChart();
    UpdateAvailabilityText();
    UpdateConfiguration();
}
