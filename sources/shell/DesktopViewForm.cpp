/*
 * Builds the window's widget tree in BuildForm: a central widget whose vertical layout stacks the
 * title panel, the command panel and MainArea, with the status bar set on the window. MainArea
 * holds one empty page panel per TActivePage value, in enum order. The command bar has no layout,
 * so AddCommandButton and AddDivider place its buttons and dividers at fixed pixel positions on
 * MainCommandsPanel, which must exist before they are called. Each button's action is tagged with
 * a Category property and connected to ActionMainExecute or ActionViewExecute.
 */
#include "shell/DesktopView.h"

#include "controls/AggButtons.h"
#include "controls/SVGImagesRepository.h"

#include <QLabel>
#include <QStatusBar>
#include <QSvgWidget>
#include <QTimer>
#include <QVBoxLayout>

// The form: the window's widgets, their fixed sizes, colours and fonts, and the actions of the command bar.
// What they do is in DesktopView.cpp.

namespace {
// Pressed colour of the command buttons: the control's own default grey, RGB 128, 128, 128.
const QColor CommandButtonDownColor(128, 128, 128);
} // namespace

void TDesktopView::BuildForm()
{
    setObjectName(QStringLiteral("DesktopView"));
    // The flag set leaves out a maximize button, which suits a window built from fixed-height
    // panels.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // Set on the window, the font reaches every child that does not set one of its own, such as
    // the status bar labels.
    QFont baseFont(QStringLiteral("Tahoma"));
    baseFont.setPointSize(8);
    setFont(baseFont);
    // A white Window role plus auto-fill paints any area that no panel covers.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    // With no margins or spacing, the title panel (73 px), the command panel (76 px) and MainArea
    // touch edge to edge.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);

    // A plain child widget only paints its palette's Window colour when auto-fill is on, so each
    // panel sets both. The order of the calls is the top-to-bottom order in the layout.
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
    // TitlePanel has no layout, so its children are placed with move and sized to their text with
    // adjustSize.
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
    // Created hidden and without a position.
    NCModelLabel->hide();

    BannerImage = new QSvgWidget(TitlePanel);
    BannerImage->setObjectName(QStringLiteral("BannerImage"));
    // As tall as TitlePanel (73 px) and hidden when built.
    BannerImage->resize(327, 73);
    BannerImage->hide();

    MainCommandsPanel = panel(QStringLiteral("MainCommandsPanel"), QColor(0x33, 0x33, 0x33), 76);
    // With the window as filter for both panels, eventFilter sees their events, among them the
    // resizes of the command bar.
    MainCommandsPanel->installEventFilter(this);
    TitlePanel->installEventFilter(this);

    MainArea = new QWidget(central);
    MainArea->setObjectName(QStringLiteral("MainArea"));
    auto* areaLayout = new QVBoxLayout(MainArea);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    areaLayout->setSpacing(0);
    // Must hold one name per TActivePage value, in enum order, because index i names
    // FPagePanels[i].
    const char* panelNames[ActivePageCount] = {"ViewMachinePanel", "ViewListPanel",    "ViewArchivePanel",
                                               "ViewReportsPanel", "ViewFTPSendPanel", "ViewAlarmsPanel",
                                               "ViewSettingsPanel"};
    for (int i = 0; i < ActivePageCount; ++i) {
        FPagePanels[i] = new QWidget(MainArea);
        FPagePanels[i]->setObjectName(QLatin1String(panelNames[i]));
        // Each page gets an empty zero-margin layout, so a widget added to it fills the panel.
        auto* pageLayout = new QVBoxLayout(FPagePanels[i]);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        areaLayout->addWidget(FPagePanels[i]);
    }
    // Stretch 1 gives MainArea all the height the fixed panels leave.
    layout->addWidget(MainArea, 1);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setFixedHeight(19);
    // Fixed at 19 px with no size grip, like the rest of the fixed-size window.
    StatusBar->setSizeGripEnabled(false);
    StatusBarText = new QLabel(StatusBar);
    StatusBar->addWidget(StatusBarText, 1);
    PublishingStatusLabel = new QLabel(StatusBar); // publishing
    // As a permanent widget the publishing label stays at the right end, while StatusBarText, with
    // stretch 1, takes the rest.
    StatusBar->addPermanentWidget(PublishingStatusLabel);
    setStatusBar(StatusBar);

    UpdateTimer = new QTimer(this);
    UpdateTimer->setObjectName(QStringLiteral("UpdateTimer"));
    UpdateTimer->setInterval(UpdateTimerInterval);
    // The timeout runs UpdateTimerTimer; nothing here starts the timer.
    connect(UpdateTimer, &QTimer::timeout, this, &TDesktopView::UpdateTimerTimer);

    // Command bar: design positions; the right-hand group is re-laid out on every resize.
    ConnectionButton =
        AddCommandButton(ConnectionAction, QStringLiteral("Connection"), QStringLiteral("connection"), 16);
    ShapeDivider01 = AddDivider(QStringLiteral("ShapeDivider01"), 96);
    // Buttons are 64 px wide, so Lefts 113, 183, 253 and 323 leave 6 px between neighbours. The
    // divider at 96 sits in the gap between the first button's right edge at 80 and the next
    // button at 113.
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

    // The Category property tells the one Main action apart from the View actions.
    ConnectionAction->setProperty("Category", QStringLiteral("Main"));
    connect(ConnectionAction, &QAction::triggered, this, [this] { ActionMainExecute(ConnectionAction); });
    for (auto* action :
         {ViewMachineAction, ViewWorkOrderListAction, ViewWorkOrderArchiveAction, ViewWorkOrderReportsAction,
          ViewFTPSendAction, ViewAlarmsAction, ViewSettingsAction, ViewAboutAction}) {
        action->setProperty("Category", QStringLiteral("View"));
        // The action pointer is captured by value, so each lambda passes its own action to
        // ActionViewExecute.
        connect(action, &QAction::triggered, this, [this, action] { ActionViewExecute(action); });
    }
}

