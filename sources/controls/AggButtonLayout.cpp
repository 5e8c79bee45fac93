/*
 * Holds the pure geometry and resource rules behind painting the button: SVG recolouring, caption
 * escapes, measuring the caption and shrinking its font to fit, fitting the icon around the
 * caption, placing the caption, and building the outline and corner-marker paths. None of these
 * functions keeps state; each works only on its arguments. PaintButton in AggButtons.cpp calls
 * AggChooseCaptionFont before AggPlaceIcon and AggCaptionTopLeft, because both of those take the
 * caption size it returns.
 */
#include "controls/AggButtonLayout.h"

#include "controls/SVGImagesRepository.h"

#include <QFontMetrics>
#include <QStringList>
#include <algorithm>

namespace {

// First collects each distinct attribute text, from Prefix up to the next double quote, and only
// then replaces every occurrence of it. This way the text is not edited while it is being
// searched. Prefix matching ignores case, but the replacement is written with Prefix's own case.
// Example with digits "00ff00": fill="#FF0000" becomes fill="#00ff00". An attribute with no
// closing quote ends the scan.
void ReplaceAttributeColours(QString& Text, const QString& Prefix, const QString& Digits)
{
    QStringList Attributes;
    qsizetype Pos = Text.indexOf(Prefix, 0, Qt::CaseInsensitive);
    while (Pos >= 0) {
        const qsizetype End = Text.indexOf(QLatin1Char('"'), Pos + Prefix.size());
        if (End < 0)
            break;
        const QString Attribute = Text.mid(Pos, End - Pos + 1);
        if (!Attributes.contains(Attribute))
            Attributes.append(Attribute);
        Pos = Text.indexOf(Prefix, End + 1, Qt::CaseInsensitive);
    }
    const QString Replacement = Prefix + Digits + QLatin1Char('"');
    for (const QString& Attribute : std::as_const(Attributes))
        Text.replace(Attribute, Replacement, Qt::CaseInsensitive);
}

} // namespace

QByteArray AggRecolorSVG(const QByteArray& SVGText, const QColor& Color)
{
    const QRgb Rgb = Color.rgb();
    // Packs red, green and blue into six lower-case hex digits, padded with zeros; alpha is
    // dropped. For example, QColor(255, 128, 0) gives "ff8000".
    const QString Digits = QString::asprintf("%.6x", unsigned((qRed(Rgb) << 16) | (qGreen(Rgb) << 8) | qBlue(Rgb)));
    QString Text = QString::fromUtf8(SVGText);
    ReplaceAttributeColours(Text, QStringLiteral("fill=\"#"), Digits);
    ReplaceAttributeColours(Text, QStringLiteral("stroke=\"#"), Digits);
    return Text.toUtf8();
}

QString AggCaptionText(const QString& Caption)
{
    QString Text = Caption;
    Text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    return Text;
}

QSize AggMeasureText(const QFont& Font, const QString& Text)
{
    if (Text.isEmpty())
        return QSize(0, 0);
    // Measuring against an empty rectangle lets boundingRect grow to the text, so every line of a
    // multi-line caption is counted.
    return QFontMetrics(Font).boundingRect(QRect(0, 0, 0, 0), Qt::AlignHCenter, Text).size();
}

QFont AggFontWithCellHeight(const QFont& Font, int CellHeight)
{
    QFont Result(Font);
    // Starts at CellHeight pixels and steps down one pixel at a time until the font's line height
    // fits. It stops at 1 pixel even if that still does not fit. A CellHeight of 0 or less is
    // treated as 1.
    int Pixels = std::max(1, CellHeight);
    Result.setPixelSize(Pixels);
    while (Pixels > 1 && QFontMetrics(Result).height() > CellHeight) {
        --Pixels;
        Result.setPixelSize(Pixels);
    }
    return Result;
}

TAggCaptionLayout AggChooseCaptionFont(const QFont& Font, const QString& Text, double BodyWidth)
{
    TAggCaptionLayout Layout{Font, AggMeasureText(Font, Text)};
    if (BodyWidth - Layout.TextSize.width() >= 6)
        return Layout;
    // The tried sizes ignore the original font's size. Example: body 80 wide, text 76 wide leaves
    // 4 < 6, so heights 20, 19, … are tried until the text is at most 74 wide.
    for (int CellHeight = 20; CellHeight >= 1; --CellHeight) {
        const QFont Candidate = AggFontWithCellHeight(Font, CellHeight);
        const QSize Size = AggMeasureText(Candidate, Text);
        if (BodyWidth - Size.width() >= 6)
            return TAggCaptionLayout{Candidate, Size};
    }
    return Layout;
}

