/*
 * Builds and drives a settings page with three sections, chosen from a tree at the left: interface
 * language, machine connections (host address plus API and FTP tabs), and MQTT publishing. The
 * Build methods create every control once, and RetranslateEvent refills the tree and all texts.
 * UpdateSettingsEdits copies SettingsManager into the controls while FInUpdate is set. Edits
 * commit on Enter or focus loss through eventFilter and EditExit (or PublishingEditExit); radio
 * and check clicks write straight into the model. Each of these then refills the controls. The
 * language grid reads the page's own FLanguageInfos through TLanguagesModel, and picking a row
 * switches the catalogue and retranslates.
 */
#include "settings/SettingsFrame.h"

#include "api/APITCPEngineClient.h"
#include "controls/DialogUtils.h"
#include "controls/EditUtils.h"
#include "controls/HTMLUtils.h"
#include "controls/NetUtils.h"
#include "settings/GNUGetTextUtils.h"
#include "settings/SettingsManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Designed geometry: the section tree at the left, the two section panels on top of each other beside it.
constexpr int Margin = 8;
// With the margins the page is 8 + 160 + 8 + 660 + 8 = 844 pixels wide and 8 + 517 + 8 = 533 high;
// see the resize in the constructor.
constexpr int PanelsViewWidth = 160;
constexpr int PanelWidth = 660;
constexpr int PanelHeight = 517;
constexpr int HeaderRowHeight = 22;
constexpr int DataRowHeight = 18;
constexpr int LocaleColumnWidth = 90;

// Stored in each tree item's Qt::UserRole. PanelsViewChange compares against these values, not
// against the item's position, to pick the panel.
constexpr int LanguageNodeData = 0;
constexpr int ConnectionsNodeData = 1;
constexpr int PublishingNodeData = 2;

const QString TitleLineStyle = QStringLiteral("background-color: #008080; border: none;");
const QString GradientCaptionStyle =
    QStringLiteral("QLabel { color: white; font-weight: bold; background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                   "stop:0 #006A6A, stop:1 #FFFFFF); }");

// The port check every port edit shares: 0 to 65535, whole numbers, no unit conversion.
bool ValidatePort(const QString& Text, uint16_t& Port)
{
    // Written only by ValidateEditValue. On a rejected text Port is left untouched, so the model
    // keeps its old value.
    int64_t value = 0;
    if (!ValidateEditValue(UnitsModeMetric, Text, u'L', QStringLiteral("0"), QStringLiteral("65535"), 0, 3, value))
        return false;
    // Reached only after ValidateEditValue accepted the text against the bounds passed above.
    Port = static_cast<uint16_t>(value);
    return true;
}

// Takes the stored policy by reference so that an unknown value is also written back into the
// settings model, not just hidden.
TConnectionSecurityPolicy ShownPolicy(TConnectionSecurityPolicy& Stored)
{
    // A hand-edited file may hold any number; the page shows it as plain and sets it so.
    if (Stored != cnsp_None && Stored != cnsp_sslvTLSv1_2)
        Stored = cnsp_None;
    return Stored;
}
// Row texts 16 pixels from the cell's left edge, on one line, "..." where they do not fit.
class TLanguagesGridDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints the cell in two passes: the style draws background and selection with the text
    // removed, then the text is drawn by hand with its own inset.
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        QStyleOptionViewItem option(Option);
        initStyleOption(&option, Index);
        const QString text = option.text;
        // Cleared so the style's own text drawing does not overlap the inset text drawn below.
        option.text.clear();
        // No focus rectangle: the selected row is marked by its colour alone.
        option.state &= ~QStyle::State_HasFocus;
        // Falls back to the application style when the option carries no widget.
        const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &option, Painter, option.widget);
        // A 16 pixel inset on the left and 1 on the right and bottom. A 90 pixel locale cell
        // leaves 90 - 16 - 1 = 73 pixels for the text before eliding.
        const QRect area = option.rect.adjusted(16, 0, -1, -1);
        // Saved and restored so the pen change does not leak into later cells painted with the
        // same painter.
        Painter->save();
        Painter->setPen(option.palette.color(
            QPalette::Normal, (option.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
        Painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          option.fontMetrics.elidedText(text, Qt::ElideRight, area.width()));
        Painter->restore();
    }
};
} // namespace

// ---- language grid model ----

TLanguagesModel::TLanguagesModel(const TLanguageInfos& Infos, QObject* Parent)
    : QAbstractTableModel(Parent), FInfos(Infos)
{}

// Emits the header change so the header texts are fetched again through gettext after a language
// switch.
void TLanguagesModel::Refresh()
{
    emit headerDataChanged(Qt::Horizontal, 0, col_Count - 1);
    // An empty list has no valid last index (rowCount() - 1 would be -1), so only the header is
    // refreshed.
    if (!FInfos.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, col_Count - 1));
}

int TLanguagesModel::rowCount(const QModelIndex& Parent) const
{
    // Reads the live size of the referenced list, so a replaced list shows its new row count once
    // the view is reset.
    return Parent.isValid() ? 0 : int(FInfos.size());
}

int TLanguagesModel::columnCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : col_Count;
}

