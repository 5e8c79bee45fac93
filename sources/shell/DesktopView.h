/*
 * Declares the main window class, the page and connection-state enums it uses, and its timing and
 * layout constants. TActivePage values also serve as indexes: ActivePageCount sizes FPagePanels,
 * and BuildForm creates one page panel per value in enum order. Every public widget and action
 * pointer listed here stays null until BuildForm creates it. BuildForm also wires the actions to
 * ActionMainExecute and ActionViewExecute and the timer to UpdateTimerTimer. The machine client,
 * the work order managers, history, sample and publishing objects are held by unique_ptr, while
 * the page frames are plain pointers.
 */
#pragma once

#include "views/ViewFrame.h"

#include <QMainWindow>
#include <cstdint>
#include <memory>

class QAction;
class QFrame;
class QLabel;
class QStatusBar;
class QSvgWidget;
class QTimer;
class TAggButton;
class TAggButtonAction;
class TAPITCPEngineClient;
class TWorkOrderActiveFrame;
class TWorkOrderListFrame;
class TWorkOrderArchiveFrame;
class TWorkOrderReportsFrame;
class TFTPSendFrame;
class TAlarmsFrame;
class TAPIMachineSample;
class TMachineHistory;
class TSettingsFrame;
class TWorkOrderManager;
class TWorkOrderRemoteManager;
class TMachinePublishing;

// The values index FPagePanels and the panel name table in BuildForm, so their order is the order
// of the page panels in MainArea. acpg_Machine, value 0, is also the page FActivePage starts on.
enum TActivePage : uint8_t
{
    acpg_Machine,
    acpg_WorkOrderList,
    acpg_WorkOrderArchive,
    acpg_WorkOrderReports,
    acpg_FTPSend,
    acpg_Alarms,
    acpg_Settings
};
// Derived from the last value: with acpg_Settings equal to 6 this gives 7. A page added after
// acpg_Settings has to take its place in this expression.
inline constexpr int ActivePageCount = acpg_Settings + 1;

enum TAPIServerConnectionState : uint8_t
{
    apcs_Disconnected,
    apcs_Connected,
    apcs_Error
};

// The main window: owns the machine client and the pages, switches pages and drives the polling tick.
class TDesktopView : public QMainWindow
{
    Q_OBJECT

public:
    // ProgramFolder: where settings, work orders and the banner live; empty means the executable's folder.
    explicit TDesktopView(const QString& ProgramFolder = QString(), QWidget* Parent = nullptr);
    ~TDesktopView() override;

    // False when start-up could not create the work order folder; the program must end at once.
    bool IsCreated() const { return FCreated; }

    // Milliseconds between UpdateTimer ticks. BuildForm sets it as the timer interval but does not
    // start the timer.
    static constexpr int UpdateTimerInterval = 15;
    static constexpr uint32_t UpdateActionsPeriod = 250;
    static constexpr int RequestTimeout = 6000;
    static constexpr const char* RequiredAPIVersion = "1.5.1";

    // Layout constants of the fixed window.
    static constexpr int OuterWidth = 1376;
    static constexpr int OuterHeight = 778;

    TActivePage ActivePage() const { return FActivePage; }
    TAPIServerConnectionState ConnectionState() const { return FAPIServerConnectionState; }
    QString StatusText() const;
    QString WorkOrdersPath() const { return FWorkOrdersPath; }
    QString SettingsFileName() const { return FSettingsFileName; }
    TAPITCPEngineClient* APIEngineClient() const { return FAPIEngineClient.get(); }
    TWorkOrderManager* WorkOrderManager() const { return FWorkOrderManager.get(); }
    TViewFrame* PageFrame(TActivePage Page) const;
    QWidget* PagePanel(TActivePage Page) const;
    TAggButton* PageButton(TActivePage Page) const;

    // Form components, named as the layout names them.
    QWidget* TitlePanel = nullptr;
    QLabel* DashboardLabel = nullptr;
    QLabel* NCModelLabel = nullptr;
    QSvgWidget* BannerImage = nullptr;
    QWidget* MainCommandsPanel = nullptr;
    QWidget* MainArea = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* StatusBarText = nullptr;
    QTimer* UpdateTimer = nullptr;

