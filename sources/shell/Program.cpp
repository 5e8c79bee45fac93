#include "shell/Program.h"

#include "controls/DialogUtils.h"
#include "controls/SVGImagesRepository.h"
#include "controls/SVGWorkOrderImagesRepository.h"
#include "settings/GNUGetTextComponents.h"
#include "shell/DesktopView.h"

#include <QApplication>
#include <QDialog>
#include <QLocale>
#include <QSocketNotifier>
#include <clocale>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int SignalPipe[2] = {-1, -1};

void OnTerminationSignal(int)
{
    const char c = 1;
    // Only async-signal-safe work here; the event loop picks it up.
    [[maybe_unused]] auto n = ::write(SignalPipe[1], &c, 1);
}

// Open messages run loops of their own, and a message is a window of its own: closing only the main window
// would leave the process waiting for an answer nobody gives. So every open message is cancelled first.
void CloseOpenMessages()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible())
            dialog->done(QDialog::Rejected);
    }
}

// Caught from the very start: a signal that arrives while the window is still being built waits in the pipe
// instead of killing the process before the settings are saved.
void CatchTerminationSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, SignalPipe) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// SIGTERM/SIGINT close the main window the normal way, so shutdown order and settings saving are kept.
void InstallTerminationHandler(QWidget* MainWindow)
{
    if (SignalPipe[0] < 0)
        return;
    auto* notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, MainWindow);
    QObject::connect(notifier, &QSocketNotifier::activated, MainWindow, [MainWindow, notifier] {
        char c;
        [[maybe_unused]] auto n = ::read(SignalPipe[0], &c, 1);
        notifier->setEnabled(false);
        CloseOpenMessages();
        MainWindow->close();
    });
}
} // namespace
#endif

int RunProgram(QApplication& App, const std::function<void(TDesktopView&)>& Started)
{
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_NUMERIC, "C");
    // Font names, combo box items and icon entries are never translated.
    InitGNUGetTextComponents();

    // Unattended runs (tests, scripted screenshots) answer every dialog with its first button and log it.
    if (qEnvironmentVariableIsSet("KELVANE_AUTO_ANSWER_DIALOGS"))
        SetMessagePresenter([](const TMessageRequest& Request) {
            qWarning("dialog: %s | %s", qUtf8Printable(Request.Title), qUtf8Printable(Request.Content));
            return 100;
        });

#ifdef Q_OS_UNIX
    CatchTerminationSignals();
#endif
    CreateSVGImagesRepository();
    CreateSVGWorkOrderImagesRepository();
    int result = 1;
    {
        TDesktopView view;
        // A start-up that could not create the work order folder has told the user; it ends here.
        if (view.IsCreated()) {
#ifdef Q_OS_UNIX
            InstallTerminationHandler(&view);
#endif
            view.show();
            if (Started)
                Started(view);
            result = App.exec();
        }
    }
    DestroySVGWorkOrderImagesRepository();
    DestroySVGImagesRepository();
    return result;
}