QVariant TLanguagesModel::data(const QModelIndex& Index, int Role) const
{
    // Guards against a view asking for a row past the end of a list that shrank before the view
    // was reset.
    if (!Index.isValid() || Index.row() >= FInfos.size())
        return {};
    if (Role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    if (Role != Qt::DisplayRole)
        return {};
    const TLanguageInfo& info = FInfos[Index.row()];
    // Column 0 gives the locale; every other column gives the description.
    return Index.column() == col_Locale ? info.Locale : info.Description;
}

QVariant TLanguagesModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal)
        return {};
    if (Role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    if (Role != Qt::DisplayRole)
        return {};
    // The header strings go through gettext at each request, so they follow the current language
    // without the model being rebuilt.
    if (Section == col_Locale)
        return gettext(QStringLiteral("Locale"));
    if (Section == col_Description)
        return gettext(QStringLiteral("Description"));
    return {};
}

// ---- page ----

TSettingsFrame::TSettingsFrame(QWidget* Owner, TAPITCPEngineClient& APIEngineClient)
    : TViewFrame(Owner), FAPIEngineClient(APIEngineClient)
{
    setObjectName(QStringLiteral("SettingsFrame"));
    // Fixed size from the layout constants; the panels below are placed by absolute geometry, not
    // by a layout.
    resize(Margin + PanelsViewWidth + Margin + PanelWidth + Margin, Margin + PanelHeight + Margin);

    PanelsView = new QTreeWidget(this);
    PanelsView->setObjectName(QStringLiteral("PanelsView"));
    PanelsView->setGeometry(Margin, Margin, PanelsViewWidth, PanelHeight);
    PanelsView->setHeaderHidden(true);
    PanelsView->setRootIsDecorated(false);
    PanelsView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PanelsView->setSelectionMode(QAbstractItemView::SingleSelection);
    // The lambda drops the previous item that the signal also passes; only the new current item
    // matters.
    connect(PanelsView, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* Current) { PanelsViewChange(Current); });

    // All three panels must exist before anything below touches their controls, and
    // BuildLanguagePanel must run before BuildLanguageList, which uses the grid and its model.
    BuildLanguagePanel();
    BuildMachineSettingsPanel();
    BuildPublishingPanel();

    // These flags are already zero-initialised in the class; they are set again here before the
    // first update calls that test them.
    FInUpdate = false;
    FNodeIndex = 0;
    FPanelsViewInUpdate = false;
    BuildLanguageList();
    // The tree is filled by the language callback; until then the first section is the one shown.
    LanguagePanel->setVisible(true);
    MachineSettingsPanel->setVisible(false);
    PublishingPanel->setVisible(false);
    // UpdateSettingsEdits needs every panel's controls, including the publishing ones it fills
    // through UpdatePublishingEdits.
    UpdateTheme();
    UpdateSettingsEdits();
    UpdateLanguageInfo();
    // Called last, once every control that RetranslateEvent writes to exists.
    RegisterForTranslation();
}

