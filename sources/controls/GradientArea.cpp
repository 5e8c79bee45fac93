/*
 * Paints linear gradients. FillLinearGradient fills one rectangle between two colours.
 * TCustomGradientArea uses it to cover the whole widget, split into two halves meeting at the
 * middle colour when that colour is enabled and valid. Every setter goes through Assign, which
 * stores a changed value and schedules a repaint, so setting an equal value triggers no paint.
 */
#include "controls/GradientArea.h"

#include <QLinearGradient>
#include <QPainter>

void FillLinearGradient(QPainter& Painter, const QRect& Rect, const QColor& From, const QColor& To,
                        TGradientDirection Direction)
{
    // A half of a 1-pixel widget ends at -1 and is therefore empty, so nothing is painted there.
    if (Rect.isEmpty())
        return;
    // Stops on the centres of the first and last pixel, so both ends show their colour exactly.
    const QRectF R(Rect);
    // A QRectF's right edge is left + width. For x 0 and width 10, the stops fall at 0.5 and 9.5,
    // the centres of pixels 0 and 9.
    QLinearGradient Gradient = Direction == gdHorizontal ? QLinearGradient(R.left() + 0.5, 0, R.right() - 0.5, 0)
                                                         : QLinearGradient(0, R.top() + 0.5, 0, R.bottom() - 0.5);
    Gradient.setColorAt(0, From);
    Gradient.setColorAt(1, To);
    Painter.fillRect(Rect, Gradient);
}

TCustomGradientArea::TCustomGradientArea(QWidget* Parent) : QWidget(Parent)
{
    // The paint event fills every pixel, so Qt skips erasing the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// update() only schedules a paint, and is skipped when the value is unchanged.
template <typename T> void TCustomGradientArea::Assign(T& Field, const T& Value)
{
    if (Field == Value)
        return;
    Field = Value;
    update();
}

void TCustomGradientArea::SetColor(const QColor& Value)
{
    Assign(FColor, Value);
}

void TCustomGradientArea::SetColorMiddle(const QColor& Value)
{
    Assign(FColorMiddle, Value);
}

void TCustomGradientArea::SetColorMiddleEnabled(bool Value)
{
    Assign(FColorMiddleEnabled, Value);
}

void TCustomGradientArea::SetColorTo(const QColor& Value)
{
    Assign(FColorTo, Value);
}

void TCustomGradientArea::SetDirection(TGradientDirection Value)
{
    Assign(FDirection, Value);
}

void TCustomGradientArea::paintEvent(QPaintEvent*)
{
    QPainter Painter(this);
    const int CW = width();
    const int CH = height();
    // For width 11 the left half spans pixels 0–4 and the right half 5–10, both meeting at
    // FColorMiddle.
    if (FColorMiddleEnabled && FColorMiddle.isValid()) {
        if (FDirection == gdHorizontal) {
            FillLinearGradient(Painter, QRect(QPoint(0, 0), QPoint(CW / 2 - 1, CH - 1)), FColor, FColorMiddle,
                               FDirection);
            FillLinearGradient(Painter, QRect(QPoint(CW / 2, 0), QPoint(CW - 1, CH - 1)), FColorMiddle, FColorTo,
                               FDirection);
        } else {
            FillLinearGradient(Painter, QRect(QPoint(0, 0), QPoint(CW - 1, CH / 2 - 1)), FColor, FColorMiddle,
                               FDirection);
            FillLinearGradient(Painter, QRect(QPoint(0, CH / 2), QPoint(CW - 1, CH - 1)), FColorMiddle, FColorTo,
                               FDirection);
        }
    } else {
        FillLinearGradient(Painter, rect(), FColor, FColorTo, FDirection);
    }
}
