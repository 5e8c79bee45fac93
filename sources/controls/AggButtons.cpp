#include "controls/AggButtons.h"

#include "controls/SVGImagesRepository.h"

#include <QElapsedTimer>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>
#include <algorithm>

namespace {

// Monotonic millisecond tick; never 0, because 0 means "no press recorded".
uint64_t TickCount()
{
    static QElapsedTimer Timer;
    if (!Timer.isValid())
        Timer.start();
    return uint64_t(Timer.elapsed()) + 1;
}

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
    return QFontMetrics(Font).boundingRect(QRect(0, 0, 0, 0), Qt::AlignHCenter, Text).size();
}

QFont AggFontWithCellHeight(const QFont& Font, int CellHeight)
{
    QFont Result(Font);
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
    const double Scale = std::min(Width / IconSize.width(), Height / IconSize.height());
    const double FittedWidth = IconSize.width() * Scale;
    const double FittedHeight = IconSize.height() * Scale;
    const double Dx = (Width - FittedWidth) / 2;
    const double Dy = (Height - FittedHeight) / 2;
    const QRectF Content = Body.adjusted(InnerOffset, InnerOffset, -InnerOffset, -InnerOffset);
    double X = Content.left() + Dx;
    double Y = Content.top() + Dy;
    if (HasCaption && Position == tatpLeft)
        X = Content.left() + CaptionSize.width() + 6;
    else if (HasCaption && Position == tatpTop)
        Y = Content.top() + CaptionSize.height() + 6;
    Result.Size = QSize(int(FittedWidth), int(FittedHeight));
    Result.TopLeft = QPoint(int(X), int(Y));
    Result.Valid = !Result.Size.isEmpty();
    return Result;
}

QPoint AggCaptionTopLeft(const QSize& ControlSize, const QSize& TextSize, TAggTextPosition Position)
{
    const int W = ControlSize.width();
    const int H = ControlSize.height();
    const int TW = TextSize.width();
    const int TH = TextSize.height();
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
    return Triangle.intersected(AggOutlinePath(Body, std::max(0.0, BorderRadius - BorderSize)));
}

int AggChooseIcon(const TSVGIconImageCollection& Collection, bool Enabled, const QString& EnabledName,
                  const QString& DisabledName, const QColor& DisabledColor)
{
    if (Enabled)
        return Collection.IndexOf(EnabledName);
    const int Index = Collection.IndexOf(DisabledName);
    if (Index < 0 && DisabledColor.isValid())
        return Collection.IndexOf(EnabledName);
    return Index;
}

// ---------------------------------------------------------------------------------------------------------

