#include "shell/DesktopView.h"

#include "api/APITCPEngineClient.h"
#include "api/APIVersion.h"
#include "controls/AggButtons.h"
#include "controls/DialogUtils.h"
#include "controls/SVGImagesRepository.h"
#include "controls/SysUtils.h"
#include "settings/GNUGetTextUtils.h"
#include "settings/SettingsFrame.h"
#include "settings/SettingsManager.h"
#include "shell/ExeInfo.h"
#include "transfer/FTPSendFrame.h"
#include "views/AlarmsFrame.h"
#include "views/WorkOrderActiveFrame.h"
#include "views/WorkOrderArchiveFrame.h"
#include "views/WorkOrderListFrame.h"
#include "views/WorkOrderReportsFrame.h"
#include "workorders/management/WorkOrderManager.h"
#include "workorders/management/WorkOrderRemoteManager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QStatusBar>
#include <QSvgRenderer>
#include <QSvgWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <clocale>

namespace {
const QColor PageButtonEnabledColor(0xF2, 0xF2, 0xF2);
const QColor PageButtonDisabledColor(0x60, 0x60, 0x60);
const QColor MarkedBorderColor(0xF2, 0xF2, 0xF2);

// How long closing waits for a running upload to stop.
constexpr int UploadStopTimeout = 5000;

// Design client width of the title and command bars; right-anchored controls keep their distance to it.
constexpr int DesignClientWidth = 1106;

void ForceNumberFormat()
{
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_NUMERIC, "C");
}

// Milliseconds since boot, truncated like the system's 32-bit tick counter.
uint32_t TickCount32()
{
    return static_cast<uint32_t>(QDeadlineTimer::current().deadline());
}

QString ConnectionStateText(TAPIServerConnectionState State, TConnectionSecurityPolicy Policy)
{
    switch (State) {
    case apcs_Disconnected:
        return gettext(QStringLiteral("DISCONNECTED"));
    case apcs_Connected:
        return Policy == cnsp_sslvTLSv1_2 ? gettext(QStringLiteral("CONNECTED over TLS"))
                                          : gettext(QStringLiteral("CONNECTED"));
    case apcs_Error:
        return gettext(QStringLiteral("ERROR"));
    }
    return gettext(QStringLiteral("UNKNOWN STATE"));
}
} // namespace

TDesktopView::TDesktopView(const QString& ProgramFolder, QWidget* Parent) : QMainWindow(Parent)
{
    FProgramFolder = ProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath() : ProgramFolder;
    BuildForm();
    FCreated = FormCreate();
}

TDesktopView::~TDesktopView()
{
    FormDestroy();
}

// ---- form construction ----