void TSettingsFrame::BuildLanguagePanel()
{
    LanguagePanel = new QWidget(this);
    LanguagePanel->setObjectName(QStringLiteral("LanguagePanel"));
    // All three panels share this rectangle beside the tree; only one is visible at a time.
    LanguagePanel->setGeometry(Margin + PanelsViewWidth + Margin, Margin, PanelWidth, PanelHeight);
    auto* layout = new QVBoxLayout(LanguagePanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    QFont titleFont = font();
    titleFont.setPointSize(12);
    titleFont.setBold(true);
    TitleLanguageLabel = new QLabel(LanguagePanel);
    TitleLanguageLabel->setObjectName(QStringLiteral("TitleLanguageLabel"));
    TitleLanguageLabel->setFont(titleFont);
    layout->addWidget(TitleLanguageLabel);
    TitleLanguageShape = new QFrame(LanguagePanel);
    TitleLanguageShape->setObjectName(QStringLiteral("TitleLanguageShape"));
    TitleLanguageShape->setFixedHeight(2);
    TitleLanguageShape->setStyleSheet(TitleLineStyle);
    layout->addWidget(TitleLanguageShape);
    layout->addSpacing(8);

    LanguageGridLabel = new QLabel(LanguagePanel);
    LanguageGridLabel->setObjectName(QStringLiteral("LanguageGridLabel"));
    layout->addWidget(LanguageGridLabel);

    // The model holds a reference to FLanguageInfos, so the list must keep living as long as the
    // model; both belong to this page.
    FLanguagesModel = new TLanguagesModel(FLanguageInfos, this);
    LanguagesGrid = new QTableView(LanguagePanel);
    LanguagesGrid->setObjectName(QStringLiteral("LanguagesGrid"));
    LanguagesGrid->setModel(FLanguagesModel);
    // The delegate is parented to the grid, which deletes it.
    LanguagesGrid->setItemDelegate(new TLanguagesGridDelegate(LanguagesGrid));
    LanguagesGrid->verticalHeader()->hide();
    // Fixed rows of DataRowHeight pixels; the vertical header is hidden but still sets the row
    // height.
    LanguagesGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    LanguagesGrid->verticalHeader()->setDefaultSectionSize(DataRowHeight);
    LanguagesGrid->horizontalHeader()->setFixedHeight(HeaderRowHeight);
    LanguagesGrid->horizontalHeader()->setHighlightSections(false);
    LanguagesGrid->horizontalHeader()->setSectionsClickable(false);
    LanguagesGrid->setColumnWidth(TLanguagesModel::col_Locale, LocaleColumnWidth);
    // The locale column keeps 90 pixels and the description column takes the rest of the width.
    LanguagesGrid->horizontalHeader()->setStretchLastSection(true);
    LanguagesGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    LanguagesGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    LanguagesGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LanguagesGrid->setWordWrap(false);
    LanguagesGrid->setTextElideMode(Qt::ElideRight);
    LanguagesGrid->setFixedHeight(130);
    // Header texts 8 pixels from the cell's left edge; the delegate places the row texts.
    LanguagesGrid->setStyleSheet(
        QStringLiteral("QTableView { outline: 0; gridline-color: #D4D4D4; selection-background-color: #F6DCC6; "
                       "selection-color: black; }"
                       "QHeaderView::section { padding-left: 8px; background-color: #333333; color: white; "
                       "border: none; border-right: 1px solid #D4D4D4; }"));
    // Follows the current row, not the selection, so keyboard moves switch the language too. An
    // invalid index, as after a model reset, is ignored.
    connect(LanguagesGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& Current) {
                if (Current.isValid())
                    LanguagesGridSelectCell(Current.row());
            });
    layout->addWidget(LanguagesGrid);
    layout->addSpacing(8);

    LanguageInfoLabel = new QLabel(LanguagePanel);
    LanguageInfoLabel->setObjectName(QStringLiteral("LanguageInfoLabel"));
    layout->addWidget(LanguageInfoLabel);
    LanguageInfoPanel = new QFrame(LanguagePanel);
    LanguageInfoPanel->setObjectName(QStringLiteral("LanguageInfoPanel"));
    LanguageInfoPanel->setFrameShape(QFrame::StyledPanel);
    LanguageInfoPanel->setStyleSheet(
        QStringLiteral("QFrame#LanguageInfoPanel { background-color: white; border: 1px solid #D4D4D4; }"));
    auto* infoLayout = new QVBoxLayout(LanguageInfoPanel);
    infoLayout->setContentsMargins(8, 8, 8, 8);
    LanguageInfo = new THTMLLabel(LanguageInfoPanel);
    LanguageInfo->setObjectName(QStringLiteral("LanguageInfo"));
    LanguageInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LanguageInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    infoLayout->addWidget(LanguageInfo);
    // Stretch factor 1 lets the info box take all the height left below the fixed-height grid.
    layout->addWidget(LanguageInfoPanel, 1);
}

