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
#include "transfer/FTPSendFrame.h"
#include "transfer/TestFTPServer.h"
#include "views/AlarmsFrame.h"
#include "views/MachineInfoFrame.h"
#include "views/WorkOrderActiveFrame.h"
#include "views/WorkOrderEditFrame.h"
#include "views/WorkOrderReportsFrame.h"
#include "workorders/management/WorkOrderManager.h"

#include "MachineSimulator.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdio>

namespace {
// Processes pending events first, so layout and painting are current before the window is grabbed.
// It prints one "wrote" or "FAILED" line per file and returns success, which callers combine into
// their overall result with &=.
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
    // English shots get no suffix; other languages get "-" plus the language code, for example
    // "edit-dialog-add-de".
    const QString suffix = Language == QStringLiteral("en") ? QString() : QStringLiteral("-") + Language;
    QTemporaryDir files;
    // The simulator serves the sample programs from a temporary folder, and the client connects to
    // its port so the dialog's file chooser has files to list.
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
        // The frame is parented to the dialog and is deleted with it at the end of the block.
        auto* view = new TWorkOrderEditFrame(&dialog, client, store);
        dialog.resize(TWorkOrderEditFrame::DesignedSize);
        view->SetEditMode(woem_Add);
        view->InitData();
        dialog.show();
        view->OrderCodeEdit->setText(QStringLiteral("WO-2026-119"));
        // The predicate is never true, so WaitFor keeps the event loop running for the full 100
        // ms. This pattern is used throughout as a pause that still lets the window update.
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

        // The third file slot's folder button opens the chooser; the second row is then selected
        // and clicked so the shot shows a chosen file.
        view->FileNameFolderButtons[2]->click();
        WaitFor([] { return false; }, 100);
        view->FileTreeGrid->selectRow(1);
        view->FileTreeGridClickCell(2, 0);
        WaitFor([] { return false; }, 100);
        ok &= Save(dialog, Folder, QStringLiteral("edit-dialog-file-chooser") + suffix);
    }
    // English is restored so later shots start from the default language.
    client.SetActive(false);
    ChangeApplicationLanguage(QStringLiteral("en"));
    return ok;
}

