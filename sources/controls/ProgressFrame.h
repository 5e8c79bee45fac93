#pragma once

#include <QColor>
#include <QFrame>
#include <QImage>
#include <cstdint>

// Progress bar that can show more than 100 per cent: solid up to 100, a colour run beyond it.
class TProgressFrame : public QFrame
{
    Q_OBJECT

public:
    explicit TProgressFrame(QWidget* Parent = nullptr);

    int32_t BorderSize() const { return FBorderSize; }
    void SetBorderSize(int32_t Value);
    int32_t Max() const { return FMax; }
    void SetMax(int32_t Value);
    int32_t Min() const { return FMin; }
    void SetMin(int32_t Value);
    int32_t Position() const { return FPosition; }
    // Limited to Min..Max.
    void SetPosition(int32_t Value);
    bool TextVisible() const { return FTextVisible; }
    void SetTextVisible(bool Value);
    QColor ZoneAColor() const { return FZoneAColor; }
    void SetZoneAColor(const QColor& Value);
    QColor ZoneBColor() const { return FZoneBColor; }
    void SetZoneBColor(const QColor& Value);
    // Background inside the border; when not set, the palette's window colour.
    QColor Color() const;
    void SetColor(const QColor& Value);

    QRect ZoneARect() const { return FZoneARect; }
    QRect ZoneBRect() const { return FZoneBRect; }
    // The pre-rendered run beyond 100 per cent; null unless Max is above 100.
    const QImage& ZoneBGradientBitmap() const { return FZoneBGradientBitmap; }
    QWidget* ProgressBox() const { return FProgressBox; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void UpdateZones();
    void ProgressBoxPaint();
    void Changed();

    int32_t FBorderSize = 1;
    int32_t FMax = 100;
    int32_t FMin = 0;
    int32_t FPosition = 50;
    QWidget* FProgressBox;
    bool FTextVisible = true;
    QColor FZoneAColor{246, 220, 198};
    QRect FZoneARect;
    QColor FZoneBColor{244, 110, 0};
    QImage FZoneBGradientBitmap;
    QRect FZoneBRect;
    QColor FColor;
};
