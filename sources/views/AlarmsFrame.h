#pragma once

#include "history/HistoryTypes.h"
#include "views/ViewFrame.h"

#include <QElapsedTimer>

class QAbstractTableModel;
class QDateEdit;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;
class THTMLLabel;
class TMachineHistory;
class TAlarmsModel;

// Alarms page: the stop periods the history observed (alarm, safety, limit, waiting for main power,
// lost connection), newest first, in a date range, with a count and total per state and a CSV export.
class TAlarmsFrame : public TViewFrame
{
    Q_OBJECT

public:
    // History may be null (history off): the page then says so.
    TAlarmsFrame(QWidget* Owner, TMachineHistory* History);

    void UpdateObjects() override;
    void UpdateAfterSoftOnShow() override;

    // Reads the range from the history again.
    void Reload();
    bool ExportCSV(const QString& FileName) const;
    const THistoryIntervals& Periods() const { return FPeriods; }

    QLabel* FromLabel = nullptr;
    QDateEdit* FromDateEdit = nullptr;
    QLabel* ToLabel = nullptr;
    QDateEdit* ToDateEdit = nullptr;
    QPushButton* ExportCSVButton = nullptr;
    QLabel* SummaryLabel = nullptr;
    QStackedWidget* PagesStack = nullptr;
    QTableView* AlarmsGrid = nullptr;
    THTMLLabel* ViewNoticeLabel = nullptr;

protected:
    void RetranslateEvent(QObject* Sender) override;

private:
    void ExportCSVClick();
    void UpdateSummary();

    TMachineHistory* FHistory = nullptr;
    THistoryIntervals FPeriods;
    TAlarmsModel* FModel = nullptr;
    QElapsedTimer FSinceReload;
};
