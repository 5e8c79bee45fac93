#pragma once

#include "api/APITypes.h"
#include "workorders/model/WorkOrderTypes.h"

#include <QFrame>
#include <QSize>
#include <cstdint>

class TAPITCPEngineClient;
class TWorkOrderManager;

enum TWorkOrderEditMode : uint8_t
{
    woem_Add,
    woem_Edit
};

// The work order editor shown inside the list page's modal Add/Edit dialog. The caller reads Data()
// (FData) after the dialog has closed; the dialog ends with Accepted only through the Add/Save button.
class TWorkOrderEditFrame : public QFrame
{
    Q_OBJECT

public:
    // Owner is the dialog window: Add/Save and Cancel end it with Accepted / Rejected.
    TWorkOrderEditFrame(QWidget* Owner, TAPITCPEngineClient& APIEngineClient, TWorkOrderManager& WorkOrderManager);
    ~TWorkOrderEditFrame() override;

    // The size the view is laid out for; the dialog's client size.
    static constexpr QSize DesignedSize{969, 496};

    TWorkOrderEditMode EditMode() const { return FEditMode; }
    void SetEditMode(TWorkOrderEditMode Value);

    // The edited record. In woem_Add the deadline of the copy is set to now.
    void SetData(const TWorkOrderData& Value);
    const TWorkOrderData& Data() const { return FData; }
    // Resets the record to the defaults of a new order.
    void InitData();

private:
    TAPITCPEngineClient& FAPIEngineClient;
    TWorkOrderEditMode FEditMode = woem_Add;
    TWorkOrderData FData;
    TAPIWorkOrderFileInfoArray FFileList;
    int FFileNameToSelect = 0;
    QString FFileSelected;
    bool FInUpdate = false;
    TWorkOrderManager& FWorkOrderManager;
};
