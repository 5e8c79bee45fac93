#pragma once

#include "settings/SettingsPresentation.h"
#include "views/ViewFrame.h"

#include <QAbstractTableModel>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class TAPITCPEngineClient;
class THTMLLabel;

// The language grid's rows, read from the page's list at every paint; the header texts are looked up when drawn.
class TLanguagesModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum TColumn
    {
        col_Locale,
        col_Description,
        col_Count
    };

    TLanguagesModel(const TLanguageInfos& Infos, QObject* Parent = nullptr);

    // Repaint after the list or the language changed.
    void Refresh();

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;

private:
    const TLanguageInfos& FInfos;
};

// Settings page: the interface language, and the machine's address with the API and FTP connections. Every
// accepted entry goes straight into SettingsManager; the file is written when the program ends.
class TSettingsFrame : public TViewFrame
{
    Q_OBJECT

public:
    TSettingsFrame(QWidget* Owner, TAPITCPEngineClient& APIEngineClient);

    void UpdateObjects() override;

    // Copies the settings model into the controls.
    void UpdateSettingsEdits();
    // Fills the language info from the header of the catalogue in use.
    void UpdateLanguageInfo();

    const TLanguageInfos& LanguageInfos() const { return FLanguageInfos; }
    int NodeIndex() const { return FNodeIndex; }

    QTreeWidget* PanelsView = nullptr;

    QWidget* LanguagePanel = nullptr;
    QLabel* TitleLanguageLabel = nullptr;
    QFrame* TitleLanguageShape = nullptr;
    QLabel* LanguageGridLabel = nullptr;
    QTableView* LanguagesGrid = nullptr;
    QLabel* LanguageInfoLabel = nullptr;
    QFrame* LanguageInfoPanel = nullptr;
    THTMLLabel* LanguageInfo = nullptr;

    QWidget* MachineSettingsPanel = nullptr;
    QLabel* TitleConnectionsLabel = nullptr;
    QFrame* TitleMachineSettingsShape = nullptr;
    QLabel* MachineControlHostIPLabel = nullptr;
    QLineEdit* MachineControlHostIPEdit = nullptr;
    QTabWidget* ConnectionsPage = nullptr;
    QWidget* APIConnectionSheet = nullptr;
    QLabel* APIServerListenPortLabel = nullptr;
    QLineEdit* APIServerListenPortEdit = nullptr;
    QLabel* APIServerSecurityPolicyLabel = nullptr;
    QRadioButton* APIServerSecurityPolicyNoneEdit = nullptr;
    QRadioButton* APIServerSecurityPolicyTLSv1_2Edit = nullptr;
    QWidget* FTPConnectionSheet = nullptr;
    QLabel* FTPServerListenPortLabel = nullptr;
    QLineEdit* FTPServerListenPortEdit = nullptr;
    QLabel* FTPServerUsernameLabel = nullptr;
    QLineEdit* FTPServerUsernameEdit = nullptr;
    QLabel* FTPServerPasswordLabel = nullptr;
    QLineEdit* FTPServerPasswordEdit = nullptr;
    QLabel* FTPServerSecurityPolicyLabel = nullptr;
    QRadioButton* FTPServerSecurityPolicyNoneEdit = nullptr;
    QRadioButton* FTPServerSecurityPolicyTLSv1_2Edit = nullptr;

    // Publishing to an MQTT broker; every change restarts the publisher on the next tick.
    QWidget* PublishingPanel = nullptr;
    QLabel* TitlePublishingLabel = nullptr;
    QCheckBox* MQTTEnabledEdit = nullptr;
    QLabel* MQTTHostLabel = nullptr;
    QLineEdit* MQTTHostEdit = nullptr;
    QLabel* MQTTPortLabel = nullptr;
    QLineEdit* MQTTPortEdit = nullptr;
    QCheckBox* MQTTUseTLSEdit = nullptr;
    QLabel* MQTTCAFileLabel = nullptr;
    QLineEdit* MQTTCAFileEdit = nullptr;
    QLabel* MQTTUsernameLabel = nullptr;
    QLineEdit* MQTTUsernameEdit = nullptr;
    QLabel* MQTTPasswordLabel = nullptr;
    QLineEdit* MQTTPasswordEdit = nullptr;
    QLabel* MQTTTopicPrefixLabel = nullptr;
    QLineEdit* MQTTTopicPrefixEdit = nullptr;
    QLabel* MQTTRateLabel = nullptr;
    QLineEdit* MQTTRateEdit = nullptr;

protected:
    void RetranslateEvent(QObject* Sender) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildLanguagePanel();
    void BuildMachineSettingsPanel();
    void BuildPublishingPanel();
    void UpdatePublishingEdits();
    bool PublishingEditExit(QLineEdit* Edit, const QString& Text);
    void BuildLanguageList();
    void SelectLanguageRow(int Row);

    void EditExit(QObject* Sender);
    void EditKeyDown(QObject* Sender, int Key);
    void RadioButtonClick(QObject* Sender);
    void PanelsViewChange(QTreeWidgetItem* Node);
    void LanguagesGridSelectCell(int Row);

    TAPITCPEngineClient& FAPIEngineClient;
    bool FInUpdate = false;
    TLanguageInfos FLanguageInfos;
    int FNodeIndex = 0;
    bool FPanelsViewInUpdate = false;
    // A rejected entry opens a message, which takes the focus from the edit: that exit is the same entry.
    bool FInEditExit = false;
    // The row selected by the page itself, not by the operator.
    bool FLanguagesGridInUpdate = false;
    TLanguagesModel* FLanguagesModel = nullptr;
};
