#pragma once

#include "history/HistoryReports.h"
#include "views/ViewFrame.h"

#include <QElapsedTimer>

class QChart;
class QChartView;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class TMachineHistory;
class TOrderReportModel;
class TWorkOrderManager;

// Reports page: hours per day in RUN, other states, stops and disconnected as stacked bars with the
// availability, and the archived orders of the range with pieces, quality, time accounting and deadline.
class TWorkOrderReportsFrame : public TViewFrame
{
    Q_OBJECT

public:
    // History may be null (history off): the chart stays empty, the orders table still works.
    TWorkOrderReportsFrame(QWidget* Owner, TMachineHistory* History, TWorkOrderManager* Store);

    void UpdateObjects() override;
    void UpdateAfterSoftOnShow() override;
    void WorkOrderChangesEvent(QObject* Sender, TWorkOrderChanges Changes) override;

    void Reload();
    bool ExportCSV(const QString& FileName) const;
    bool ExportPDF(const QString& FileName);

    const QList<THistoryDayUsage>& Days() const { return FDays; }
    const QList<TOrderReportRow>& Orders() const { return FOrders; }
    std::optional<double> RangeAvailability() const { return FAvailability; }

    QLabel* FromLabel = nullptr;
    QDateEdit* FromDateEdit = nullptr;
    QLabel* ToLabel = nullptr;
    QDateEdit* ToDateEdit = nullptr;
    QLabel* CustomerLabel = nullptr;
    QLineEdit* CustomerEdit = nullptr;
    QPushButton* ExportCSVButton = nullptr;
    QPushButton* ExportPDFButton = nullptr;
    QLabel* AvailabilityLabel = nullptr;
    QChartView* UsageChartView = nullptr;
    QTableView* OrdersGrid = nullptr;

protected:
    void RetranslateEvent(QObject* Sender) override;

private:
    void RebuildChart();
    void UpdateAvailabilityText();
    QStringList VisibleRowTexts(int ProxyRow) const;

    TMachineHistory* FHistory = nullptr;
    TWorkOrderManager* FStore = nullptr;
    QList<THistoryDayUsage> FDays;
    QList<TOrderReportRow> FOrders;
    std::optional<double> FAvailability;
    TOrderReportModel* FModel = nullptr;
    QSortFilterProxyModel* FProxy = nullptr;
    QElapsedTimer FSinceReload;
    bool FOrdersStale = true;
};