TAggButton::TAggButton(QWidget* Parent) : QWidget(Parent), FSVGSupportReader(new QSvgRenderer(this))
{
    // Every pixel is painted from the off-screen image, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TAggButton::~TAggButton()
{
    SetAction(nullptr);
}

void TAggButton::BeginUpdate()
{
    ++FUpdateCount;
}

void TAggButton::EndUpdate()
{
    if (FUpdateCount == 0)
        return;
    --FUpdateCount;
    if (FUpdateCount == 0)
        Repaint();
}

void TAggButton::Repaint()
{
    update();
}

template <typename T> void TAggButton::Assign(T& Field, const T& Value, bool IconChanged)
{
    if (Field == Value)
        return;
    BeginUpdate();
    Field = Value;
    if (IconChanged)
        FSVGSupportChanged = true;
    EndUpdate();
}

void TAggButton::AssignSize(double& Field, double Value)
{
    if (Value < 0)
        return;
    Assign(Field, Value, false);
}

void TAggButton::SetButtonBorderColor(const QColor& Value)
{
    Assign(FButtonBorderColor, Value, false);
}

void TAggButton::SetButtonBorderColorTo(const QColor& Value)
{
    Assign(FButtonBorderColorTo, Value, false);
}

void TAggButton::SetButtonBorderOffset(double Value)
{
    AssignSize(FButtonBorderOffset, Value);
}

void TAggButton::SetButtonBorderRadius(double Value)
{
    AssignSize(FButtonBorderRadius, Value);
}

void TAggButton::SetButtonBorderSize(double Value)
{
    AssignSize(FButtonBorderSize, Value);
}

void TAggButton::SetButtonColor(const QColor& Value)
{
    Assign(FButtonColor, Value, false);
}

void TAggButton::SetButtonColorTo(const QColor& Value)
{
    Assign(FButtonColorTo, Value, false);
}

void TAggButton::SetButtonDecoratorEnabledColor(const QColor& Value)
{
    Assign(FButtonDecoratorEnabledColor, Value, false);
}

void TAggButton::SetButtonDecoratorDisabledColor(const QColor& Value)
{
    Assign(FButtonDecoratorDisabledColor, Value, false);
}

void TAggButton::SetButtonDecoratorType(TAggDecoratorType Value)
{
    Assign(FButtonDecoratorType, Value, false);
}

void TAggButton::SetButtonDownColor(const QColor& Value)
{
    Assign(FButtonDownColor, Value, false);
}

void TAggButton::SetButtonDownColorTo(const QColor& Value)
{
    Assign(FButtonDownColorTo, Value, false);
}

void TAggButton::SetButtonHotColor(const QColor& Value)
{
    Assign(FButtonHotColor, Value, false);
}

void TAggButton::SetButtonHotColorTo(const QColor& Value)
{
    Assign(FButtonHotColorTo, Value, false);
}

void TAggButton::SetButtonInnerOffset(double Value)
{
    AssignSize(FButtonInnerOffset, Value);
}

void TAggButton::SetCaptionDisabledColor(const QColor& Value)
{
    Assign(FCaptionDisabledColor, Value, false);
}

void TAggButton::SetCaptionEnabledColor(const QColor& Value)
{
    Assign(FCaptionEnabledColor, Value, false);
}

void TAggButton::SetCaptionPosition(TAggTextPosition Value)
{
    Assign(FCaptionPosition, Value, false);
}

void TAggButton::SetHideContents(bool Value)
{
    Assign(FHideContents, Value, true);
}

void TAggButton::SetImageCollection(const TSVGIconImageCollection* Value)
{
    Assign(FImageCollection, Value, true);
}

void TAggButton::SetImageDisabledColor(const QColor& Value)
{
    Assign(FImageDisabledColor, Value, true);
}

void TAggButton::SetImageDisabledName(const QString& Value)
{
    Assign(FImageDisabledName, Value, true);
}

void TAggButton::SetImageEnabledColor(const QColor& Value)
{
    Assign(FImageEnabledColor, Value, true);
}

void TAggButton::SetImageEnabledName(const QString& Value)
{
    Assign(FImageEnabledName, Value, true);
}

void TAggButton::SetShowCaption(bool Value)
{
    Assign(FShowCaption, Value, false);
}

void TAggButton::SetCaption(const QString& Value)
{
    Assign(FCaption, Value, false);
}

QColor TAggButton::Color() const
{
    return FColor.isValid() ? FColor : palette().color(QPalette::Window);
}

void TAggButton::SetColor(const QColor& Value)
{
    Assign(FColor, Value, false);
}

void TAggButton::SetFontColor(const QColor& Value)
{
    Assign(FFontColor, Value, false);
}

TAggButtonAction* TAggButton::Action() const
{
    return FActionLink != nullptr ? FActionLink->Action() : nullptr;
}

void TAggButton::SetAction(TAggButtonAction* Value)
{
    if (FActionLink != nullptr && FActionLink->Action() == Value)
        return;
    if (FActionLink == nullptr && Value == nullptr)
        return;
    delete FActionLink;
    FActionLink = nullptr;
    if (Value != nullptr) {
        FActionLink = new TAggButtonControlActionLink(this, Value);
        ActionChanged();
    }
}

void TAggButton::ActionChanged()
{
    const TAggButtonAction* Bound = Action();
    if (Bound == nullptr)
        return;
    BeginUpdate();
    SetCaption(Bound->text());
    setEnabled(Bound->isEnabled());
    // A button without a parent would become a window of its own if shown here.
    if (parentWidget() != nullptr || !Bound->isVisible())
        setVisible(Bound->isVisible());
    Repaint();
    EndUpdate();
}

void TAggButton::resizeEvent(QResizeEvent* Event)
{
    FSVGSupportChanged = true;
    QWidget::resizeEvent(Event);
}

void TAggButton::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    Repaint();
}

void TAggButton::changeEvent(QEvent* Event)
{
    if (Event->type() == QEvent::EnabledChange) {
        FSVGSupportChanged = true;
        Repaint();
    } else if (Event->type() == QEvent::FontChange || Event->type() == QEvent::PaletteChange) {
        Repaint();
    }
    QWidget::changeEvent(Event);
}

void TAggButton::enterEvent(QEnterEvent* Event)
{
    // Touch input moves no visible cursor, so a tap must not leave the button lit.
    if (!FMouseInControl && Event->pointingDevice()->type() != QInputDevice::DeviceType::TouchScreen) {
        FMouseInControl = true;
        Repaint();
    }
    QWidget::enterEvent(Event);
}

void TAggButton::leaveEvent(QEvent* Event)
{
    if (FMouseInControl) {
        FMouseInControl = false;
        Repaint();
    }
    QWidget::leaveEvent(Event);
}