void TSettingsFrame::BuildMachineSettingsPanel()
{
    MachineSettingsPanel = new QWidget(this);
    MachineSettingsPanel->setObjectName(QStringLiteral("MachineSettingsPanel"));
    MachineSettingsPanel->setGeometry(Margin + PanelsViewWidth + Margin, Margin, PanelWidth, PanelHeight);
    auto* layout = new QVBoxLayout(MachineSettingsPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    QFont titleFont = font();
    titleFont.setPointSize(12);
    titleFont.setBold(true);
    TitleConnectionsLabel = new QLabel(MachineSettingsPanel);
    TitleConnectionsLabel->setObjectName(QStringLiteral("TitleConnectionsLabel"));
    TitleConnectionsLabel->setFont(titleFont);
    layout->addWidget(TitleConnectionsLabel);
    TitleMachineSettingsShape = new QFrame(MachineSettingsPanel);
    TitleMachineSettingsShape->setObjectName(QStringLiteral("TitleMachineSettingsShape"));
    TitleMachineSettingsShape->setFixedHeight(2);
    TitleMachineSettingsShape->setStyleSheet(TitleLineStyle);
    layout->addWidget(TitleMachineSettingsShape);
    layout->addSpacing(8);

    // Every line edit made here routes its key presses and focus loss through this page's
    // eventFilter; that is how edits are committed.
    const auto edit = [this](QWidget* Parent, const QString& Name, int Width) {
        auto* e = new QLineEdit(Parent);
        e->setObjectName(Name);
        e->setFixedWidth(Width);
        e->installEventFilter(this);
        return e;
    };
    const auto label = [](QWidget* Parent, const QString& Name) {
        auto* l = new QLabel(Parent);
        l->setObjectName(Name);
        return l;
    };
    const auto radio = [this](QWidget* Parent, const QString& Name) {
        auto* r = new QRadioButton(Parent);
        r->setObjectName(Name);
        // r is captured by value so the handler knows which of the four buttons was clicked.
        connect(r, &QRadioButton::clicked, this, [this, r] { RadioButtonClick(r); });
        return r;
    };
    const auto caption = [](QWidget* Parent, const QString& Name) {
        auto* c = new QLabel(Parent);
        c->setObjectName(Name);
        c->setStyleSheet(GradientCaptionStyle);
        c->setFixedHeight(20);
        return c;
    };

    MachineControlHostIPLabel = label(MachineSettingsPanel, QStringLiteral("MachineControlHostIPLabel"));
    layout->addWidget(MachineControlHostIPLabel);
    MachineControlHostIPEdit = edit(MachineSettingsPanel, QStringLiteral("MachineControlHostIPEdit"), 220);
    layout->addWidget(MachineControlHostIPEdit);
    layout->addSpacing(12);

    // Tabs are addressed by position in RetranslateEvent: API must be added first and FTP second.
    ConnectionsPage = new QTabWidget(MachineSettingsPanel);
    ConnectionsPage->setObjectName(QStringLiteral("ConnectionsPage"));
    ConnectionsPage->setFixedHeight(260);
    layout->addWidget(ConnectionsPage);
    layout->addStretch(1);

    // Labels in the first column, fields in the second; the security policy caption and its buttons span both.
    const auto sheetLayout = [](QWidget* Sheet) {
        auto* grid = new QGridLayout(Sheet);
        grid->setContentsMargins(12, 12, 12, 12);
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(8);
        // Only the empty third column stretches, so labels and fields keep their natural widths on
        // the left.
        grid->setColumnStretch(2, 1);
        return grid;
    };

    // Created without a parent; addTab below reparents the sheet to the tab widget.
    APIConnectionSheet = new QWidget();
    APIConnectionSheet->setObjectName(QStringLiteral("APIConnectionSheet"));
    auto* api = sheetLayout(APIConnectionSheet);
    APIServerListenPortLabel = label(APIConnectionSheet, QStringLiteral("APIServerListenPortLabel"));
    APIServerListenPortEdit = edit(APIConnectionSheet, QStringLiteral("APIServerListenPortEdit"), 100);
    APIServerSecurityPolicyLabel = caption(APIConnectionSheet, QStringLiteral("APIServerSecurityPolicyLabel"));
    APIServerSecurityPolicyNoneEdit = radio(APIConnectionSheet, QStringLiteral("APIServerSecurityPolicyNoneEdit"));
    APIServerSecurityPolicyTLSv1_2Edit =
        radio(APIConnectionSheet, QStringLiteral("APIServerSecurityPolicyTLSv1_2Edit"));
    api->addWidget(APIServerListenPortLabel, 0, 0);
    api->addWidget(APIServerListenPortEdit, 0, 1);
    // An empty 8 pixel row separates the port from the security policy group.
    api->setRowMinimumHeight(1, 8);
    api->addWidget(APIServerSecurityPolicyLabel, 2, 0, 1, 3);
    api->addWidget(APIServerSecurityPolicyNoneEdit, 3, 0, 1, 3);
    api->addWidget(APIServerSecurityPolicyTLSv1_2Edit, 4, 0, 1, 3);
    // The stretch row below the last button keeps the rows packed at the top.
    api->setRowStretch(5, 1);
    // The tab title is left empty here and set in RetranslateEvent.
    ConnectionsPage->addTab(APIConnectionSheet, QString());

    FTPConnectionSheet = new QWidget();
    FTPConnectionSheet->setObjectName(QStringLiteral("FTPConnectionSheet"));
    auto* ftp = sheetLayout(FTPConnectionSheet);
    FTPServerListenPortLabel = label(FTPConnectionSheet, QStringLiteral("FTPServerListenPortLabel"));
    FTPServerListenPortEdit = edit(FTPConnectionSheet, QStringLiteral("FTPServerListenPortEdit"), 100);
    FTPServerUsernameLabel = label(FTPConnectionSheet, QStringLiteral("FTPServerUsernameLabel"));
    FTPServerUsernameEdit = edit(FTPConnectionSheet, QStringLiteral("FTPServerUsernameEdit"), 220);
    FTPServerPasswordLabel = label(FTPConnectionSheet, QStringLiteral("FTPServerPasswordLabel"));
    // Shown in plain text, as the operator types it.
    FTPServerPasswordEdit = edit(FTPConnectionSheet, QStringLiteral("FTPServerPasswordEdit"), 220);
    FTPServerSecurityPolicyLabel = caption(FTPConnectionSheet, QStringLiteral("FTPServerSecurityPolicyLabel"));
    FTPServerSecurityPolicyNoneEdit = radio(FTPConnectionSheet, QStringLiteral("FTPServerSecurityPolicyNoneEdit"));
    FTPServerSecurityPolicyTLSv1_2Edit =
        radio(FTPConnectionSheet, QStringLiteral("FTPServerSecurityPolicyTLSv1_2Edit"));
    ftp->addWidget(FTPServerListenPortLabel, 0, 0);
    ftp->addWidget(FTPServerListenPortEdit, 0, 1);
    ftp->addWidget(FTPServerUsernameLabel, 1, 0);
    ftp->addWidget(FTPServerUsernameEdit, 1, 1);
    ftp->addWidget(FTPServerPasswordLabel, 2, 0);
    ftp->addWidget(FTPServerPasswordEdit, 2, 1);
    ftp->setRowMinimumHeight(3, 8);
    ftp->addWidget(FTPServerSecurityPolicyLabel, 4, 0, 1, 3);
    ftp->addWidget(FTPServerSecurityPolicyNoneEdit, 5, 0, 1, 3);
    ftp->addWidget(FTPServerSecurityPolicyTLSv1_2Edit, 6, 0, 1, 3);
    ftp->setRowStretch(7, 1);
    ConnectionsPage->addTab(FTPConnectionSheet, QString());
}

void TSettingsFrame::BuildLanguageList()
{
    // The text for the default entry is passed already translated; RetranslateEvent rewrites it in
    // entry 0 after each language change.
    FLanguageInfos =
        BuildLanguageInfos(GetListOfLanguages(QStringLiteral("default")), gettext(QStringLiteral("default")));
    FLanguagesModel->Refresh();
    // The model holds the list by reference: tell the view about the new row count.
    LanguagesGrid->reset();
    // Marks the row of the language in use without switching the language again.
    SelectLanguageRow(SelectedLanguageIndex(FLanguageInfos, GetCurrentLanguage()));
}

// The flag makes LanguagesGridSelectCell ignore the currentRowChanged this call raises, so a row
// chosen by the page does not start a retranslation.
void TSettingsFrame::SelectLanguageRow(int Row)
{
    FLanguagesGridInUpdate = true;
    LanguagesGrid->setCurrentIndex(FLanguagesModel->index(Row, 0));
    FLanguagesGridInUpdate = false;
}

// Rebuilds the tree items on each language change, then sets every fixed text of the three panels.
void TSettingsFrame::RetranslateEvent(QObject*)
{
    // Clearing and refilling the tree changes the current item. The flag keeps PanelsViewChange
    // from switching panels or overwriting FNodeIndex meanwhile.
    FPanelsViewInUpdate = true;
    PanelsView->setUpdatesEnabled(false);
    PanelsView->clear();
    auto* language = new QTreeWidgetItem(PanelsView, {gettext(QStringLiteral("Language"))});
    language->setData(0, Qt::UserRole, LanguageNodeData);
    auto* connections = new QTreeWidgetItem(PanelsView, {gettext(QStringLiteral("Connections"))});
    connections->setData(0, Qt::UserRole, ConnectionsNodeData);
    auto* publishing = new QTreeWidgetItem(PanelsView, {gettext(QStringLiteral("Publishing"))});
    publishing->setData(0, Qt::UserRole, PublishingNodeData);
    // Restores the section that was selected before the rebuild; an index of -1 (no item found)
    // falls back to the first section.
    PanelsView->setCurrentItem(PanelsView->topLevelItem(FNodeIndex < 0 ? 0 : FNodeIndex));
    PanelsView->setUpdatesEnabled(true);
    FPanelsViewInUpdate = false;

    TitleLanguageLabel->setText(gettext(QStringLiteral("Language")));
    LanguageGridLabel->setText(gettext(QStringLiteral("Select Language to Use")));
    LanguageInfoLabel->setText(gettext(QStringLiteral("Selected Language Info")));
    // Entry 0 is the default entry, whose description is a translated word, unlike the fixed
    // entries after it.
    if (!FLanguageInfos.isEmpty())
        FLanguageInfos[0].Description = gettext(QStringLiteral("default"));
    FLanguagesModel->Refresh();

    TitleConnectionsLabel->setText(gettext(QStringLiteral("Connections")));
    MachineControlHostIPLabel->setText(gettext(QStringLiteral("Machine Control Host IP")));
    ConnectionsPage->setTabText(0, gettext(QStringLiteral("API Connection")));
    ConnectionsPage->setTabText(1, gettext(QStringLiteral("FTP Connection")));
    APIServerListenPortLabel->setText(gettext(QStringLiteral("Port")));
    FTPServerListenPortLabel->setText(gettext(QStringLiteral("Port")));
    FTPServerUsernameLabel->setText(gettext(QStringLiteral("Username")));
    FTPServerPasswordLabel->setText(gettext(QStringLiteral("Password")));
    for (QLabel* policy : {APIServerSecurityPolicyLabel, FTPServerSecurityPolicyLabel})
        policy->setText(gettext(QStringLiteral("  Security Policy  ")));
    for (QRadioButton* none : {APIServerSecurityPolicyNoneEdit, FTPServerSecurityPolicyNoneEdit})
        none->setText(gettext(QStringLiteral("None")));
    for (QRadioButton* tls : {APIServerSecurityPolicyTLSv1_2Edit, FTPServerSecurityPolicyTLSv1_2Edit})
        tls->setText(gettext(QStringLiteral("Use TLS 1.2 ( Transport Layer Security )")));
    TitlePublishingLabel->setText(gettext(QStringLiteral("Publishing")));
    MQTTEnabledEdit->setText(gettext(QStringLiteral("Publish the machine's state to an MQTT broker")));
    MQTTHostLabel->setText(gettext(QStringLiteral("Broker Host")));
    MQTTPortLabel->setText(gettext(QStringLiteral("Port")));
    MQTTUseTLSEdit->setText(gettext(QStringLiteral("Use TLS ( Transport Layer Security )")));
    MQTTCAFileLabel->setText(gettext(QStringLiteral("CA File")));
    MQTTUsernameLabel->setText(gettext(QStringLiteral("Username")));
    MQTTPasswordLabel->setText(gettext(QStringLiteral("Password")));
    MQTTTopicPrefixLabel->setText(gettext(QStringLiteral("Topic Prefix (empty: kelvane/machine name/)")));
    MQTTRateLabel->setText(gettext(QStringLiteral("State Messages per Second (1 to 50)")));
    UpdateLanguageInfo();
    // Runs after UpdateLanguageInfo so the info box already shows the new catalogue's header.
    UpdateConfiguration();
}

void TSettingsFrame::UpdateObjects()
{
    // Connection settings are read when connecting: they can change only while there is no connection.
    const bool enabled = !FAPIEngineClient.Active();
    // The MQTT publishing controls are not in this list, so they stay editable while a connection
    // is active.
    for (QWidget* control : std::initializer_list<QWidget*>{
             MachineControlHostIPLabel, MachineControlHostIPEdit, APIServerListenPortLabel, APIServerListenPortEdit,
             FTPServerListenPortLabel, FTPServerListenPortEdit, FTPServerUsernameLabel, FTPServerUsernameEdit,
             FTPServerPasswordLabel, FTPServerPasswordEdit, APIServerSecurityPolicyNoneEdit,
             APIServerSecurityPolicyTLSv1_2Edit, FTPServerSecurityPolicyNoneEdit, FTPServerSecurityPolicyTLSv1_2Edit})
        control->setEnabled(enabled);
}

// The FInUpdate flag makes this method return at once if it is called again while it runs. Click
// handlers check the same flag and ignore clicks while the controls are being filled.
void TSettingsFrame::UpdateSettingsEdits()
{
    if (FInUpdate)
        return;
    FInUpdate = true;
    TSettingsManager& settings = *SettingsManager;
    // Shown trimmed, so whitespace around the stored address is hidden; it is removed from the
    // model only when the box is next committed.
    MachineControlHostIPEdit->setText(settings.MachineControlHostIP.trimmed());
    APIServerListenPortEdit->setText(QString::number(settings.APIServerListenPort));
    const bool apiTLS = ShownPolicy(settings.APIServerSecurityPolicy) == cnsp_sslvTLSv1_2;
    APIServerSecurityPolicyNoneEdit->setChecked(!apiTLS);
    APIServerSecurityPolicyTLSv1_2Edit->setChecked(apiTLS);
    FTPServerListenPortEdit->setText(QString::number(settings.FTPServerListenPort));
    FTPServerUsernameEdit->setText(settings.FTPServerUsername);
    FTPServerPasswordEdit->setText(settings.FTPServerPassword);
    const bool ftpTLS = ShownPolicy(settings.FTPServerSecurityPolicy) == cnsp_sslvTLSv1_2;
    FTPServerSecurityPolicyNoneEdit->setChecked(!ftpTLS);
    FTPServerSecurityPolicyTLSv1_2Edit->setChecked(ftpTLS);
    // Publishing controls are filled under the same FInUpdate guard so their click handlers ignore
    // the refill.
    UpdatePublishingEdits();
    UpdateObjects();
    FInUpdate = false;
}

void TSettingsFrame::UpdateLanguageInfo()
{
    SetHTMLLabelText(LanguageInfoHTML(CurrentTranslationHeader()), LanguageInfo, false);
}

bool TSettingsFrame::eventFilter(QObject* Watched, QEvent* Event)
{
    // The filter is installed only on this page's line edits, but the cast keeps other watched
    // objects out.
    if (qobject_cast<QLineEdit*>(Watched)) {
        if (Event->type() == QEvent::KeyPress) {
            EditKeyDown(Watched, static_cast<QKeyEvent*>(Event)->key());
        } else if (Event->type() == QEvent::FocusOut) {
            // Switching to another window, or a menu opening, is not leaving the box.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(Event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                EditExit(Watched);
        }
    }
    // The event is always passed on, so the edit still handles the key or focus change itself.
    return TViewFrame::eventFilter(Watched, Event);
}

void TSettingsFrame::EditKeyDown(QObject* Sender, int Key)
{
    // Both the main Return key and the keypad Enter commit the entry; every other key is left to
    // the edit.
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter)
        EditExit(Sender);
}