void TDesktopView::BuildForm()
{
    setObjectName(QStringLiteral("DesktopView"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    QFont baseFont(QStringLiteral("Tahoma"));
    baseFont.setPointSize(8);
    setFont(baseFont);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);

    const auto panel = [&](const QString& name, const QColor& color, int height) {
        auto* w = new QWidget(central);
        w->setObjectName(name);
        QPalette p = w->palette();
        p.setColor(QPalette::Window, color);
        w->setPalette(p);
        w->setAutoFillBackground(true);
        w->setFixedHeight(height);
        layout->addWidget(w);
        return w;
    };

    TitlePanel = panel(QStringLiteral("TitlePanel"), QColor(0xFF, 0x97, 0x2F), 73);
    DashboardLabel = new QLabel(QStringLiteral("Kelvane"), TitlePanel);
    DashboardLabel->setObjectName(QStringLiteral("DashboardLabel"));
    QFont dashFont(QStringLiteral("Roboto Black"));
    dashFont.setPixelSize(19);
    dashFont.setWeight(QFont::Black);
    DashboardLabel->setFont(dashFont);
    DashboardLabel->setStyleSheet(QStringLiteral("color: #F2F2F2;"));
    DashboardLabel->move(16, 16);
    DashboardLabel->adjustSize();

    NCModelLabel = new QLabel(QStringLiteral("Ambrix"), TitlePanel);
    NCModelLabel->setObjectName(QStringLiteral("NCModelLabel"));
    QFont modelFont(QStringLiteral("Space"));
    modelFont.setPixelSize(27);
    modelFont.setBold(true);
    NCModelLabel->setFont(modelFont);
    NCModelLabel->setStyleSheet(QStringLiteral("color: #353537;"));
    NCModelLabel->adjustSize();
    NCModelLabel->hide();

    BannerImage = new QSvgWidget(TitlePanel);
    BannerImage->setObjectName(QStringLiteral("BannerImage"));
    BannerImage->resize(327, 73);
    BannerImage->hide();

    MainCommandsPanel = panel(QStringLiteral("MainCommandsPanel"), QColor(0x33, 0x33, 0x33), 76);
    MainCommandsPanel->installEventFilter(this);
    TitlePanel->installEventFilter(this);

    MainArea = new QWidget(central);
    MainArea->setObjectName(QStringLiteral("MainArea"));
    auto* areaLayout = new QVBoxLayout(MainArea);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    areaLayout->setSpacing(0);
    const char* panelNames[7] = {"ViewMachinePanel", "ViewListPanel",   "ViewArchivePanel", "ViewReportsPanel",
                                 "ViewFTPSendPanel", "ViewAlarmsPanel", "ViewSettingsPanel"};
    for (int i = 0; i < 7; ++i) {
        FPagePanels[i] = new QWidget(MainArea);
        FPagePanels[i]->setObjectName(QLatin1String(panelNames[i]));
        auto* pageLayout = new QVBoxLayout(FPagePanels[i]);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        areaLayout->addWidget(FPagePanels[i]);
    }
    layout->addWidget(MainArea, 1);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setFixedHeight(19);
    StatusBar->setSizeGripEnabled(false);
    StatusBarText = new QLabel(StatusBar);
    StatusBar->addWidget(StatusBarText, 1);
    setStatusBar(StatusBar);

    UpdateTimer = new QTimer(this);
    UpdateTimer->setObjectName(QStringLiteral("UpdateTimer"));
    UpdateTimer->setInterval(UpdateTimerInterval);
    connect(UpdateTimer, &QTimer::timeout, this, &TDesktopView::UpdateTimerTimer);

    // Command bar: design positions; the right-hand group is re-laid out on every resize.
    ConnectionButton =
        AddCommandButton(ConnectionAction, QStringLiteral("Connection"), QStringLiteral("connection"), 16);
    ShapeDivider01 = AddDivider(QStringLiteral("ShapeDivider01"), 96);
    ViewMachineButton =
        AddCommandButton(ViewMachineAction, QStringLiteral("ViewMachine"), QStringLiteral("show-3d-view"), 113);
    ViewWorkOrderListButton = AddCommandButton(ViewWorkOrderListAction, QStringLiteral("ViewWorkOrderList"),
                                               QStringLiteral("work-order-list"), 183);
    ViewWorkOrderArchiveButton = AddCommandButton(ViewWorkOrderArchiveAction, QStringLiteral("ViewWorkOrderArchive"),
                                                  QStringLiteral("work-order-archive"), 253);
    ViewWorkOrderReportsButton = AddCommandButton(ViewWorkOrderReportsAction, QStringLiteral("ViewWorkOrderReports"),
                                                  QStringLiteral("work-order-reports"), 323);
    ViewFTPSendButton =
        AddCommandButton(ViewFTPSendAction, QStringLiteral("ViewFTPSend"), QStringLiteral("ftp-files-transfer"), 517);
    ShapeDivider02 = AddDivider(QStringLiteral("ShapeDivider02"), 600);
    ViewAlarmsButton = AddCommandButton(ViewAlarmsAction, QStringLiteral("ViewAlarms"), QStringLiteral("alarms"), 815);
    ViewSettingsButton =
        AddCommandButton(ViewSettingsAction, QStringLiteral("ViewSettings"), QStringLiteral("settings-b"), 885);
    ShapeDivider03 = AddDivider(QStringLiteral("ShapeDivider03"), 965);
    ViewAboutButton = AddCommandButton(ViewAboutAction, QStringLiteral("ViewAbout"), QStringLiteral("about"), 982);

    ConnectionAction->setProperty("Category", QStringLiteral("Main"));
    connect(ConnectionAction, &QAction::triggered, this, [this] { ActionMainExecute(ConnectionAction); });
    for (auto* action :
         {ViewMachineAction, ViewWorkOrderListAction, ViewWorkOrderArchiveAction, ViewWorkOrderReportsAction,
          ViewFTPSendAction, ViewAlarmsAction, ViewSettingsAction, ViewAboutAction}) {
        action->setProperty("Category", QStringLiteral("View"));
        connect(action, &QAction::triggered, this, [this, action] { ActionViewExecute(action); });
    }
}

TAggButton* TDesktopView::AddCommandButton(TAggButtonAction*& Action, const QString& Name, const QString& Icon,
                                           int Left)
{
    Action = new TAggButtonAction(this);
    // The caption comes from the language callback.
    Action->setObjectName(Name + QStringLiteral("Action"));
    // Actions start without caption while buttons keep theirs: the link only passes equal values on.
    Action->SetShowCaption(false);

    auto* button = new TAggButton(MainCommandsPanel);
    button->setObjectName(Name + QStringLiteral("Button"));
    button->setGeometry(Left, 6, 64, 64);
    button->SetButtonColor(QColor(51, 51, 51));
    button->SetButtonHotColor(QColor(255, 151, 47));
    button->SetButtonDownColor(QColor(Qt::gray));
    button->SetButtonInnerOffset(4);
    QFont buttonFont(QStringLiteral("Roboto"));
    buttonFont.setPixelSize(11);
    button->setFont(buttonFont);
    button->SetFontColor(Qt::white);
    button->SetColor(QColor(0x33, 0x33, 0x33));
    button->SetImageCollection(&SVGImagesRepository->SVGIconImages);
    button->SetImageEnabledName(Icon);
    button->SetImageDisabledName(Icon);
    button->SetAction(Action);
    return button;
}

QFrame* TDesktopView::AddDivider(const QString& Name, int Left)
{
    auto* divider = new QFrame(MainCommandsPanel);
    divider->setObjectName(Name);
    divider->setGeometry(Left, 14, 1, 48);
    divider->setStyleSheet(QStringLiteral("background-color: #A1A1A1; border: none;"));
    return divider;
}

// ---- start-up and shutdown ----

bool TDesktopView::FormCreate()
{
    FActivePage = acpg_Machine;
    FAPIServerConnectionState = apcs_Disconnected;
    FUpdateActionsTime = 0;

    setWindowTitle(QStringLiteral("Kelvane ") + GetProductVersion());
    // Fixed outer size 1376 x 778; with the usual frame that leaves a 1360 x 739 client area.
    setFixedSize(OuterWidth - 16, OuterHeight - 39);

    const QString programFolder = NormalizeDirectoryPath(QDir::toNativeSeparators(FProgramFolder));
    FOpenSSLDLLPath = programFolder + QStringLiteral("openssl.64") + QDir::separator();
    FAPIServerCertificatesPath = programFolder + QStringLiteral("certificates") + QDir::separator();
    FSettingsFileName = programFolder + QStringLiteral("kelvane1.xml");

    LoadSettingsFile(*SettingsManager, FSettingsFileName);

    LoadBanner(programFolder + QStringLiteral("banner.svg"));

    FAPIEngineClient = new TAPITCPEngineClient();
    FAPIEngineClient->SetRequestTimeout(RequestTimeout);

    FWorkOrdersPath = programFolder + QStringLiteral("work-orders") + QDir::separator();
    if (!QDir().mkpath(FWorkOrdersPath)) {
        ShowErrorMessage(gettext(QStringLiteral("Directory creation error")),
                         gettext(QStringLiteral("Press OK button to quit application")),
                         gettext(QStringLiteral("Impossible to create work orders directory")), QString(), false);
        return false;
    }

    FWorkOrderManager = new TWorkOrderManager();
    FWorkOrderManager->SetPersistentMode(wopm_Archive);
    FWorkOrderManager->SetWorkOrdersPath(FWorkOrdersPath);
    FWorkOrderManager->LoadWorkOrders();

    FWorkOrderRemoteManager = new TWorkOrderRemoteManager(*FWorkOrderManager, *FAPIEngineClient);

    FWorkOrderActiveFrame = new TWorkOrderActiveFrame(this, *FAPIEngineClient, *FWorkOrderManager);
    FWorkOrderListFrame = new TWorkOrderListFrame(this, *FAPIEngineClient, *FWorkOrderManager);
    FWorkOrderArchiveFrame = new TWorkOrderArchiveFrame(this, *FWorkOrderManager);
    FWorkOrderReportsFrame = new TWorkOrderReportsFrame(this);
    FFTPSendFrame = new TFTPSendFrame(this, *FAPIEngineClient);
    FFTPSendFrame->SetCertificatesPath(FAPIServerCertificatesPath);
    FAlarmsFrame = new TAlarmsFrame(this);
    TViewFrame* filled[] = {FWorkOrderActiveFrame,  FWorkOrderListFrame, FWorkOrderArchiveFrame,
                            FWorkOrderReportsFrame, FFTPSendFrame,       FAlarmsFrame};
    for (int i = 0; i < 6; ++i) {
        filled[i]->setParent(FPagePanels[i]);
        FPagePanels[i]->layout()->addWidget(filled[i]);
    }
    // The settings page keeps its designed size at the top left of its panel.
    FSettingsFrame = new TSettingsFrame(this, *FAPIEngineClient);
    FSettingsFrame->setParent(FPagePanels[acpg_Settings]);
    FSettingsFrame->move(0, 0);
    delete FPagePanels[acpg_Settings]->layout();

    SetActivePage(acpg_WorkOrderList);
    ActionMainUpdate();
    UpdateTimer->start();
    UpdateTimerTimer();

    for (auto* button :
         {ViewMachineButton, ViewWorkOrderListButton, ViewWorkOrderArchiveButton, ViewWorkOrderReportsButton,
          ViewFTPSendButton, ViewAlarmsButton, ViewSettingsButton, ViewAboutButton}) {
        button->SetCaptionDisabledColor(PageButtonDisabledColor);
        button->SetCaptionEnabledColor(PageButtonEnabledColor);
        button->SetImageDisabledColor(PageButtonDisabledColor);
        button->SetImageEnabledColor(PageButtonEnabledColor);
    }

    FWorkOrderManager->OnWorkOrderChanges = [this](QObject* Sender, TWorkOrderChanges Changes) {
        FWorkOrderActiveFrame->WorkOrderChangesEvent(Sender, Changes);
        FWorkOrderListFrame->WorkOrderChangesEvent(Sender, Changes);
        FWorkOrderArchiveFrame->WorkOrderChangesEvent(Sender, Changes);
    };

    // The captions are set in code, so the window's language callback sets them again.
    GNURetranslateManager->Add(this, [this](QObject*) { RetranslateEvent(); });
    GNURetranslateManager->Retranslate();
    return true;
}

void TDesktopView::FormDestroy()
{
    if (FDestroyed)
        return;
    FDestroyed = true;
    // A running upload is stopped through its transfer callback before the page and the client go.
    if (FFTPSendFrame)
        FFTPSendFrame->StopUpload(UploadStopTimeout);
    GNURetranslateManager->Remove(this);
    if (FWorkOrderManager)
        FWorkOrderManager->OnWorkOrderChanges = nullptr;
    UpdateTimer->stop();
    // A failed start-up saves nothing.
    if (FCreated)
        SaveSettingsFile(*SettingsManager, FSettingsFileName);
    FreeAndNilSafe(FWorkOrderRemoteManager);
    FreeAndNilSafe(FWorkOrderManager);
    FreeAndNilSafe(FAPIEngineClient);
}

void TDesktopView::LoadBanner(const QString& FileName)
{
    bool shown = false;
    if (QFileInfo::exists(FileName)) {
        BannerImage->load(FileName);
        shown = BannerImage->renderer()->isValid();
    }
    BannerImage->setVisible(shown);
    NCModelLabel->setVisible(!shown);
}

void TDesktopView::showEvent(QShowEvent* Event)
{
    setFixedSize(OuterWidth - 16, OuterHeight - 39);
    QMainWindow::showEvent(Event);
}

bool TDesktopView::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::Resize) {
        if (Watched == MainCommandsPanel)
            MainCommandsPanelResize();
        else if (Watched == TitlePanel) {
            const int shift = TitlePanel->width() - DesignClientWidth;
            NCModelLabel->move(940 + shift, 8);
            BannerImage->move(775 + shift, 0);
        }
    }
    return QMainWindow::eventFilter(Watched, Event);
}