void TAggButton::mousePressEvent(QMouseEvent* Event)
{
    FLongPressTimer = 0;
    FLongPressTimeReached = false;
    // Outside the rounded body the press belongs to nobody.
    if (!FClickablePath.isEmpty() && !FClickablePath.containsPoint(Event->position(), Qt::WindingFill)) {
        Event->accept();
        return;
    }
    emit mouseDown(Event->button(), Event->position());
    FLongPressTimer = TickCount();
    FMouseDown = true;
    Repaint();
}

void TAggButton::mouseMoveEvent(QMouseEvent* Event)
{
    emit mouseMoved(Event->position());
    Repaint();
}

void TAggButton::mouseReleaseEvent(QMouseEvent* Event)
{
    if (Event->button() == Qt::LeftButton) {
        FLongPressTimeReached =
            FLongPressTime != 0 && FLongPressTimer != 0 && FMouseDown && TickCount() - FLongPressTimer > FLongPressTime;
        if (FMouseDown && rect().contains(Event->position().toPoint())) {
            if (TAggButtonAction* Bound = Action())
                Bound->trigger();
            emit clicked();
        }
    }
    if (FMouseDown)
        emit mouseUp(Event->button(), Event->position());
    FLongPressTimeReached = false;
    FLongPressTimer = 0;
    FMouseDown = false;
    Repaint();
}

void TAggButton::paintEvent(QPaintEvent*)
{
    QPainter WindowPainter(this);
    try {
        PaintButton(WindowPainter);
    } catch (...) {
        // A failed paint leaves the previous picture; it must never take the window down.
    }
}

void TAggButton::PaintButton(QPainter& WindowPainter)
{
    const QSize ControlSize = size();
    if (ControlSize.isEmpty())
        return;
    if (FImage.size() != ControlSize)
        FImage = QImage(ControlSize, QImage::Format_ARGB32_Premultiplied);

    const double Offset = FButtonBorderOffset;
    QRectF R(Offset, Offset, ControlSize.width() - 2 * Offset, ControlSize.height() - 2 * Offset);
    FClickablePath.clear();

    QColor Background = Color();
    Background.setAlpha(255);
    FImage.fill(Background);

    const bool Enabled = isEnabled();
    QColor Start = FButtonColor;
    QColor End = FButtonColorTo;
    if (Enabled && FMouseDown) {
        Start = FButtonDownColor;
        End = FButtonDownColorTo;
    } else if (Enabled && FMouseInControl && FButtonHotColor.isValid()) {
        Start = FButtonHotColor;
        End = FButtonHotColorTo;
    }
    if (!Start.isValid())
        Start = Background;

    QPainter Painter(&FImage);
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.setPen(Qt::NoPen);

    if (FButtonBorderSize > 0 && FButtonBorderColor.isValid())
        Painter.fillPath(AggOutlinePath(R, FButtonBorderRadius), FButtonBorderColor);

    R.adjust(FButtonBorderSize, FButtonBorderSize, -FButtonBorderSize, -FButtonBorderSize);
    const QPainterPath Body = AggOutlinePath(R, FButtonBorderRadius < 1 ? 0 : FButtonBorderRadius - FButtonBorderSize);
    FClickablePath = Body.toFillPolygon();

    if (End.isValid()) {
        QLinearGradient Gradient(0, 0, 0, R.bottom());
        Gradient.setSpread(QGradient::RepeatSpread);
        Gradient.setColorAt(0, Start);
        Gradient.setColorAt(1, End);
        Painter.fillPath(Body, Gradient);
    } else {
        Painter.fillPath(Body, Start);
    }

    if (FHideContents) {
        Painter.end();
        WindowPainter.drawImage(0, 0, FImage);
        return;
    }

    if (FButtonDecoratorType == tadtRightTopTriangle) {
        const QColor Marker = Enabled ? FButtonDecoratorEnabledColor : FButtonDecoratorDisabledColor;
        if (Marker.isValid())
            Painter.fillPath(AggDecoratorPath(QSizeF(ControlSize), Offset, FButtonBorderSize, FButtonBorderRadius),
                             Marker);
    }

    const bool HasCaption = FShowCaption && !FCaption.isEmpty();
    TAggCaptionLayout Caption{font(), QSize(0, 0)};
    QString CaptionText;
    if (HasCaption) {
        CaptionText = AggCaptionText(FCaption);
        Caption = AggChooseCaptionFont(font(), CaptionText, R.width());
    }

    if (FImageCollection != nullptr) {
        const QColor IconColor = Enabled ? FImageEnabledColor : FImageDisabledColor;
        const int Index =
            AggChooseIcon(*FImageCollection, Enabled, FImageEnabledName, FImageDisabledName, FImageDisabledColor);
        TAggIconPlacement Place;
        if (Index >= 0) {
            const TSVGIconImageCollection::TItem& Item = FImageCollection->Item(Index);
            Place = AggPlaceIcon(R, FButtonInnerOffset, QSizeF(Item.Width, Item.Height), HasCaption, Caption.TextSize,
                                 FCaptionPosition);
            if (Place.Valid &&
                (FSVGSupportChanged || FSVGSupportImage.isNull() || FSVGSupportImage.size() != Place.Size)) {
                FSVGSupportReader->load(IconColor.isValid() ? AggRecolorSVG(Item.SVGText, IconColor) : Item.SVGText);
                FSVGSupportImage = QImage(Place.Size, QImage::Format_ARGB32_Premultiplied);
                FSVGSupportImage.fill(Qt::transparent);
                QPainter IconPainter(&FSVGSupportImage);
                IconPainter.setRenderHint(QPainter::Antialiasing);
                FSVGSupportReader->render(&IconPainter, QRectF(QPointF(0, 0), QSizeF(Place.Size)));
                FSVGSupportChanged = false;
            }
        }
        if (Place.Valid)
            Painter.drawImage(Place.TopLeft, FSVGSupportImage);
        else
            FSVGSupportChanged = true;
    } else {
        FSVGSupportImage = QImage();
    }
    Painter.end();

    WindowPainter.drawImage(0, 0, FImage);

    if (HasCaption) {
        QColor TextColor = Enabled ? FCaptionEnabledColor : FCaptionDisabledColor;
        if (!TextColor.isValid())
            TextColor = FFontColor;
        WindowPainter.setRenderHint(QPainter::TextAntialiasing);
        WindowPainter.setFont(Caption.Font);
        WindowPainter.setPen(TextColor);
        WindowPainter.drawText(
            QRect(AggCaptionTopLeft(ControlSize, Caption.TextSize, FCaptionPosition), Caption.TextSize),
            Qt::AlignCenter, CaptionText);
    }
}