// Creates the action with the window as parent and stores it through Action. It then places a 64
// by 64 button at (Left, 6) on MainCommandsPanel, reaching y 70 of the 76 px panel.
// SVGImagesRepository is dereferenced here, so the repository has to be created before BuildForm
// runs.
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
    // Face and surrounding colour both equal the panel's colour (51, 51, 51), so an idle button
    // blends into the bar. The hot colour equals the title panel's colour.
    button->SetButtonColor(QColor(51, 51, 51));
    button->SetButtonHotColor(QColor(255, 151, 47));
    button->SetButtonDownColor(CommandButtonDownColor);
    button->SetButtonInnerOffset(4);
    QFont buttonFont(QStringLiteral("Roboto"));
    buttonFont.setPixelSize(11);
    button->setFont(buttonFont);
    button->SetFontColor(Qt::white);
    button->SetColor(QColor(0x33, 0x33, 0x33));
    button->SetImageCollection(&SVGImagesRepository->SVGIconImages);
    // The same icon name serves both the enabled and disabled states.
    button->SetImageEnabledName(Icon);
    button->SetImageDisabledName(Icon);
    button->SetAction(Action);
    return button;
}

// Draws a 1 by 48 px line at y 14, which ends at 62 and leaves 14 px above and below on the 76 px
// bar. Its middle at 38 matches the middle of the buttons, which run from 6 to 70.
QFrame* TDesktopView::AddDivider(const QString& Name, int Left)
{
    auto* divider = new QFrame(MainCommandsPanel);
    divider->setObjectName(Name);
    divider->setGeometry(Left, 14, 1, 48);
    divider->setStyleSheet(QStringLiteral("background-color: #A1A1A1; border: none;"));
    return divider;
}
