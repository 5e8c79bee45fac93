/*
 * Paints a progress bar that can go past 100 per cent. The frame owns a child widget,
 * FProgressBox, that covers its contents rect, and the frame paints that child through its own
 * event filter. Most setters store the value and call Changed, which recomputes the zone
 * rectangles and the pre-rendered gradient in UpdateZones and then asks for a repaint. Up to 100
 * the bar is one solid fill. With Max above 100, a position past 100 adds a strip of the gradient
 * after the 100 per cent mark.
 */
#include "controls/ProgressFrame.h"

#include "controls/GradientArea.h"

#include <QEvent>
#include <QPainter>

TProgressFrame::TProgressFrame(QWidget* Parent) : QFrame(Parent), FProgressBox(new QWidget(this))
{
    resize(121, 17);
    UpdateZones();
    FProgressBox->setGeometry(contentsRect());
    // The filter returns true for paint events, so the child is drawn only by ProgressBoxPaint.
    FProgressBox->installEventFilter(this);
}

void TProgressFrame::Changed()
{
    UpdateZones();
    FProgressBox->update();
}

void TProgressFrame::SetBorderSize(int32_t Value)
{
    if (Value < 0 || Value == FBorderSize)
        return;
    FBorderSize = Value;
    Changed();
}

void TProgressFrame::SetMax(int32_t Value)
{
    if (Value == FMax)
        return;
    FMax = Value;
    Changed();
}

void TProgressFrame::SetMin(int32_t Value)
{
    if (Value == FMin)
        return;
    FMin = Value;
    Changed();
}

void TProgressFrame::SetPosition(int32_t Value)
{
    if (Value == FPosition)
        return;
    // Capped at Max first, then raised to Min, so when Min is above Max the result is Min.
    FPosition = std::max(std::min(Value, FMax), FMin);
    Changed();
}

void TProgressFrame::SetTextVisible(bool Value)
{
    if (Value == FTextVisible)
        return;
    FTextVisible = Value;
    // The text does not change the zones, so only a repaint is needed.
    FProgressBox->update();
}

void TProgressFrame::SetZoneAColor(const QColor& Value)
{
    if (Value == FZoneAColor)
        return;
    FZoneAColor = Value;
    Changed();
}

void TProgressFrame::SetZoneBColor(const QColor& Value)
{
    if (Value == FZoneBColor)
        return;
    FZoneBColor = Value;
    Changed();
}

QColor TProgressFrame::Color() const
{
    return FColor.isValid() ? FColor : palette().color(QPalette::Window);
}

void TProgressFrame::SetColor(const QColor& Value)
{
    if (Value == FColor)
        return;
    FColor = Value;
    FProgressBox->update();
}

void TProgressFrame::resizeEvent(QResizeEvent* Event)
{
    QFrame::resizeEvent(Event);
    FProgressBox->setGeometry(contentsRect());
    // The run beyond 100 per cent is sized from the client area, so a new size needs a new one.
    UpdateZones();
}

bool TProgressFrame::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == FProgressBox && Event->type() == QEvent::Paint) {
        ProgressBoxPaint();
        return true;
    }
    return QFrame::eventFilter(Watched, Event);
}

void TProgressFrame::UpdateZones()
{
    const int CW = contentsRect().width();
    const int CH = contentsRect().height();
    const int B = FBorderSize;
    FZoneBGradientBitmap = QImage();
    if (FMax > 100) {
        // Kept as left, top, right, bottom edges, as the bar's arithmetic uses them.
        const int ZoneARight = (CW * 100 - B * 200) / FMax;
        const int ZoneABottom = CH - 2 * B;
        FZoneARect = QRect(QPoint(B, B), QPoint(ZoneARight - 1, ZoneABottom - 1));
        FZoneBRect = QRect(0, 0, CW - B - ZoneARight + 1, ZoneABottom);
        if (!FZoneBRect.isEmpty()) {
            // The gradient is drawn once here at zone B's size and reused by every paint.
            FZoneBGradientBitmap = QImage(FZoneBRect.size(), QImage::Format_RGB32);
            QPainter Painter(&FZoneBGradientBitmap);
            FillLinearGradient(Painter, FZoneBRect, FZoneAColor, FZoneBColor, gdHorizontal);
        }
    } else {
        FZoneARect = QRect(B, B, CW - 2 * B, CH - 2 * B);
        FZoneBRect = QRect();
    }
}

void TProgressFrame::ProgressBoxPaint()
{
    QPainter Painter(FProgressBox);
    const QRect R = FProgressBox->rect();
    const int B = FBorderSize;
    Painter.fillRect(R, palette().color(QPalette::Dark));
    // Inner rectangle as left, top, right, bottom edges (right and bottom exclusive).
    const int Left = R.left() + B;
    const int Top = R.top() + B;
    const int Right = R.left() + R.width() - B;
    const int Bottom = R.top() + R.height() - B;
    const QRect Inner(QPoint(Left, Top), QPoint(Right - 1, Bottom - 1));
    Painter.fillRect(Inner, Color());

    if (FMax > 0 && FPosition > 0 && Right > Left) {
        int BarRight = 0;
        if (FPosition > 100 && FMax > 100) {
            // X100 is where 100 per cent falls. Example: Right 118, Max 200, Position 150: X100 =
            // 59, XP = 59 * 150 / 100 = 88, so 29 gradient columns are drawn.
            const int X100 = Right * 100 / FMax;
            // A position left above a lowered Max ends at the bar's end, never past the run.
            const int XP = std::min(Right, int(qint64(Right - X100) * FPosition / (FMax - 100)));
            const int Columns = std::min(XP - X100, int(FZoneBGradientBitmap.width()) - 1);
            if (!FZoneBGradientBitmap.isNull() && Columns > 0)
                Painter.drawImage(QRect(X100, Top, Columns, Bottom - Top), FZoneBGradientBitmap,
                                  QRect(1, 0, Columns, FZoneBGradientBitmap.height()));
            // The solid fill stops at the 100 per cent mark and the gradient strip lies beyond it.
            BarRight = X100;
        } else {
            // Above 100 with a scale of 100 or less there is no run to show: the bar is simply full.
            BarRight = int(qint64(Right) * std::min(FPosition, std::max(FMax, 1)) / FMax);
        }
        BarRight = std::min(BarRight, Right);
        if (BarRight > Left)
            Painter.fillRect(QRect(QPoint(Left, Top), QPoint(BarRight - 1, Bottom - 1)), FZoneAColor);
    }

    if (FTextVisible) {
        QFont Font = font();
        // The text turns bold once the position is above 100.
        Font.setBold(FPosition > 100);
        Painter.setFont(Font);
        Painter.setPen(palette().color(QPalette::WindowText));
        Painter.drawText(Inner, Qt::AlignCenter | Qt::TextSingleLine, QString::asprintf("%d%%", FPosition));
    }
}