void TDesktopView::MainCommandsPanelResize()
{
    for (auto* button : MainCommandsPanel->findChildren<TAggButton*>())
        button->update();
    const int width = MainCommandsPanel->width();
    const auto place = [](QWidget* w, int left) { w->move(left, w->y()); };
    place(ViewAboutButton, width - ViewAboutButton->width() - 16);
    place(ShapeDivider03, ViewAboutButton->x() - ShapeDivider03->width() - 16);
    place(ViewSettingsButton, ShapeDivider03->x() - ViewSettingsButton->width() - 16);
    // Alarms and settings form a pair.
    place(ViewAlarmsButton, ViewSettingsButton->x() - ViewAlarmsButton->width() - 6);
    place(ShapeDivider02, ViewAlarmsButton->x() - ShapeDivider02->width() - 16);
    place(ViewFTPSendButton, ShapeDivider02->x() - ViewFTPSendButton->width() - 16);
}

// ---- pages ----

TViewFrame* TDesktopView::PageFrame(TActivePage Page) const
{
    switch (Page) {
    case acpg_Machine:
        return FWorkOrderActiveFrame;
    case acpg_WorkOrderList:
        return FWorkOrderListFrame;
    case acpg_WorkOrderArchive:
        return FWorkOrderArchiveFrame;
    case acpg_WorkOrderReports:
        return FWorkOrderReportsFrame;
    case acpg_FTPSend:
        return FFTPSendFrame;
    case acpg_Alarms:
        return FAlarmsFrame;
    case acpg_Settings:
        return FSettingsFrame;
    }
    return nullptr;
}

