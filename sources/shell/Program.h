#pragma once

#include <functional>

class QApplication;
class TDesktopView;

// The whole program inside an existing application object: number format, translation set-up, icon
// repositories, the main window, the message loop and the orderly end (also on SIGTERM and SIGINT).
// Started runs once the window is shown; the program itself passes nothing, test drivers script it.
int RunProgram(QApplication& App, const std::function<void(TDesktopView&)>& Started = {});
