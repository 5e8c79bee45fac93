/*
 * Starts the application, shows the main window and runs the event loop until it quits.
 */
#include "shell/DesktopView.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TDesktopView view;
    view.show();
    return app.exec();
}