QWidget* TDesktopView::PagePanel(TActivePage Page) const
{
    return Page <= acpg_Settings ? FPagePanels[Page] : nullptr;
}

TAggButton* TDesktopView::PageButton(TActivePage Page) const
{
    TAggButton* buttons[7] = {ViewMachineButton,          ViewWorkOrderListButton, ViewWorkOrderArchiveButton,
                              ViewWorkOrderReportsButton, ViewFTPSendButton,       ViewAlarmsButton,
                              ViewSettingsButton};
    return Page <= acpg_Settings ? buttons[Page] : nullptr;
}

void TDesktopView::SetActivePage(TActivePage Page)
{
    FActivePage = Page;
    UpdateTimerTimer();
    for (int i = acpg_Machine; i <= acpg_Settings; ++i)
        FPagePanels[i]->setVisible(i == Page);
    for (int i = acpg_Machine; i <= acpg_Settings; ++i) {
        TAggButton* button = PageButton(TActivePage(i));
        button->BeginUpdate();
        if (i == Page) {
            button->SetButtonBorderSize(2);
            button->SetButtonBorderColor(MarkedBorderColor);
        } else {
            button->SetButtonBorderSize(0);
            button->SetButtonBorderColor(QColor());
        }
        button->EndUpdate();
    }
    UpdateTimerTimer();
}

