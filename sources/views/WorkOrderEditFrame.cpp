#include "views/WorkOrderEditFrame.h"

#include "api/APITCPEngineClient.h"
#include "workorders/management/WorkOrderManager.h"

TWorkOrderEditFrame::TWorkOrderEditFrame(QWidget* Owner, TAPITCPEngineClient& APIEngineClient,
                                         TWorkOrderManager& WorkOrderManager)
    : QFrame(Owner), FAPIEngineClient(APIEngineClient), FWorkOrderManager(WorkOrderManager)
{
    resize(DesignedSize);
    InitData();
}

TWorkOrderEditFrame::~TWorkOrderEditFrame() = default;

void TWorkOrderEditFrame::SetEditMode(TWorkOrderEditMode Value)
{
    FEditMode = Value;
}

void TWorkOrderEditFrame::SetData(const TWorkOrderData& Value)
{
    FData.Assign(Value);
    if (FEditMode == woem_Add)
        FData.DeadlineDateTime.SetToNow();
}

void TWorkOrderEditFrame::InitData()
{
    FData.Init();
}
