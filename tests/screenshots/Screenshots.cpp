// Writes PNGs of the main window on every page and in the notable connection states.
// Usage: kelvane-screenshots <output folder>   (run with QT_QPA_PLATFORM=offscreen)
#include "api/APITCPEngineClient.h"
#include "controls/AggButtons.h"
#include "controls/DialogUtils.h"
#include "controls/SVGImagesRepository.h"
#include "controls/SVGWorkOrderImagesRepository.h"
#include "settings/GNUGetTextUtils.h"
#include "settings/SettingsFrame.h"
#include "settings/SettingsManager.h"
#include "shell/DesktopView.h"
#include "support/TestUtils.h"
#include "views/MachineInfoFrame.h"
#include "views/WorkOrderActiveFrame.h"
#include "views/WorkOrderEditFrame.h"
#include "workorders/management/WorkOrderManager.h"

#include "MachineSimulator.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdio>

namespace {
bool Save(QWidget& Window, const QString& Folder, const QString& Name)
{
    QCoreApplication::processEvents();
    const QString path = QDir(Folder).filePath(Name + QStringLiteral(".png"));
    const bool ok = Window.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

// The work order dialog in Add mode, in Edit mode and with its file chooser open, in one language.
bool SaveEditDialogs(const QString& Folder, const QString& Language)
{
    ChangeApplicationLanguage(Language);
    const QString suffix = Language == QStringLiteral("en") ? QString() : QStringLiteral("-") + Language;
    QTemporaryDir files;
    TMachineSimulator machine;
    TMachineSimulator::WriteSamplePrograms(files.path());
    machine.SetFilesFolder(files.path());
    machine.Listen();
    TAPITCPEngineClient client;
    client.SetPort(machine.ServerPort());
    client.SetActive(true);
    TWorkOrderManager store;
    store.SetPersistentMode(wopm_None);

    bool ok = true;
    {
        QDialog dialog;
        dialog.setWindowTitle(gettext(QStringLiteral("Add a new Work Order")));
        auto* view = new TWorkOrderEditFrame(&dialog, client, store);
        dialog.resize(TWorkOrderEditFrame::DesignedSize);
        view->SetEditMode(woem_Add);
        view->InitData();
        dialog.show();
        view->OrderCodeEdit->setText(QStringLiteral("WO-2026-119"));
        WaitFor([] { return false; }, 100);
        ok &= Save(dialog, Folder, QStringLiteral("edit-dialog-add") + suffix);
    }
    {
        QDialog dialog;
        dialog.setWindowTitle(gettext(QStringLiteral("Edit Work Order")));
        auto* view = new TWorkOrderEditFrame(&dialog, client, store);
        dialog.resize(TWorkOrderEditFrame::DesignedSize);
        TWorkOrderData order;
        order.OrderCode = QStringLiteral("WO-2026-118");
        order.JobOrderCode = QStringLiteral("JOB-77");
        order.CustomerCode = QStringLiteral("ACME");
        order.ItemCode = QStringLiteral("BRK-12");
        order.MaterialCode = QStringLiteral("AL6061");
        order.OrderPriority = wopr_High;
        order.OrderNotes = QStringLiteral("Deburr all edges.\nCheck the first piece before the series.");
        order.UseDeadlineDateTime = true;
        order.DeadlineDateTime.SetFromQDateTime(QDateTime::currentDateTime().addDays(2));
        order.FileData[0].FileName = QStringLiteral("bracket.nc");
        order.FileData[0].PiecesPerFile = 4;
        order.FileData[0].RequestedPieces = 12;
        order.FileData[1].FileName = QStringLiteral("flange.nc");
        order.FileData[1].PiecesPerFile = 3;
        // Not a whole number of runs: shown in red.
        order.FileData[1].RequestedPieces = 10;
        view->SetEditMode(woem_Edit);
        view->SetData(order);
        dialog.show();
        WaitFor([] { return false; }, 100);
        ok &= Save(dialog, Folder, QStringLiteral("edit-dialog-edit") + suffix);

        view->FileNameFolderButtons[2]->click();
        WaitFor([] { return false; }, 100);
        view->FileTreeGrid->selectRow(1);
        view->FileTreeGridClickCell(2, 0);
        WaitFor([] { return false; }, 100);
        ok &= Save(dialog, Folder, QStringLiteral("edit-dialog-file-chooser") + suffix);
    }
    client.SetActive(false);
    ChangeApplicationLanguage(QStringLiteral("en"));
    return ok;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: kelvane-screenshots <output folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    QTemporaryDir programFolder;
    // Messages are captured rather than shown; the failure states are drawn from the window itself.
    SetMessagePresenter([](const TMessageRequest&) { return 100; });
    CreateSVGImagesRepository();
    CreateSVGWorkOrderImagesRepository();

    TMachineSimulator machine;
    machine.SetAutoRun(true);
    if (!machine.Listen()) {
        std::fprintf(stderr, "cannot start the machine simulator\n");
        return 1;
    }

    bool ok = true;
    {
        TDesktopView view(programFolder.path());
        view.show();
        WaitFor([] { return false; }, 200);
        ok &= Save(view, out, QStringLiteral("main-window"));

        ChangeApplicationLanguage(QStringLiteral("it"));
        GNURetranslateManager->Retranslate();
        WaitFor([] { return false; }, 400);
        ok &= Save(view, out, QStringLiteral("main-window-it"));
        ChangeApplicationLanguage(QStringLiteral("en"));
        GNURetranslateManager->Retranslate();

        const std::pair<QAction*, const char*> pages[] = {{view.ViewMachineAction, "machine-page-disconnected"},
                                                          {view.ViewWorkOrderListAction, "page-list"},
                                                          {view.ViewWorkOrderArchiveAction, "page-archive"},
                                                          {view.ViewWorkOrderReportsAction, "page-reports"},
                                                          {view.ViewFTPSendAction, "page-ftp-send"},
                                                          {view.ViewAlarmsAction, "page-alarms"},
                                                          {view.ViewSettingsAction, "page-settings"}};
        for (const auto& [action, name] : pages) {
            action->trigger();
            WaitFor([] { return false; }, 100);
            ok &= Save(view, out, QLatin1String(name));
        }

        // The settings page on each of its sections, in English and then in Italian chosen in its own grid.
        auto* settings = static_cast<TSettingsFrame*>(view.PageFrame(acpg_Settings));
        const auto showSection = [&](int Node, int Tab) {
            settings->PanelsView->setCurrentItem(settings->PanelsView->topLevelItem(Node));
            settings->ConnectionsPage->setCurrentIndex(Tab);
            WaitFor([] { return false; }, 100);
        };
        const auto saveSettingsSections = [&](const QString& Suffix) {
            showSection(0, 0);
            ok &= Save(view, out, QStringLiteral("settings-language") + Suffix);
            showSection(1, 0);
            ok &= Save(view, out, QStringLiteral("settings-connections-api") + Suffix);
            showSection(1, 1);
            ok &= Save(view, out, QStringLiteral("settings-connections-ftp") + Suffix);
            showSection(0, 0);
        };
        view.ViewSettingsAction->trigger();
        saveSettingsSections(QString());
        for (int row = 0; row < settings->LanguageInfos().size(); ++row) {
            if (settings->LanguageInfos()[row].Locale == QStringLiteral("it"))
                settings->LanguagesGrid->setCurrentIndex(settings->LanguagesGrid->model()->index(row, 0));
        }
        saveSettingsSections(QStringLiteral("-it"));
        ChangeApplicationLanguage(QStringLiteral("en"));
        GNURetranslateManager->Retranslate();

        view.ViewWorkOrderListAction->trigger();
        SettingsManager->APIServerListenPort = machine.ServerPort();
        settings->UpdateSettingsEdits();
        view.ConnectionAction->trigger();
        WaitFor([&] { return view.ConnectionState() == apcs_Connected; }, 5000);
        WaitFor([] { return false; }, 400);
        ok &= Save(view, out, QStringLiteral("connected"));

        // While connected the connection settings cannot be changed.
        view.ViewSettingsAction->trigger();
        showSection(1, 0);
        ok &= Save(view, out, QStringLiteral("settings-connections-connected"));
        showSection(0, 0);

        view.ViewMachineAction->trigger();
        WaitFor([] { return false; }, 300);
        ok &= Save(view, out, QStringLiteral("machine-page-idle"));

        // An operator elsewhere releases an order; the machine takes it up by itself.
        TAPITCPEngineClient other;
        other.SetPort(machine.ServerPort());
        other.SetActive(true);
        TWorkOrderFileDataArray files;
        files[0].FileName = QStringLiteral("bracket.nc");
        files[0].RequestedPieces = 12;
        files[1].FileName = QStringLiteral("cover.nc");
        files[1].RequestedPieces = 4;
        other.CmdWorkOrderAdd(QStringLiteral("WO-2026-118"), {}, {}, QStringLiteral("JOB-77"), QStringLiteral("ACME"),
                              QStringLiteral("BRK-12"), QStringLiteral("AL6061"), QStringLiteral("Deburr all edges."),
                              {}, {}, &files);
        other.SetWorkOrderState(QStringLiteral("WO-2026-118"), wost_Released);
        auto* page = static_cast<TWorkOrderActiveFrame*>(view.PageFrame(acpg_Machine));
        WaitFor([&] { return page->MachineInfoFrame()->MachineStateValue->text() == QStringLiteral("RUN"); }, 5000);
        WaitFor([] { return false; }, 1500);
        ok &= Save(view, out, QStringLiteral("machine-page-running"));
        // The languages with the longest words: every text of the machine page must still fit.
        for (const char* language : {"de", "it"}) {
            ChangeApplicationLanguage(QString::fromLatin1(language));
            GNURetranslateManager->Retranslate();
            WaitFor([] { return false; }, 300);
            ok &= Save(view, out, QStringLiteral("machine-page-running-") + QString::fromLatin1(language));
        }
        ChangeApplicationLanguage(QStringLiteral("en"));
        GNURetranslateManager->Retranslate();
        view.ViewWorkOrderListAction->trigger();

        machine.Close();
        WaitFor([&] { return view.ConnectionState() == apcs_Error; }, 5000);
        WaitFor([] { return false; }, 400);
        ok &= Save(view, out, QStringLiteral("connection-lost"));
    }
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("it"), QStringLiteral("de")})
        ok &= SaveEditDialogs(out, language);
    DestroySVGWorkOrderImagesRepository();
    DestroySVGImagesRepository();
    return ok ? 0 : 1;
}