void TDesktopView::RetranslateEvent()
{
    const std::pair<QAction*, const char*> captions[] = {
        {ViewMachineAction, "Machine"},          {ViewWorkOrderListAction, "List"},
        {ViewWorkOrderArchiveAction, "Archive"}, {ViewWorkOrderReportsAction, "Reports"},
        {ViewFTPSendAction, "FTP Send"},         {ViewAlarmsAction, "Alarms"},
        {ViewSettingsAction, "Settings"},        {ViewAboutAction, "About"}};
    for (const auto& [action, caption] : captions)
        action->setText(gettext(QLatin1String(caption)));
    ActionMainUpdate();
}

void TDesktopView::ActionViewExecute(QAction* Sender)
{
    const std::pair<QAction*, TActivePage> pages[] = {{ViewMachineAction, acpg_Machine},
                                                      {ViewWorkOrderListAction, acpg_WorkOrderList},
                                                      {ViewWorkOrderArchiveAction, acpg_WorkOrderArchive},
                                                      {ViewWorkOrderReportsAction, acpg_WorkOrderReports},
                                                      {ViewFTPSendAction, acpg_FTPSend},
                                                      {ViewAlarmsAction, acpg_Alarms},
                                                      {ViewSettingsAction, acpg_Settings}};
    for (const auto& [action, page] : pages) {
        if (Sender == action) {
            SetActivePage(page);
            return;
        }
    }
}

