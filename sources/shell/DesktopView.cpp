/*
 * Main window that ties the program's parts together. It loads the settings, builds the engine
 * client, work-order store, remote synchroniser, machine sample, publishing and machine history,
 * and places a page frame on each page panel. A timer drives UpdateTimerTimer, and each tick
 * refreshes actions at a limited rate, turns a dropped connection into the error state, and feeds
 * the history, the synchroniser, the visible page and publishing. The Connection action moves
 * FAPIServerConnectionState between disconnected, connected and error, and the tick and the status
 * texts read that state. FormDestroy tears down in reverse dependency order and saves the settings
 * only when FormCreate completed.
 */
#include "shell/DesktopView.h"

#include "api/APIMachineSample.h"
#include "api/APITCPEngineClient.h"
#include "api/APIVersion.h"
#include "controls/AggButtons.h"
#include "controls/DialogUtils.h"
#include "controls/SysUtils.h"
#include "controls/TickCount.h"
#include "history/MachineHistory.h"
#include "publish/MachinePublishing.h"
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
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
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

// Sets both Qt's default locale and the C runtime's numeric category to C, so numbers format and
// parse with a '.' decimal point; since it runs on every tick, any locale change made in between
// is undone within one period.
void ForceNumberFormat()
{
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_NUMERIC, "C");
}

// Only the connected state looks at the policy; a value outside the enum falls through to UNKNOWN
// STATE.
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
// Opens the history; when it cannot be used as it was, says so once and lets the program run on.
void OpenMachineHistory(TMachineHistory& History, const QString& FileName)
{
    QString details;
    const auto result = History.Open(FileName, details);
    // Any result other than Opened or Replaced is reported as history being off for the session;
    // in neither case does start-up stop.
    if (result == THistoryStore::hsor_Opened)
        return;
    const QString content =
        result == THistoryStore::hsor_Replaced
            ? gettext(QStringLiteral(
                  "The machine history file was damaged: it was kept aside and a new history was started."))
            : gettext(QStringLiteral("The machine history is off for this session. Everything else works as usual; the "
                                     "Reports and Alarms pages stay empty."));
    ShowErrorMessage(gettext(QStringLiteral("Machine history")), gettext(QStringLiteral("Press OK button to continue")),
                     content, details, true);
}

} // namespace

TDesktopView::TDesktopView(const QString& ProgramFolder, QWidget* Parent) : QMainWindow(Parent)
{
    // An empty argument falls back to the executable's folder, from which every data path below is
    // built.
    FProgramFolder = ProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath() : ProgramFolder;
    BuildForm();
    // FCreated records whether start-up got through; FormDestroy saves the settings only when it
    // is true.
    FCreated = FormCreate();
}