    TAggButton* ConnectionButton = nullptr;
    TAggButton* ViewMachineButton = nullptr;
    TAggButton* ViewWorkOrderListButton = nullptr;
    TAggButton* ViewWorkOrderArchiveButton = nullptr;
    TAggButton* ViewWorkOrderReportsButton = nullptr;
    TAggButton* ViewFTPSendButton = nullptr;
    TAggButton* ViewAlarmsButton = nullptr;
    TAggButton* ViewSettingsButton = nullptr;
    TAggButton* ViewAboutButton = nullptr;
    QFrame* ShapeDivider01 = nullptr;
    QFrame* ShapeDivider02 = nullptr;
    QFrame* ShapeDivider03 = nullptr;

    // AddCommandButton creates each of these with the window as parent and links it to its button.
    // The Category property set in BuildForm separates the single Main action from the View
    // actions.
    TAggButtonAction* ConnectionAction = nullptr;
    TAggButtonAction* ViewMachineAction = nullptr;
    TAggButtonAction* ViewWorkOrderListAction = nullptr;
    TAggButtonAction* ViewWorkOrderArchiveAction = nullptr;
    TAggButtonAction* ViewWorkOrderReportsAction = nullptr;
    TAggButtonAction* ViewFTPSendAction = nullptr;
    TAggButtonAction* ViewAlarmsAction = nullptr;
    TAggButtonAction* ViewSettingsAction = nullptr;
    TAggButtonAction* ViewAboutAction = nullptr;

    // Each View action's triggered signal calls this with that action as Sender, so one method
    // serves all eight view buttons.
    void ActionViewExecute(QAction* Sender);
    void ActionViewUpdate();
    // Called with ConnectionAction, the only action in the Main category.
    void ActionMainExecute(QAction* Sender);
    void ActionMainUpdate();
    void UpdateTimerTimer();
    void MainCommandsPanelResize();

protected:
    // BuildForm installs the window as event filter on MainCommandsPanel and TitlePanel, so their
    // events pass through here first.
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    // Widget construction of the form (DesktopViewForm.cpp); everything else is behaviour.
    void BuildForm();
    // Action is taken by reference, so the call also stores the new action in the caller's member
    // pointer.
    TAggButton* AddCommandButton(TAggButtonAction*& Action, const QString& Name, const QString& Icon, int Left);
    QFrame* AddDivider(const QString& Name, int Left);
    bool FormCreate();
    void FormDestroy();
    void LoadBanner(const QString& FileName);
    void SetActivePage(TActivePage Page);
    void ConfigureAndActivateClient();
    void ShowConnectionFailureMessage();
    void ShowVersionMismatchMessage(const QString& FoundVersion);
    void UpdateActions();
    void RetranslateEvent();

    TActivePage FActivePage = acpg_Machine;
    TAlarmsFrame* FAlarmsFrame = nullptr;
    std::unique_ptr<TAPITCPEngineClient> FAPIEngineClient;
    QString FAPIServerCertificatesPath;
    TAPIServerConnectionState FAPIServerConnectionState = apcs_Disconnected;
    TFTPSendFrame* FFTPSendFrame = nullptr;
    QString FOpenSSLDLLPath;
    QString FSettingsFileName;
    TSettingsFrame* FSettingsFrame = nullptr;
    uint32_t FUpdateActionsTime = 0;
    TWorkOrderActiveFrame* FWorkOrderActiveFrame = nullptr;
    TWorkOrderArchiveFrame* FWorkOrderArchiveFrame = nullptr;
    TWorkOrderListFrame* FWorkOrderListFrame = nullptr;
    std::unique_ptr<TWorkOrderManager> FWorkOrderManager;
    std::unique_ptr<TWorkOrderRemoteManager> FWorkOrderRemoteManager;
    // Machine history (history.sqlite); off when the program folder cannot hold it.
    // The machine records the history and publishing read, asked once for both.
    std::unique_ptr<TAPIMachineSample> FMachineSample;
    std::unique_ptr<TMachineHistory> FMachineHistory;
    TWorkOrderReportsFrame* FWorkOrderReportsFrame = nullptr;
    QString FWorkOrdersPath;

    QString FProgramFolder;
    bool FCreated = false;
    bool FDestroyed = false;
    // Holds one panel per TActivePage value, created in BuildForm and addressed by the enum value.
    QWidget* FPagePanels[ActivePageCount] = {};

    // Publishing to an MQTT broker: fed once per tick, its state shown beside the connection text.
    std::unique_ptr<TMachinePublishing> FPublishing;
    // BuildForm adds this as a permanent status bar widget, so it stays to the right of
    // StatusBarText.
    QLabel* PublishingStatusLabel = nullptr;
};