void TDesktopView::ActionViewUpdate()
{
    for (auto* action : {ViewMachineAction, ViewWorkOrderListAction, ViewWorkOrderArchiveAction,
                         ViewWorkOrderReportsAction, ViewFTPSendAction, ViewAlarmsAction, ViewSettingsAction})
        action->setEnabled(true);
    ViewAboutAction->setEnabled(false);
}

// ---- connection supervision and polling ----

void TDesktopView::ConfigureAndActivateClient()
{
    FAPIEngineClient->SetHost(SettingsManager->MachineControlHostIP);
    FAPIEngineClient->SetPort(SettingsManager->APIServerListenPort);
    FAPIEngineClient->SetCertificatesPath(FAPIServerCertificatesPath);
    FAPIEngineClient->SetOpenSSLDLLPath(FOpenSSLDLLPath);
    FAPIEngineClient->SetSecurityPolicy(SettingsManager->APIServerSecurityPolicy);
    FAPIEngineClient->SetActive(true);
}

void TDesktopView::DeactivateClientQuietly()
{
    try {
        FAPIEngineClient->SetActive(false);
    } catch (...) {
    }
}

void TDesktopView::ShowConnectionFailureMessage()
{
    const QString crlf = QStringLiteral("\r\n");
    const QString content =
        gettext(
            QStringLiteral("The connection with the Machine could not be obtained for one of the following reasons:")) +
        crlf + crlf + gettext(QStringLiteral(" · The Machine's NC Control Software is not running.")) + crlf +
        gettext(QStringLiteral(" · The Connection Settings do not match the Machine's Settings.")) + crlf +
        gettext(QStringLiteral(" · The Machine is on a different Local Network.")) + crlf +
        gettext(QStringLiteral(" · The Firewall of this PC or the Machine is blocking communications."));
    ShowErrorMessage(gettext(QStringLiteral("Connection Error")), gettext(QStringLiteral("Press OK button to Abort")),
                     content, QString(), true);
}

void TDesktopView::ShowVersionMismatchMessage(const QString& FoundVersion)
{
    const QString crlf = QStringLiteral("\r\n");
    const QString blank = QStringLiteral(" ");
    const QString content =
        gettext(QStringLiteral("Attention: A discrepancy in the API protocol version between the Kelvane and the NC "
                               "Control Software has been detected.")) +
        crlf + crlf + gettext(QStringLiteral(" · Required version:")) + blank + QStringLiteral("≥") + blank +
        QLatin1String(RequiredAPIVersion) + crlf + gettext(QStringLiteral(" · Found version:")) + blank + FoundVersion +
        crlf + crlf +
        gettext(QStringLiteral("To resolve this issue, please install a version of Kelvane that is compatible with the "
                               "version of the NC Control Software in use on the Machine."));
    ShowErrorMessage(gettext(QStringLiteral("Attempted connection with an incompatible Machine")),
                     gettext(QStringLiteral("Press OK button to Abort")), content, QString(), true);
}

