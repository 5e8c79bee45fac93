#pragma once

#include "views/ViewFrame.h"
#include "views/WorkOrderGrids.h"

class QHBoxLayout;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class THTMLLabel;
class TSVGVirtualImageList;

enum TWorkOrderAreaMode : uint8_t
{
    woam_Undefined,
    woam_Expanded,
    woam_Collapsed
};

// What the list and archive pages share: the sortable orders grid, the information grid of the selected
// order, its files and notes in a collapsible tab area, and the notice shown in place of the grids.
// Every grid reads the store at paint time through the page's source (list or archive).
class TWorkOrderBrowseFrame : public TViewFrame
{
    Q_OBJECT

public:
    TWorkOrderBrowseFrame(QWidget* Owner, TWorkOrderManager& WorkOrderManager, TWorkOrderGridKind Kind);

    void UpdateTheme() override;
    void UpdateAfterSoftOnShow() override { RepaintGrids(); }

    TWorkOrderAreaMode WorkOrderAreaMode() const { return FWorkOrderAreaMode; }
    void SetWorkOrderAreaMode(TWorkOrderAreaMode Value);
    void WorkOrderPageControlSizeButtonClick();
    // A click on a header of the orders grid: sorts the store by that column.
    void WorkOrdersGridClickCell(int Column);
    // Store index of the orders grid's selected row, -1 when none is selected.
    int SelectedIndex() const;
    void SelectRow(int StoreIndex);

    TWorkOrdersModel* WorkOrdersModel() const { return FWorkOrdersModel; }
    TWorkOrderInfoModel* WorkOrderInfoModel() const { return FWorkOrderInfoModel; }
    TWorkOrderFilesModel* WorkOrderFilesModel() const { return FWorkOrderFilesModel; }

    THTMLLabel* ViewNoticeLabel = nullptr;
    QWidget* MainAreaClient = nullptr;
    QWidget* WorkAreaClient = nullptr;
    QWidget* WorkAreaRight = nullptr;
    QWidget* WorkOrdersArea = nullptr;
    QTableView* WorkOrdersGrid = nullptr;
    QTableView* WorkOrderInfoGrid = nullptr;
    QWidget* WorkOrderArea = nullptr;
    QTabWidget* WorkOrderPageControl = nullptr;
    QTableView* WorkOrderFilesGrid = nullptr;
    QPlainTextEdit* OrderNotesMemo = nullptr;
    QPlainTextEdit* OperatorNotesMemo = nullptr;
    QPushButton* WorkOrderPageControlSizeButton = nullptr;

protected:
    // Notes of the order at StoreIndex, or of the selected one for -1.
    void UpdateFieldsNotes(int StoreIndex);
    void RepaintGrids();
    // Shows the grids sized to Count orders, or the notice with the given text.
    void ShowGrids(int Count);
    void ShowNotice(const QString& HTMLText);
    // Headers, tab captions and the size button's text in the current language.
    void RetranslateGrids();
    // Widens the priority and information label columns when their texts do not fit.
    void FitTextColumns();
    // Called after a new row was selected in the orders grid.
    virtual void WorkOrdersGridSelectCell(int StoreIndex);

    const TWorkOrderSource& Source() const { return FSource; }
    TWorkOrderManager& FWorkOrderManager;
    // The page's horizontal layout: notice and main area, a derived page may add columns on the right.
    QHBoxLayout* PageLayout = nullptr;

private:
    TWorkOrderSource FSource;
    TWorkOrderAreaMode FWorkOrderAreaMode = woam_Undefined;
    TWorkOrdersModel* FWorkOrdersModel = nullptr;
    TWorkOrderInfoModel* FWorkOrderInfoModel = nullptr;
    TWorkOrderFilesModel* FWorkOrderFilesModel = nullptr;
};