TAggIconPlacement AggPlaceIcon(const QRectF& Body, double InnerOffset, const QSizeF& IconSize, bool HasCaption,
                               const QSize& CaptionSize, TAggTextPosition Position)
{
    TAggIconPlacement Result;
    // The usable area is the body less the inner offset on both sides. The caption's extent plus a
    // 6-pixel gap is then taken off along the caption's axis. A centred caption takes no room.
    double Width = Body.width() - 2 * InnerOffset;
    double Height = Body.height() - 2 * InnerOffset;
    if (HasCaption) {
        if (Position == tatpLeft || Position == tatpRight)
            Width -= CaptionSize.width() + 6;
        else if (Position == tatpTop || Position == tatpBottom)
            Height -= CaptionSize.height() + 6;
    }
    if (Width <= 0 || Height <= 0 || IconSize.width() <= 0 || IconSize.height() <= 0)
        return Result;
    // One scale for both axes, chosen by the tighter axis, keeps the icon's aspect ratio. Example:
    // area 60x40 and icon 24x24 give scale min(2.5, 1.667) = 1.667, a fitted size of 40x40, Dx =
    // 10 and Dy = 0.
    const double Scale = std::min(Width / IconSize.width(), Height / IconSize.height());
    const double FittedWidth = IconSize.width() * Scale;
    const double FittedHeight = IconSize.height() * Scale;
    const double Dx = (Width - FittedWidth) / 2;
    const double Dy = (Height - FittedHeight) / 2;
    const QRectF Content = Body.adjusted(InnerOffset, InnerOffset, -InnerOffset, -InnerOffset);
    double X = Content.left() + Dx;
    double Y = Content.top() + Dy;
    // A left or top caption pushes the icon past the caption and its gap, dropping the centring on
    // that axis. For right and bottom captions the centring stays, since the room they take is at
    // the far end.
    if (HasCaption && Position == tatpLeft)
        X = Content.left() + CaptionSize.width() + 6;
    else if (HasCaption && Position == tatpTop)
        Y = Content.top() + CaptionSize.height() + 6;
    Result.Size = QSize(int(FittedWidth), int(FittedHeight));
    Result.TopLeft = QPoint(int(X), int(Y));
    // Truncating tiny fits can give a zero width or height; the placement is then invalid.
    Result.Valid = !Result.Size.isEmpty();
    return Result;
}

QPoint AggCaptionTopLeft(const QSize& ControlSize, const QSize& TextSize, TAggTextPosition Position)
{
    const int W = ControlSize.width();
    const int H = ControlSize.height();
    const int TW = TextSize.width();
    const int TH = TextSize.height();
    // Each caption sits 6 pixels from its edge and is centred on the other axis. Example: a
    // 100x100 control with 40x14 text at the bottom gives (30, 80).
    switch (Position) {
    case tatpCenter:
        return QPoint((W - TW) / 2, (H - TH) / 2);
    case tatpLeft:
        return QPoint(6, (H - TH) / 2);
    case tatpTop:
        return QPoint((W - TW) / 2, 6);
    case tatpRight:
        return QPoint(W - TW - 6, (H - TH) / 2);
    case tatpBottom:
        break;
    }
    // tatpBottom and any value not handled above both land at the bottom centre.
    return QPoint((W - TW) / 2, H - TH - 6);
}

QPainterPath AggOutlinePath(const QRectF& Rect, double Radius)
{
    QPainterPath Path;
    Path.setFillRule(Qt::WindingFill);
    if (Radius < 1)
        Path.addRect(Rect);
    else
        Path.addRoundedRect(Rect, Radius, Radius);
    return Path;
}

QPainterPath AggDecoratorPath(const QSizeF& ControlSize, double BorderOffset, double BorderSize, double BorderRadius)
{
    // The triangle's legs are 20% of the shorter control side. It sits in the top-right corner,
    // inside the offset and the ring. Example: a 50x40 control with offset 2 and border 1 gives S
    // = 8, I = 3 and points (39,3), (47,3), (47,11).
    const double S = 0.2 * std::min(ControlSize.width(), ControlSize.height());
    const double I = BorderSize + BorderOffset;
    const double Right = ControlSize.width() - I;
    QPainterPath Triangle;
    Triangle.setFillRule(Qt::WindingFill);
    Triangle.moveTo(Right - S, I);
    Triangle.lineTo(Right, I);
    Triangle.lineTo(Right, I + S);
    Triangle.closeSubpath();
    if (BorderRadius < 1)
        return Triangle;
    // Clipping by the body outline replaces the corner point with the body's arc.
    const QRectF Body(I, I, ControlSize.width() - 2 * I, ControlSize.height() - 2 * I);
    // The inner radius is BorderRadius less BorderSize, clamped at 0. This matches the body radius
    // that PaintButton fills, so the marker meets the drawn edge.
    return Triangle.intersected(AggOutlinePath(Body, std::max(0.0, BorderRadius - BorderSize)));
}

int AggChooseIcon(const TSVGIconImageCollection& Collection, bool Enabled, const QString& EnabledName,
                  const QString& DisabledName, const QColor& DisabledColor)
{
    if (Enabled)
        return Collection.IndexOf(EnabledName);
    // A disabled button with neither its own icon nor a disabled colour gets the collection's
    // not-found result, so no icon is drawn.
    const int Index = Collection.IndexOf(DisabledName);
    if (Index < 0 && DisabledColor.isValid())
        return Collection.IndexOf(EnabledName);
    return Index;
}