void TSettingsFrame::EditExit(QObject* Sender)
{
    auto* edit = qobject_cast<QLineEdit*>(Sender);
    // FInUpdate stops commits while the page itself is filling the boxes. FInEditExit stops the
    // second commit caused by the error message taking the focus.
    if (FInUpdate || FInEditExit || !edit)
        return;
    FInEditExit = true;
    TSettingsManager& settings = *SettingsManager;
    const QString text = edit->text().trimmed();
    if (edit == MachineControlHostIPEdit) {
        TNetURI uri;
        // On success the parsed form uri.URI is stored, not the typed text. On failure the model
        // is unchanged and the refill below puts the old address back.
        if (ParseNetURI(uri, text)) {
            settings.MachineControlHostIP = uri.URI;
        } else {
            // The typed text replaces the %s marker, so an entry of abc is shown inside the
            // message as ' abc '.
            ShowErrorMessage(gettext(QStringLiteral("Invalid data format")),
                             gettext(QStringLiteral("Press OK button to continue")),
                             gettext(QStringLiteral("The entered value ' %s ' is not in a valid data format !"))
                                 .replace(QStringLiteral("%s"), text),
                             QString(), false);
        }
    } else if (edit == APIServerListenPortEdit) {
        // The result is not checked here: a rejected port leaves the model as it was, and the
        // refill shows the stored number again.
        ValidatePort(text, settings.APIServerListenPort);
    } else if (edit == FTPServerListenPortEdit) {
        ValidatePort(text, settings.FTPServerListenPort);
    } else if (edit == FTPServerUsernameEdit) {
        settings.FTPServerUsername = text;
    } else if (edit == FTPServerPasswordEdit) {
        settings.FTPServerPassword = text;
    } else {
        // Any line edit not matched above is one of the publishing fields.
        PublishingEditExit(edit, text);
    }
    // Accepted or not, the box shows what the model now holds.
    UpdateSettingsEdits();
    // Selecting all lets the operator overwrite the refilled value at once.
    edit->selectAll();
    FInEditExit = false;
}