// ---------------------------------------------------------------------------------------------------------

TAggButtonAction::TAggButtonAction(QObject* Parent) : QAction(Parent) {}

TAggButtonAction::TAggButtonAction(const QString& Text, QObject* Parent) : QAction(Text, Parent) {}

TAggButtonAction::~TAggButtonAction()
{
    const QList<TAggButtonControlActionLink*> Links = FLinks;
    FLinks.clear();
    for (TAggButtonControlActionLink* Link : Links) {
        Link->FAction = nullptr;
        Link->FClient->FActionLink = nullptr;
        delete Link;
    }
}

void TAggButtonAction::SetHideContents(bool Value)
{
    if (FHideContents == Value)
        return;
    // Each link compares its button with the value before the change.
    for (TAggButtonControlActionLink* Link : std::as_const(FLinks))
        Link->SetHideContents(Value);
    FHideContents = Value;
    emit changed();
}

void TAggButtonAction::SetShowCaption(bool Value)
{
    if (FShowCaption == Value)
        return;
    for (TAggButtonControlActionLink* Link : std::as_const(FLinks))
        Link->SetShowCaption(Value);
    FShowCaption = Value;
    emit changed();
}

bool TAggButtonAction::HandlesTarget(const QObject* Target) const
{
    return qobject_cast<const TAggButton*>(Target) != nullptr;
}

TAggButtonControlActionLink::TAggButtonControlActionLink(TAggButton* Client, TAggButtonAction* Action)
    : FClient(Client), FAction(Action)
{
    FAction->FLinks.append(this);
    FConnection = connect(FAction, &QAction::changed, FClient, [Client] { Client->ActionChanged(); });
}

TAggButtonControlActionLink::~TAggButtonControlActionLink()
{
    if (FAction != nullptr) {
        disconnect(FConnection);
        FAction->FLinks.removeAll(this);
    }
}

bool TAggButtonControlActionLink::IsHideContentsLinked() const
{
    return FAction != nullptr && FClient->HideContents() == FAction->HideContents();
}

bool TAggButtonControlActionLink::IsShowCaptionLinked() const
{
    return FAction != nullptr && FClient->ShowCaption() == FAction->ShowCaption();
}

void TAggButtonControlActionLink::SetHideContents(bool Value)
{
    if (IsHideContentsLinked())
        FClient->SetHideContents(Value);
}

void TAggButtonControlActionLink::SetShowCaption(bool Value)
{
    if (IsShowCaptionLinked())
        FClient->SetShowCaption(Value);
}
