#pragma once

#include "views/ViewFrame.h"

#include <array>
#include <functional>

class QLabel;
class TAggButton;
class TAPITCPEngineClient;
class THTMLLabel;
class TProgressFrame;

// The live dashboard strip of the machine page: positions, velocities, work origin, spindle, coolant,
// tool, program timings, controller state and overrides. Read-only: it never sends a command.
class TMachineInfoFrame : public TViewFrame
{
    Q_OBJECT

public:
    TMachineInfoFrame(QWidget* Owner, TAPITCPEngineClient& APIEngineClient);

    void UpdateTheme() override;
    void UpdateObjects() override;

    // The millisecond counter behind the spindle blink; tests replace it.
    std::function<uint32_t()> TickCounter;

    // Value labels by column (machine, work, velocity, work origin) and axis X..C.
    std::array<std::array<QLabel*, 6>, 4> AxisValues{};
    QLabel* VELIValue = nullptr;
    QLabel* SPNRValue = nullptr;
    QLabel* AWOLabel = nullptr;
    THTMLLabel* TOLValue = nullptr;
    TAggButton* Main01Button = nullptr;
    TAggButton* Main02Button = nullptr;
    TAggButton* Main03Button = nullptr;
    TAggButton* Main04Button = nullptr;
    QLabel* FileNameValue = nullptr;
    QLabel* FileTimingsValue = nullptr;
    TProgressFrame* FileTimingsProgress = nullptr;
    QLabel* SpindleStatusValue = nullptr;
    QLabel* MachineStateValue = nullptr;
    // Jog, Spindle, Fast, Feed, Feed CSM1, Feed CSM2, Plasma PWR, Plasma V.
    std::array<TProgressFrame*, 8> OverrideBars{};

protected:
    void RetranslateEvent(QObject* Sender) override;

private:
    QLabel* AddValue(int Left, int Top);
    // A label in its room; a fixed text (not empty) is translated and shrunk to fit the room's width.
    QLabel* AddText(const QString& Text, const QRect& Room, int PixelSize, bool Bold);
    // Gives every fixed text the largest size up to its own that fits, shared within its group.
    void FitFixedTexts();
    TAggButton* AddDeviceButton(int Left, int Top);

    TAPITCPEngineClient& FAPIEngineClient;
    struct TFixedText
    {
        QLabel* Label;
        QString Text;  // English
        int PixelSize; // designed size, the largest it takes
    };
    QList<TFixedText> FFixedTexts;
    QList<QList<QLabel*>> FSharedSizeGroups;
    QString FWorkOriginSuffix;
};
