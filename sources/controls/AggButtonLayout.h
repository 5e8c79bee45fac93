#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPoint>
#include <QRectF>
#include <QSize>
#include <QString>
#include <cstdint>

class TSVGIconImageCollection;

enum TAggTextPosition : uint8_t
{
    tatpCenter,
    tatpLeft,
    tatpTop,
    tatpRight,
    tatpBottom
};

enum TAggDecoratorType : uint8_t
{
    tadtNone,
    tadtRightTopTriangle
};

// Layout rules of the button (where caption, icon and outline go, which font, which icon in which colour),
// kept apart from its painting so they can be checked on their own.

// Forces one colour on an SVG: every fill="#..." and stroke="#..." attribute takes it; other colour forms stay.
QByteArray AggRecolorSVG(const QByteArray& SVGText, const QColor& Color);

// The caption as drawn: the two characters backslash and n become a line break.
QString AggCaptionText(const QString& Caption);

// Size of a centred, multi-line text.
QSize AggMeasureText(const QFont& Font, const QString& Text);

// The font of the same face whose line (cell) height is at most CellHeight pixels.
QFont AggFontWithCellHeight(const QFont& Font, int CellHeight);

struct TAggCaptionLayout
{
    QFont Font;
    QSize TextSize;
};

// Keeps the font when the text leaves 6 pixels of the body free, else the largest cell height from 20 down
// to 1 that does; when none does, the original font.
TAggCaptionLayout AggChooseCaptionFont(const QFont& Font, const QString& Text, double BodyWidth);

struct TAggIconPlacement
{
    bool Valid = false;
    QSize Size;     // fitted size, truncated
    QPoint TopLeft; // in control coordinates, truncated
};

// Fits an icon of the given intrinsic size into the body less the inner offset and the caption's room.
TAggIconPlacement AggPlaceIcon(const QRectF& Body, double InnerOffset, const QSizeF& IconSize, bool HasCaption,
                               const QSize& CaptionSize, TAggTextPosition Position);

// Top-left corner of the caption's text rectangle in the control.
QPoint AggCaptionTopLeft(const QSize& ControlSize, const QSize& TextSize, TAggTextPosition Position);

// A rectangle when Radius is below 1, else a rounded rectangle.
QPainterPath AggOutlinePath(const QRectF& Rect, double Radius);

// The top-right corner marker; on rounded outlines it follows the body's arc.
QPainterPath AggDecoratorPath(const QSizeF& ControlSize, double BorderOffset, double BorderSize, double BorderRadius);

// Index of the icon to draw in the current state, -1 for none. A disabled button without its own icon falls
// back to the enabled one only when a disabled colour is set.
int AggChooseIcon(const TSVGIconImageCollection& Collection, bool Enabled, const QString& EnabledName,
                  const QString& DisabledName, const QColor& DisabledColor);
