#pragma once

#include <QColor>
#include <QWidget>
#include <cstdint>

enum TGradientDirection : uint8_t
{
    gdHorizontal,
    gdVertical
};

// Paints a two- or three-colour linear gradient over its whole area.
class TCustomGradientArea : public QWidget
{
    Q_OBJECT

public:
    explicit TCustomGradientArea(QWidget* Parent = nullptr);

    QColor Color() const { return FColor; }
    void SetColor(const QColor& Value);
    // Not set (an invalid colour) means no middle stop even while ColorMiddleEnabled is true.
    QColor ColorMiddle() const { return FColorMiddle; }
    void SetColorMiddle(const QColor& Value);
    bool ColorMiddleEnabled() const { return FColorMiddleEnabled; }
    void SetColorMiddleEnabled(bool Value);
    QColor ColorTo() const { return FColorTo; }
    void SetColorTo(const QColor& Value);
    TGradientDirection Direction() const { return FDirection; }
    void SetDirection(TGradientDirection Value);

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    template <typename T> void Assign(T& Field, const T& Value);

    QColor FColor{Qt::black};
    QColor FColorMiddle;
    bool FColorMiddleEnabled = true;
    QColor FColorTo{Qt::black};
    TGradientDirection FDirection = gdHorizontal;
};

class TGradientArea : public TCustomGradientArea
{
    Q_OBJECT

public:
    using TCustomGradientArea::TCustomGradientArea;
};

// Fills Rect with a linear gradient whose first and last pixel rows (or columns) are exactly From and To.
void FillLinearGradient(QPainter& Painter, const QRect& Rect, const QColor& From, const QColor& To,
                        TGradientDirection Direction);
