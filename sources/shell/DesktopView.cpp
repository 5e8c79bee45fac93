#include "shell/DesktopView.h"

TDesktopView::TDesktopView(QWidget* Parent) : QMainWindow(Parent) {}