TDesktopView::~TDesktopView()
{
    FormDestroy();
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
    FSettingsFileName = programFolder + QLatin1String(::SettingsFileName);

    // The result is ignored: a missing or bad file leaves the defaults and start-up goes on, and a
    // language named in the file has already been switched to.
    LoadSettingsFile(*SettingsManager, FSettingsFileName);
    // No language stored (the first start): the environment's language at once, as every later start has it.
    // The code in use is what the settings file keeps at exit.
    if (GetCurrentLanguage().isEmpty())
        ChangeApplicationLanguage(QString());

    LoadBanner(programFolder + QStringLiteral("banner.svg"));

    // The client is created before the store, synchroniser, sample and frames, which all take it
    // by reference.
    FAPIEngineClient = std::make_unique<TAPITCPEngineClient>();
    FAPIEngineClient->SetRequestTimeout(RequestTimeout);

    FWorkOrdersPath = programFolder + QStringLiteral("work-orders") + QDir::separator();
    // mkpath also succeeds when the folder already exists; failing here is the only early return,
    // so FCreated stays false and nothing is saved at exit.
    if (!QDir().mkpath(FWorkOrdersPath)) {
        ShowErrorMessage(gettext(QStringLiteral("Directory creation error")),
                         gettext(QStringLiteral("Press OK button to quit application")),
                         gettext(QStringLiteral("Impossible to create work orders directory")), QString(), false);
        return false;
    }

    FWorkOrderManager = std::make_unique<TWorkOrderManager>();
    FWorkOrderManager->SetPersistentMode(wopm_Archive);
    FWorkOrderManager->SetWorkOrdersPath(FWorkOrdersPath);
    // Work orders are loaded before the synchroniser and the frames are built on the manager.
    FWorkOrderManager->LoadWorkOrders();

    // Each object from here on holds references to ones built before it, which is why FormDestroy
    // resets them in the reverse order.
    FWorkOrderRemoteManager = std::make_unique<TWorkOrderRemoteManager>(*FWorkOrderManager, *FAPIEngineClient);
    FMachineSample = std::make_unique<TAPIMachineSample>(*FAPIEngineClient);
    FPublishing = std::make_unique<TMachinePublishing>(*FMachineSample, *FWorkOrderManager); // publishing

    // Machine history: never a reason not to start.
    FMachineHistory = std::make_unique<TMachineHistory>();
    OpenMachineHistory(*FMachineHistory, programFolder + QStringLiteral("history.sqlite"));

    FWorkOrderActiveFrame = new TWorkOrderActiveFrame(this, *FAPIEngineClient, *FWorkOrderManager);
    FWorkOrderListFrame = new TWorkOrderListFrame(this, *FAPIEngineClient, *FWorkOrderManager);
    FWorkOrderArchiveFrame = new TWorkOrderArchiveFrame(this, *FWorkOrderManager);
    FWorkOrderReportsFrame = new TWorkOrderReportsFrame(this, FMachineHistory.get(), FWorkOrderManager.get());
    FFTPSendFrame = new TFTPSendFrame(this, *FAPIEngineClient);
    FFTPSendFrame->SetCertificatesPath(FAPIServerCertificatesPath);
    FAlarmsFrame = new TAlarmsFrame(this, FMachineHistory.get());
    // Every page but the settings page fills its panel.
    for (int i = acpg_Machine; i < acpg_Settings; ++i) {
        TViewFrame* frame = PageFrame(TActivePage(i));
        frame->setParent(FPagePanels[i]);
        FPagePanels[i]->layout()->addWidget(frame);
    }
    // The settings page keeps its designed size at the top left of its panel.
    FSettingsFrame = new TSettingsFrame(this, *FAPIEngineClient);
    FSettingsFrame->setParent(FPagePanels[acpg_Settings]);
    FSettingsFrame->move(0, 0);
    // Removing the panel's layout keeps the settings frame at its own size instead of being
    // stretched with the panel.
    delete FPagePanels[acpg_Settings]->layout();

    // Selecting a page runs a timer tick, so every object the tick uses must exist before this
    // call.
    SetActivePage(acpg_WorkOrderList);
    ActionMainUpdate();
    // One tick runs at once so the status bar and the visible page are filled before the first
    // interval ends.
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

    // Each change in the work-order store is passed to the four work-order frames; FormDestroy
    // clears this callback before the manager is reset.
    FWorkOrderManager->OnWorkOrderChanges = [this](QObject* Sender, TWorkOrderChanges Changes) {
        FWorkOrderActiveFrame->WorkOrderChangesEvent(Sender, Changes);
        FWorkOrderListFrame->WorkOrderChangesEvent(Sender, Changes);
        FWorkOrderArchiveFrame->WorkOrderChangesEvent(Sender, Changes);
        FWorkOrderReportsFrame->WorkOrderChangesEvent(Sender, Changes);
    };

    // The captions are set in code, so the window's language callback sets them again.
    GNURetranslateManager->Add(this, [this](QObject*) { RetranslateEvent(); });
    // Retranslating now gives the captions their first text in the start-up language.
    GNURetranslateManager->Retranslate();
    return true;
}

void TDesktopView::FormDestroy()
{
    // FDestroyed makes any repeated call do nothing.
    if (FDestroyed)
        return;
    FDestroyed = true;
    // A running upload is stopped through its transfer callback before the page and the client go.
    if (FFTPSendFrame)
        FFTPSendFrame->StopUpload(UploadStopTimeout);
    // Unhooked first so neither a language change nor a store change can reach objects that are
    // about to go.
    GNURetranslateManager->Remove(this);
    if (FWorkOrderManager)
        FWorkOrderManager->OnWorkOrderChanges = nullptr;
    // Stopping the timer keeps ticks from using the objects reset below.
    UpdateTimer->stop();
    // A failed start-up saves nothing.
    if (FCreated)
        SaveSettingsFile(*SettingsManager, FSettingsFileName);
    if (FMachineHistory)
        FMachineHistory->Shutdown();
    FMachineHistory.reset();
    // Synchroniser, store, client: each holds the next by reference.
    FPublishing.reset(); // publishing: before the client and the store it reads
    FMachineSample.reset();
    FWorkOrderRemoteManager.reset();
    FWorkOrderManager.reset();
    FAPIEngineClient.reset();
}