// Each click writes one policy into the model; the refill then checks the matching button of the
// pair.
void TSettingsFrame::RadioButtonClick(QObject* Sender)
{
    if (FInUpdate)
        return;
    TSettingsManager& settings = *SettingsManager;
    if (Sender == APIServerSecurityPolicyNoneEdit)
        settings.APIServerSecurityPolicy = cnsp_None;
    else if (Sender == APIServerSecurityPolicyTLSv1_2Edit)
        settings.APIServerSecurityPolicy = cnsp_sslvTLSv1_2;
    else if (Sender == FTPServerSecurityPolicyNoneEdit)
        settings.FTPServerSecurityPolicy = cnsp_None;
    else if (Sender == FTPServerSecurityPolicyTLSv1_2Edit)
        settings.FTPServerSecurityPolicy = cnsp_sslvTLSv1_2;
    UpdateSettingsEdits();
}

void TSettingsFrame::PanelsViewChange(QTreeWidgetItem* Node)
{
    if (FPanelsViewInUpdate || !Node)
        return;
    // The position is kept so RetranslateEvent can reselect the same section after rebuilding the
    // tree.
    FNodeIndex = PanelsView->indexOfTopLevelItem(Node);
    // The panel is chosen by the item's stored value, so the tree order and the panel mapping are
    // independent.
    const int section = Node->data(0, Qt::UserRole).toInt();
    LanguagePanel->setVisible(section == LanguageNodeData);
    MachineSettingsPanel->setVisible(section == ConnectionsNodeData);
    PublishingPanel->setVisible(section == PublishingNodeData);
}