void TDesktopView::ActionMainExecute(QAction* Sender)
{
    if (Sender != ConnectionAction)
        return;
    switch (FAPIServerConnectionState) {
    case apcs_Disconnected:
        try {
            ConfigureAndActivateClient();
            const TAPISystemInfo info = FAPIEngineClient->GetSystemInfo();
            if (!info.HasData) {
                DeactivateClientQuietly();
                FAPIServerConnectionState = apcs_Disconnected;
                ShowConnectionFailureMessage();
                return;
            }
            if (!IsAPIVersionAtLeast(info.APIServerVersion, QLatin1String(RequiredAPIVersion))) {
                DeactivateClientQuietly();
                FAPIServerConnectionState = apcs_Disconnected;
                ShowVersionMismatchMessage(info.APIServerVersion);
                return;
            }
            FAPIServerConnectionState = apcs_Connected;
        } catch (...) {
            DeactivateClientQuietly();
            FAPIServerConnectionState = apcs_Error;
        }
        break;
    case apcs_Connected:
        try {
            FAPIEngineClient->SetActive(false);
            FAPIServerConnectionState = apcs_Disconnected;
        } catch (...) {
            DeactivateClientQuietly();
            FAPIServerConnectionState = apcs_Error;
        }
        break;
    case apcs_Error:
        try {
            FAPIEngineClient->SetActive(false);
            ConfigureAndActivateClient();
            FAPIServerConnectionState = apcs_Connected;
        } catch (...) {
            DeactivateClientQuietly();
            FAPIServerConnectionState = apcs_Error;
        }
        break;
    }
}

void TDesktopView::ActionMainUpdate()
{
    switch (FAPIServerConnectionState) {
    case apcs_Connected:
        ConnectionAction->setText(gettext(QStringLiteral("Disconnect")));
        ConnectionButton->SetImageEnabledColor(QColor(0x00, 0xAD, 0x14));
        break;
    case apcs_Error:
        ConnectionAction->setText(gettext(QStringLiteral("Connect")));
        ConnectionButton->SetImageEnabledColor(QColor(0xFF, 0x7F, 0x7F));
        break;
    default:
        ConnectionAction->setText(gettext(QStringLiteral("Connect")));
        ConnectionButton->SetImageEnabledColor(QColor(0xF1, 0xF1, 0xF1));
        break;
    }
}

void TDesktopView::UpdateActions()
{
    ActionMainUpdate();
    ActionViewUpdate();
    for (int i = acpg_Machine; i <= acpg_Settings; ++i)
        if (auto* frame = PageFrame(TActivePage(i)))
            frame->UpdateActions();
}

void TDesktopView::UpdateTimerTimer()
{
    ForceNumberFormat();

    // Ticks keep the queue busy, so actions are refreshed here at least every period; wrap-safe comparison.
    const uint32_t now = TickCount32();
    if (FUpdateActionsTime == 0 || static_cast<int32_t>(now - FUpdateActionsTime) > 0) {
        FUpdateActionsTime = now + UpdateActionsPeriod;
        if (FUpdateActionsTime == 0)
            FUpdateActionsTime = 1;
        UpdateActions();
    }

    if (FAPIServerConnectionState == apcs_Connected && !FAPIEngineClient->Active())
        FAPIServerConnectionState = apcs_Error;

    // Every tick, connected or not: the synchroniser handles the inactive client itself.
    bool changedList = false, changedData = false;
    FWorkOrderRemoteManager->UpdateWorkOrderManager(changedList, changedData);

    if (auto* frame = PageFrame(FActivePage))
        frame->UpdateObjects();

    StatusBarText->setText(gettext(QStringLiteral("Connection with Machine Server")) + QStringLiteral(" : ") +
                           ConnectionStateText(FAPIServerConnectionState, FAPIEngineClient->SecurityPolicy()));
}

QString TDesktopView::StatusText() const
{
    return StatusBarText->text();
}