void TDesktopView::LoadBanner(const QString& FileName)
{
    bool shown = false;
    // A missing file, or one the SVG renderer cannot parse, shows the model label instead; exactly
    // one of the banner and the label is visible.
    if (QFileInfo::exists(FileName)) {
        BannerImage->load(FileName);
        shown = BannerImage->renderer()->isValid();
    }
    BannerImage->setVisible(shown);
    NCModelLabel->setVisible(!shown);
}

void TDesktopView::showEvent(QShowEvent* Event)
{
    // The same fixed size FormCreate set, applied again as the window is shown.
    setFixedSize(OuterWidth - 16, OuterHeight - 39);
    QMainWindow::showEvent(Event);
}

bool TDesktopView::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::Resize) {
        if (Watched == MainCommandsPanel)
            MainCommandsPanelResize();
        else if (Watched == TitlePanel) {
            // A title panel 1360 wide gives a shift of 254, so the label moves from x 940 to 1194
            // and the banner from 775 to 1029, keeping their distance to the right edge.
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
    // Placed right to left, each control relative to the one placed before it, so the order of
    // these lines matters; every gap is 16 pixels except the 6 between alarms and settings.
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
    // Null for any value outside the seven pages; UpdateActions and UpdateTimerTimer test for it.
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
    // Null for any value at or above ActivePageCount.
    return Page < ActivePageCount ? FPagePanels[Page] : nullptr;
}

TAggButton* TDesktopView::PageButton(TActivePage Page) const
{
    // The page value indexes this array, so its order must follow TActivePage; About has no page
    // and is not in it.
    TAggButton* buttons[ActivePageCount] = {
        ViewMachineButton, ViewWorkOrderListButton, ViewWorkOrderArchiveButton, ViewWorkOrderReportsButton,
        ViewFTPSendButton, ViewAlarmsButton,        ViewSettingsButton};
    return Page < ActivePageCount ? buttons[Page] : nullptr;
}

void TDesktopView::SetActivePage(TActivePage Page)
{
    // Set before the tick so the tick's UpdateObjects goes to the new page's frame.
    FActivePage = Page;
    UpdateTimerTimer();
    for (int i = 0; i < ActivePageCount; ++i)
        FPagePanels[i]->setVisible(i == Page);
    for (int i = 0; i < ActivePageCount; ++i) {
        TAggButton* button = PageButton(TActivePage(i));
        // BeginUpdate and EndUpdate bracket the two border changes; the selected page's button
        // gets a 2-pixel light border and every other one none.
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
    // Captions are English keys translated on each call, which is why this runs again on every
    // language change.
    const std::pair<QAction*, const char*> captions[] = {
        {ViewMachineAction, "Machine"},          {ViewWorkOrderListAction, "List"},
        {ViewWorkOrderArchiveAction, "Archive"}, {ViewWorkOrderReportsAction, "Reports"},
        {ViewFTPSendAction, "FTP Send"},         {ViewAlarmsAction, "Alarms"},
        {ViewSettingsAction, "Settings"},        {ViewAboutAction, "About"}};
    for (const auto& [action, caption] : captions)
        action->setText(gettext(QLatin1String(caption)));
    // The connection caption is translated as well.
    ActionMainUpdate();
}

void TDesktopView::ActionViewExecute(QAction* Sender)
{
    // Sender is matched by identity; an action not in this table, such as About, changes nothing.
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
    // Host, port and policy are read from the settings at each connect, so edits made on the
    // settings page take effect at the next connect, not on a live connection.
    FAPIEngineClient->SetHost(SettingsManager->MachineControlHostIP);
    FAPIEngineClient->SetPort(SettingsManager->APIServerListenPort);
    FAPIEngineClient->SetCertificatesPath(FAPIServerCertificatesPath);
    FAPIEngineClient->SetOpenSSLDLLPath(FOpenSSLDLLPath);
    FAPIEngineClient->SetSecurityPolicy(SettingsManager->APIServerSecurityPolicy);
    FAPIEngineClient->SetActive(true);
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
    // The client reports every failure through Active and HasData and never throws, so no step below needs a
    // guard of its own.
    switch (FAPIServerConnectionState) {
    // Connecting proves both reachability and protocol version before the state becomes connected:
    // no system info, or a server version below RequiredAPIVersion, deactivates the client, leaves
    // the state disconnected and shows why.
    case apcs_Disconnected: {
        ConfigureAndActivateClient();
        const TAPISystemInfo info = FAPIEngineClient->GetSystemInfo();
        if (!info.HasData) {
            FAPIEngineClient->SetActive(false);
            FAPIServerConnectionState = apcs_Disconnected;
            ShowConnectionFailureMessage();
            return;
        }
        // The message shows "≥" because any server version at or above RequiredAPIVersion is
        // accepted.
        if (!IsAPIVersionAtLeast(info.APIServerVersion, QLatin1String(RequiredAPIVersion))) {
            FAPIEngineClient->SetActive(false);
            FAPIServerConnectionState = apcs_Disconnected;
            ShowVersionMismatchMessage(info.APIServerVersion);
            return;
        }
        FAPIServerConnectionState = apcs_Connected;
        break;
    }
    case apcs_Connected:
        // Disconnecting deactivates the client; the next tick then sees the disconnected state and
        // no longer turns it into an error.
        FAPIEngineClient->SetActive(false);
        FAPIServerConnectionState = apcs_Disconnected;
        break;
    case apcs_Error:
        // Reconnect without a second version check; the next tick notices a connection that did not come up.
        FAPIEngineClient->SetActive(false);
        ConfigureAndActivateClient();
        FAPIServerConnectionState = apcs_Connected;
        break;
    }
}

// The button's image colour shows the state: green when connected, light red on error, light grey
// otherwise; the caption says Connect in both of the latter.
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
    // Every page frame updates its actions here, not only the visible one.
    for (int i = 0; i < ActivePageCount; ++i)
        if (auto* frame = PageFrame(TActivePage(i)))
            frame->UpdateActions();
}

void TDesktopView::UpdateTimerTimer()
{
    ForceNumberFormat();

    // Ticks keep the queue busy, so actions are refreshed here at least every period; wrap-safe comparison.
    const uint32_t now = GetTickCount();
    // The signed difference survives the 32-bit wrap: with the deadline at 4294967000 and now at
    // 100 after the wrap, now minus deadline is 396 as int32, so actions refresh; 0 means never
    // refreshed, so a deadline that computes to 0 becomes 1.
    if (FUpdateActionsTime == 0 || static_cast<int32_t>(now - FUpdateActionsTime) > 0) {
        FUpdateActionsTime = now + UpdateActionsPeriod;
        if (FUpdateActionsTime == 0)
            FUpdateActionsTime = 1;
        UpdateActions();
    }

    // A connection the client lost is noticed here at the next tick, and the Connection action
    // then reconnects from the error state.
    if (FAPIServerConnectionState == apcs_Connected && !FAPIEngineClient->Active())
        FAPIServerConnectionState = apcs_Error;

    // The history gets the sample on every tick, together with whether the window counts the
    // machine as connected.
    if (FMachineHistory)
        FMachineHistory->Tick(*FMachineSample, FAPIServerConnectionState == apcs_Connected);

    // Every tick, connected or not: the synchroniser handles the inactive client itself.
    bool changedList = false, changedData = false;
    FWorkOrderRemoteManager->UpdateWorkOrderManager(changedList, changedData);

    // Only the visible page refreshes its objects on each tick; the other pages get only
    // UpdateActions.
    if (auto* frame = PageFrame(FActivePage))
        frame->UpdateObjects();

    // The TLS wording follows the client's own policy, set at the last connect, not a policy
    // edited since on the settings page.
    StatusBarText->setText(gettext(QStringLiteral("Connection with Machine Server")) + QStringLiteral(" : ") +
                           ConnectionStateText(FAPIServerConnectionState, FAPIEngineClient->SecurityPolicy()));

    // Publishing: hand over a snapshot (at most at the publishing rate) and show the publisher's state.
    FPublishing->Tick(*SettingsManager, FAPIServerConnectionState == apcs_Connected);
    PublishingStatusLabel->setText(PublishingStatusText(FPublishing->Status(), FPublishing->Enabled()));
}

QString TDesktopView::StatusText() const
{
    // The status bar text as the last timer tick wrote it.
    return StatusBarText->text();
}
