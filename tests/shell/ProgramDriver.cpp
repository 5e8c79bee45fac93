// The real program with one scripted press of the connect button, for tests that need a message open in a
// program of its own. Prints "message open: <title>" once, when a modal message shows.
#include "shell/DesktopView.h"
#include "shell/Program.h"

#include "controls/AggButtons.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return RunProgram(app, [](TDesktopView& View) {
        auto* watch = new QTimer(&View);
        QObject::connect(watch, &QTimer::timeout, watch, [watch] {
            if (QWidget* message = QApplication::activeModalWidget()) {
                std::printf("message open: %s\n", qUtf8Printable(message->windowTitle()));
                std::fflush(stdout);
                watch->stop();
            }
        });
        watch->start(20);
        QTimer::singleShot(0, &View, [&View] { View.ConnectionAction->trigger(); });
    });
}