void TSettingsFrame::LanguagesGridSelectCell(int Row)
{
    // Skipped while the page sets the row itself, and for rows outside the list, such as -1.
    if (FLanguagesGridInUpdate || Row < 0 || Row >= FLanguageInfos.size())
        return;
    // Copied: the retranslation below rewrites the list's default entry.
    const QString locale = FLanguageInfos[Row].Locale;
    GNURetranslateManager->ChangeCurrentLanguage(locale);
    // Retranslating runs this page's RetranslateEvent as well, which rewrites FLanguageInfos[0];
    // hence the copy of the locale above.
    GNURetranslateManager->Retranslate();
    UpdateLanguageInfo();
}

// ---- publishing ----

void TSettingsFrame::BuildPublishingPanel()
{
    PublishingPanel = new QWidget(this);
    PublishingPanel->setObjectName(QStringLiteral("PublishingPanel"));
    PublishingPanel->setGeometry(Margin + PanelsViewWidth + Margin, Margin, PanelWidth, PanelHeight);
    auto* layout = new QVBoxLayout(PublishingPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    QFont titleFont = font();
    titleFont.setPointSize(12);
    titleFont.setBold(true);
    TitlePublishingLabel = new QLabel(PublishingPanel);
    TitlePublishingLabel->setObjectName(QStringLiteral("TitlePublishingLabel"));
    TitlePublishingLabel->setFont(titleFont);
    layout->addWidget(TitlePublishingLabel);
    auto* line = new QFrame(PublishingPanel);
    line->setFixedHeight(2);
    line->setStyleSheet(TitleLineStyle);
    layout->addWidget(line);
    layout->addSpacing(8);

    const auto check = [this](const QString& Name) {
        auto* c = new QCheckBox(PublishingPanel);
        c->setObjectName(Name);
        // One handler serves both boxes: MQTTEnabledEdit writes Enabled and any other box writes
        // UseTLS, so a third check box would need its own branch.
        connect(c, &QCheckBox::clicked, this, [this, c](bool Checked) {
            if (FInUpdate)
                return;
            (c == MQTTEnabledEdit ? SettingsManager->MQTT.Enabled : SettingsManager->MQTT.UseTLS) = Checked;
            // Refilling after a click updates the enabled state of the CA file controls, which
            // follows UseTLS.
            UpdateSettingsEdits();
        });
        return c;
    };
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(2, 1);
    int row = 0;
    // row is captured by reference and advanced here, so each field takes the next grid row in the
    // order of the calls below.
    const auto field = [&](QLabel*& Label, QLineEdit*& Edit, const QString& Name, int Width) {
        Label = new QLabel(PublishingPanel);
        Label->setObjectName(Name + QStringLiteral("Label"));
        Edit = new QLineEdit(PublishingPanel);
        Edit->setObjectName(Name + QStringLiteral("Edit"));
        Edit->setFixedWidth(Width);
        Edit->installEventFilter(this);
        grid->addWidget(Label, row, 0);
        grid->addWidget(Edit, row, 1);
        ++row;
    };
    MQTTEnabledEdit = check(QStringLiteral("MQTTEnabledEdit"));
    // Rows come out as 0 enabled, 1 host, 2 port, 3 TLS, 4 CA file, 5 username, 6 password, 7
    // prefix, 8 rate.
    grid->addWidget(MQTTEnabledEdit, row++, 0, 1, 3);
    field(MQTTHostLabel, MQTTHostEdit, QStringLiteral("MQTTHost"), 220);
    field(MQTTPortLabel, MQTTPortEdit, QStringLiteral("MQTTPort"), 100);
    MQTTUseTLSEdit = check(QStringLiteral("MQTTUseTLSEdit"));
    grid->addWidget(MQTTUseTLSEdit, row++, 0, 1, 3);
    field(MQTTCAFileLabel, MQTTCAFileEdit, QStringLiteral("MQTTCAFile"), 320);
    field(MQTTUsernameLabel, MQTTUsernameEdit, QStringLiteral("MQTTUsername"), 220);
    field(MQTTPasswordLabel, MQTTPasswordEdit, QStringLiteral("MQTTPassword"), 220);
    field(MQTTTopicPrefixLabel, MQTTTopicPrefixEdit, QStringLiteral("MQTTTopicPrefix"), 320);
    field(MQTTRateLabel, MQTTRateEdit, QStringLiteral("MQTTRate"), 100);
    // The grid was created without a parent; addLayout makes it a child of the panel's layout.
    layout->addLayout(grid);
    layout->addStretch(1);
}

void TSettingsFrame::UpdatePublishingEdits()
{
    const TMQTTSettings& mqtt = SettingsManager->MQTT;
    MQTTEnabledEdit->setChecked(mqtt.Enabled);
    MQTTHostEdit->setText(mqtt.Host);
    MQTTPortEdit->setText(QString::number(mqtt.Port));
    MQTTUseTLSEdit->setChecked(mqtt.UseTLS);
    MQTTCAFileEdit->setText(mqtt.CAFile);
    MQTTUsernameEdit->setText(mqtt.Username);
    MQTTPasswordEdit->setText(mqtt.Password);
    MQTTTopicPrefixEdit->setText(mqtt.TopicPrefix);
    MQTTRateEdit->setText(QString::number(mqtt.Rate));
    // The CA file only applies with TLS, so its edit and label are greyed out when UseTLS is off.
    MQTTCAFileEdit->setEnabled(mqtt.UseTLS);
    MQTTCAFileLabel->setEnabled(mqtt.UseTLS);
}

// Checks and stores one publishing field. Text fields are taken as typed, and the port, prefix and
// rate are checked first. A rejected value shows a message, leaves the model unchanged and returns
// false.
bool TSettingsFrame::PublishingEditExit(QLineEdit* Edit, const QString& Text)
{
    TMQTTSettings& mqtt = SettingsManager->MQTT;
    // Topic filters in a prefix would make every message unroutable.
    const bool prefixOk = !Text.contains(QLatin1Char('+')) && !Text.contains(QLatin1Char('#'));
    bool numberOk = false;
    // numberOk is false for empty or non-numeric text and for negative numbers, so those fail the
    // port and rate checks below.
    const uint number = Text.toUInt(&numberOk);
    bool ok = true;
    if (Edit == MQTTHostEdit)
        mqtt.Host = Text;
    else if (Edit == MQTTCAFileEdit)
        mqtt.CAFile = Text;
    else if (Edit == MQTTUsernameEdit)
        mqtt.Username = Text;
    else if (Edit == MQTTPasswordEdit)
        mqtt.Password = Text;
    else if (Edit == MQTTPortEdit) {
        // A port of 0 is refused here, unlike the API and FTP ports; 70000 fails the upper bound.
        ok = numberOk && number >= 1 && number <= 65535;
        if (ok)
            mqtt.Port = uint16_t(number);
    } else if (Edit == MQTTTopicPrefixEdit) {
        ok = prefixOk;
        if (ok)
            mqtt.TopicPrefix = Text;
    } else if (Edit == MQTTRateEdit) {
        // The range matches the label: 25 is accepted, 0 or 51 give the error message.
        ok = numberOk && number >= 1 && number <= 50;
        if (ok)
            mqtt.Rate = number;
    }
    if (!ok)
        ShowErrorMessage(gettext(QStringLiteral("Invalid data format")),
                         gettext(QStringLiteral("Press OK button to continue")),
                         gettext(QStringLiteral("The entered value ' %s ' is not in a valid data format !"))
                             .replace(QStringLiteral("%s"), Text),
                         QString(), false);
    // EditExit refills every box after this call whatever the result, so a rejected entry is
    // replaced by the stored value.
    return ok;
}
