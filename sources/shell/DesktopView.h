#pragma once

#include <QMainWindow>

class QLabel;

class TDesktopView : public QMainWindow
{
    Q_OBJECT

public:
    explicit TDesktopView(QWidget* Parent = nullptr);
};