// The FTP page with the machine's files, during an upload and after a failed one, in English and Italian.
bool SaveFTPPage(TDesktopView& View, TMachineSimulator& Machine, const QString& Out)
{
    // remote holds the programs that both the simulator and the FTP server expose; local holds the
    // files to be uploaded.
    QTemporaryDir remote, local;
    TMachineSimulator::WriteSamplePrograms(remote.path());
    Machine.SetFilesFolder(remote.path());
    // Slow enough to catch the bars half way.
    TTestFTPServer server;
    // The throttle slows transfers down; without the server, no FTP shot can be taken.
    if (!server.Start(remote.path(), {.Throttle = 2 * 1024 * 1024})) {
        std::fprintf(stderr, "cannot start pyftpdlib\n");
        return false;
    }
    SettingsManager->FTPServerListenPort = server.Port();
    SettingsManager->FTPServerUsername = QLatin1String(TTestFTPServer::User);
    auto* page = static_cast<TFTPSendFrame*>(View.PageFrame(acpg_FTPSend));
    bool ok = true;
    QStringList files;
    for (const char* name : {"flange.nc", "housing-op1.tap", "housing-op2.tap"}) {
        files.append(local.filePath(QLatin1String(name)));
        QFile file(files.last());
        // flange.nc gets 20000 bytes and the other two get 12 << 20 = 12,582,912 bytes each, so
        // the large files keep the upload visible for a while.
        ok &= file.open(QIODevice::WriteOnly) && file.write(QByteArray(name[0] == 'f' ? 20000 : 12 << 20, 'G')) > 0;
    }
    // Takes three shots in the current language: the file list, an upload in progress, and a
    // failed upload.
    const auto shoot = [&](const QString& suffix) {
        View.ViewFTPSendAction->trigger();
        WaitFor([] { return false; }, 300);
        ok &= Save(View, Out, QStringLiteral("ftp-page-list") + suffix);

        // The right password is set just before the good upload, and the failing run below sets a
        // wrong one.
        SettingsManager->FTPServerPassword = QLatin1String(TTestFTPServer::Password);
        page->FTPSendFilesThreaded(files);
        // Waits until the overall bar passes two fifths of its maximum (value * 5 > maximum * 2),
        // or gives up after 20 s.
        WaitFor([&] { return page->TotalFilesProgressBar->value() * 5 > page->TotalFilesProgressBar->maximum() * 2; },
                20000);
        ok &= Save(View, Out, QStringLiteral("ftp-page-uploading") + suffix);
        // The next upload must not start while this one is still running.
        WaitFor([&] { return !page->GetIsRunning(); }, 30000);

        SettingsManager->FTPServerPassword = QStringLiteral("not-the-password");
        // The wrong password and a file that does not exist together make this run fail.
        page->FTPSendFilesThreaded({files.first(), local.filePath(QStringLiteral("vanished.nc"))});
        WaitFor([&] { return !page->GetIsRunning(); }, 20000);
        WaitFor([] { return false; }, 300);
        ok &= Save(View, Out, QStringLiteral("ftp-page-upload-failed") + suffix);
    };
    shoot(QString());
    // Retranslate after each language change, so widgets that already exist pick up the new texts.
    ChangeApplicationLanguage(QStringLiteral("it"));
    GNURetranslateManager->Retranslate();
    shoot(QStringLiteral("-it"));
    ChangeApplicationLanguage(QStringLiteral("en"));
    GNURetranslateManager->Retranslate();
    // Leaves the view on the list page for the steps that follow.
    View.ViewWorkOrderListAction->trigger();
    return ok;
}
// The reports and alarms pages over 30 seeded days of history and a dozen archived orders, in English and Italian.
bool SaveHistoryPages(const QString& Out)
{
    QTemporaryDir folder;
    QProcess seed;
    // The seeding script fills the folder with history. A timeout after 60 s or a non-zero exit
    // code abandons the history pages and reports the script's error output.
    seed.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral(KELVANE_SOURCE_DIR "/scripts/seed-history.py"), folder.path()});
    if (!seed.waitForFinished(60000) || seed.exitCode() != 0) {
        std::fprintf(stderr, "seed-history.py failed: %s\n", seed.readAllStandardError().constData());
        return false;
    }
    {
        // Archived orders as the archive keeps them on disk.
        TWorkOrderManager archive;
        // The manager works in archive mode on the folder's work-orders subfolder, which mkpath
        // creates if it is missing.
        archive.SetPersistentMode(wopm_Archive);
        archive.SetWorkOrdersPath(folder.filePath(QStringLiteral("work-orders")));
        QDir().mkpath(folder.filePath(QStringLiteral("work-orders")));
        const char* customers[] = {"ACME", "Bolt & Nut", "Carver Srl", "Delta Tools"};
        const char* items[] = {"BRK-12", "CVR-3", "FLG-40", "HSG-7", "PLT-6"};
        const QDateTime now = QDateTime::currentDateTime();
        // Fourteen orders with codes 101, 103 and so on up to 127. Customers repeat every 4 orders
        // and items every 5.
        for (int i = 0; i < 14; ++i) {
            TWorkOrderData order;
            order.OrderCode = QStringLiteral("WO-2026-%1").arg(101 + i * 2);
            order.OrderState = wost_Archived;
            order.CustomerCode = QLatin1String(customers[i % 4]);
            order.ItemCode = QLatin1String(items[i % 5]);
            order.FileData[0].FileName = QStringLiteral("part-%1.nc").arg(i);
            order.FileData[0].RequestedPieces = uint32_t(10 + 5 * (i % 4));
            // Produced plus discarded always equals requested. For example, i = 5 gives 15
            // requested, 13 produced and 2 discarded.
            order.FileData[0].ProducedPieces = order.FileData[0].RequestedPieces - uint32_t(i % 3);
            order.FileData[0].DiscardedPieces = uint32_t(i % 3);
            // End times fall two days apart per order, each 5 hours before now minus 2*i days;
            // each order is archived 10 minutes after its end.
            const QDateTime end = now.addSecs(-int64_t(i) * 2 * 24 * 3600 - 5 * 3600);
            order.EndDateTime.SetFromQDateTime(end);
            order.ArchivedDateTime.SetFromQDateTime(end.addSecs(600));
            // Orders 4 and 9 get no recorded times. The others get times in minutes multiplied by
            // 60000, the number of milliseconds in a minute, and TimeTotal is the sum of the
            // three.
            if (i % 5 != 4) {
                order.TimeForSetup = (20 + 7 * i) * 60000;
                order.TimeForIdle = (10 + 3 * (i % 6)) * 60000;
                order.TimeForWork = (180 + 25 * (i % 7)) * 60000;
                order.TimeTotal = order.TimeForSetup + order.TimeForIdle + order.TimeForWork;
            }
            // Every third order (i % 3 == 2) has no deadline. Of the rest, those with i % 4 == 1
            // have a deadline 3 h 20 min before their end, so they were late; the others have a
            // deadline 26 h after their end.
            if (i % 3 != 2) {
                order.UseDeadlineDateTime = true;
                order.DeadlineDateTime.SetFromQDateTime(end.addSecs(i % 4 == 1 ? -3 * 3600 - 1200 : 26 * 3600));
            }
            archive.AddWithWorkOrderData(order);
        }
    }
    bool ok = true;
    // The view opens on the seeded folder after the archive manager's block has ended.
    TDesktopView view(folder.path());
    view.show();
    auto* reports = static_cast<TWorkOrderReportsFrame*>(view.PageFrame(acpg_WorkOrderReports));
    auto* alarms = static_cast<TAlarmsFrame*>(view.PageFrame(acpg_Alarms));
    for (const QString& suffix : {QString(), QStringLiteral("-it")}) {
        if (!suffix.isEmpty()) {
            ChangeApplicationLanguage(QStringLiteral("it"));
            GNURetranslateManager->Retranslate();
        }
        view.ViewWorkOrderReportsAction->trigger();
        // A start 29 days back plus today covers the 30 seeded days.
        reports->FromDateEdit->setDate(QDate::currentDate().addDays(-29));
        WaitFor([] { return false; }, 300);
        ok &= Save(view, Out, QStringLiteral("page-reports-history") + suffix);
        view.ViewAlarmsAction->trigger();
        WaitFor([] { return false; }, 300);
        ok &= Save(view, Out, QStringLiteral("page-alarms-history") + suffix);
        // A PDF report is written beside the PNGs for each language; its result is not counted in
        // ok.
        reports->ExportPDF(Out + QStringLiteral("/report") + suffix + QStringLiteral(".pdf"));
    }
    // The history shots count only if the alarms page found periods and the reports page found
    // orders.
    ok &= alarms->Periods().size() > 0 && reports->Orders().size() > 0;
    ChangeApplicationLanguage(QStringLiteral("en"));
    GNURetranslateManager->Retranslate();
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
    // An empty temporary folder serves as the program folder of the main view, so it starts with
    // no saved data.
    QTemporaryDir programFolder;
    // Messages are captured rather than shown; the failure states are drawn from the window itself.
    SetMessagePresenter([](const TMessageRequest&) { return 100; });
    // The image repositories are created before any view and destroyed at the end, after every
    // view is gone.
    CreateSVGImagesRepository();
    CreateSVGWorkOrderImagesRepository();

    TMachineSimulator machine;
    // With auto-run on, the simulator starts released orders by itself, which the running-machine
    // shots rely on.
    machine.SetAutoRun(true);
    if (!machine.Listen()) {
        std::fprintf(stderr, "cannot start the machine simulator\n");
        return 1;
    }

    // The history pages use their own view and folder, separate from the main sequence below.
    bool ok = SaveHistoryPages(out);
    {
        // The block ends the view's life before the edit dialogs are shot and the repositories are
        // destroyed.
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

        // These pages are shot before any connection is made, so the machine page shows the
        // disconnected state.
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
        // Node picks a top-level entry in the settings tree, and Tab picks a tab of the
        // connections page. The shot names show 0 as language, 1 as connections, and tabs 0 and 1
        // as API and FTP.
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
            // Returns to the language section, so the page is left as it was found.
            showSection(0, 0);
        };
        view.ViewSettingsAction->trigger();
        saveSettingsSections(QString());
        // Looks for the row whose locale is "it"; if there is none, the second set of settings
        // shots stays in English.
        for (int row = 0; row < settings->LanguageInfos().size(); ++row) {
            if (settings->LanguageInfos()[row].Locale == QStringLiteral("it"))
                settings->LanguagesGrid->setCurrentIndex(settings->LanguagesGrid->model()->index(row, 0));
        }
        saveSettingsSections(QStringLiteral("-it"));
        ChangeApplicationLanguage(QStringLiteral("en"));
        GNURetranslateManager->Retranslate();

        view.ViewWorkOrderListAction->trigger();
        // Points the API port at the simulator and refreshes the page's edits before connecting,
        // then waits up to 5 s for the connected state.
        SettingsManager->APIServerListenPort = machine.ServerPort();
        settings->UpdateSettingsEdits();
        view.ConnectionAction->trigger();
        WaitFor([&] { return view.ConnectionState() == apcs_Connected; }, 5000);
        WaitFor([] { return false; }, 400);
        ok &= Save(view, out, QStringLiteral("connected"));
        // The same connected screen is saved under a second name for the list page.
        ok &= Save(view, out, QStringLiteral("list-page-empty"));

        // While connected the connection settings cannot be changed.
        view.ViewSettingsAction->trigger();
        showSection(1, 0);
        ok &= Save(view, out, QStringLiteral("settings-connections-connected"));
        showSection(0, 0);

        ok &= SaveFTPPage(view, machine, out);

        view.ViewMachineAction->trigger();
        WaitFor([] { return false; }, 300);
        ok &= Save(view, out, QStringLiteral("machine-page-idle"));

        // An operator elsewhere releases an order; the machine takes it up by itself.
        TAPITCPEngineClient other;
        // A second client on the same simulator adds and releases an order the view has not
        // created.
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
        // With auto-run on, the released order is started by the simulator; the wait ends when the
        // machine page shows RUN, or after 5 s.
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

        // The running order and one more finish quickly and go to the archive.
        machine.SetSpeed(400);
        machine.SetArchivePauseMs(0);
        TWorkOrderFileDataArray shortRun;
        shortRun[0].FileName = QStringLiteral("bracket.nc");
        shortRun[0].RequestedPieces = 2;
        other.CmdWorkOrderAdd(QStringLiteral("WO-2026-097"), true, int(wopr_Low), QStringLiteral("JOB-70"),
                              QStringLiteral("NORDTEC"), QStringLiteral("CVR-04"), QStringLiteral("S235"),
                              QStringLiteral("Customer sample, keep one aside."), {}, {}, &shortRun);
        other.SetWorkOrderState(QStringLiteral("WO-2026-097"), wost_Released);
        view.ViewWorkOrderArchiveAction->trigger();
        WaitFor([&] { return view.WorkOrderManager()->GetCountArchived() >= 2; }, 30000);
        machine.SetSpeed(1);
        machine.SetAutoRun(false);
        WaitFor([] { return false; }, 300);
        ok &= Save(view, out, QStringLiteral("archive-page-orders"));

        // Orders in several states, one locked, deadlines red, orange and normal.
        const auto deadline = [](int64_t Minutes) {
            TAPIDateTime time;
            time.SetFromQDateTime(QDateTime::currentDateTimeUtc().addSecs(Minutes * 60));
            return QVariant(qint64(time.AsInt64));
        };
        TWorkOrderFileDataArray threeFiles;
        const char* names[] = {"flange-op10.nc", "flange-op20.nc", "flange-op30.nc"};
        // Each of the three files has 2 pieces per run and 20 requested pieces.
        for (int slot = 0; slot < 3; ++slot) {
            threeFiles[size_t(slot)].FileName = QLatin1String(names[slot]);
            threeFiles[size_t(slot)].PiecesPerFile = 2;
            threeFiles[size_t(slot)].RequestedPieces = 20;
        }
        struct TSample
        {
            const char* Code;
            const char* Customer;
            bool Locked;
            TWorkOrderPriority Priority;
            QVariant Deadline;
            TWorkOrderState State;
        };
        // The deadlines are 30 minutes ahead, 5 hours ahead, 2 days ahead, none, and 90 minutes
        // past.
        const TSample samples[] = {
            {"WO-2026-201", "ACME", true, wopr_Highest, deadline(30), wost_Draft},
            {"WO-2026-202", "BELLINI", false, wopr_High, deadline(5 * 60), wost_Released},
            {"WO-2026-203", "NORDTEC", false, wopr_Normal, deadline(2 * 24 * 60), wost_Ready},
            {"WO-2026-204", "ORSINI", false, wopr_Low, QVariant(), wost_Edit},
            {"WO-2026-205", "ACME", false, wopr_Lowest, deadline(-90), wost_Draft},
        };
        for (const TSample& sample : samples) {
            const QString code = QLatin1String(sample.Code);
            other.CmdWorkOrderAdd(code, sample.Locked, int(sample.Priority), QStringLiteral("JOB-81"),
                                  QLatin1String(sample.Customer), QStringLiteral("FLG-") + code.right(3),
                                  QStringLiteral("AISI304"),
                                  QStringLiteral("Check the flatness after OP20.\nPack in pairs."),
                                  sample.Deadline.isValid(), sample.Deadline, &threeFiles);
            // Ready is reached by way of Released. Released stops after the first call, Draft gets
            // no state call, and Edit is set directly by the second call.
            if (sample.State == wost_Released || sample.State == wost_Ready)
                other.SetWorkOrderState(code, wost_Released);
            if (sample.State != wost_Draft && sample.State != wost_Released)
                other.SetWorkOrderState(code, sample.State);
        }
        view.ViewWorkOrderListAction->trigger();
        // Waits until all five orders have reached the view's manager before the shot.
        WaitFor([&] { return view.WorkOrderManager()->GetCount() >= 5; }, 5000);
        WaitFor([] { return false; }, 300);
        ok &= Save(view, out, QStringLiteral("list-page-orders"));

        ChangeApplicationLanguage(QStringLiteral("it"));
        GNURetranslateManager->Retranslate();
        WaitFor([] { return false; }, 300);
        ok &= Save(view, out, QStringLiteral("list-page-orders-it"));
        view.ViewWorkOrderArchiveAction->trigger();
        WaitFor([] { return false; }, 200);
        ok &= Save(view, out, QStringLiteral("archive-page-orders-it"));
        ChangeApplicationLanguage(QStringLiteral("en"));
        GNURetranslateManager->Retranslate();
        view.ViewWorkOrderListAction->trigger();

        // Closing the simulator must bring the view into the error state within 5 s.
        machine.Close();
        WaitFor([&] { return view.ConnectionState() == apcs_Error; }, 5000);
        WaitFor([] { return false; }, 400);
        ok &= Save(view, out, QStringLiteral("connection-lost"));
    }
    // The edit dialogs are shot after the main view is gone, once per language.
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("it"), QStringLiteral("de")})
        ok &= SaveEditDialogs(out, language);
    DestroySVGWorkOrderImagesRepository();
    DestroySVGImagesRepository();
    // The exit code is 0 only if every save and every check succeeded.
    return ok ? 0 : 1;
}
