/*
 * Implements the button widget, its action and the link between them. Each setter brackets its
 * change with BeginUpdate/EndUpdate, so callers can group many setters and get one repaint request
 * from the outermost EndUpdate. Changes that affect the icon also mark the cached icon raster
 * stale. Mouse events track the hot and pressed states and long-press timing. Each paint renders
 * body, marker and icon into an off-screen image, copies it to the window, then draws the caption
 * on top. Each action keeps a list of its links; each link forwards the action's changed signal to
 * its button's ActionChanged.
 */
#include "controls/AggButtons.h"

#include "controls/SVGImagesRepository.h"
#include "controls/TickCount.h"

#include <QEnterEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>
#include <algorithm>

namespace {
// The press tick; never 0, because 0 means "no press recorded".
uint32_t PressTick()
{
    return std::max<uint32_t>(GetTickCount(), 1);
}
} // namespace

// The renderer has the widget as its QObject parent, so it is deleted together with the button.
TAggButton::TAggButton(QWidget* Parent) : QWidget(Parent), FSVGSupportReader(new QSvgRenderer(this))
{
    // Every pixel is painted from the off-screen image, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TAggButton::~TAggButton()
{
    // Unbinding deletes the link, which removes itself from the action's list, so the action keeps
    // no pointer to this destroyed button.
    SetAction(nullptr);
}

void TAggButton::BeginUpdate()
{
    ++FUpdateCount;
}

void TAggButton::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate is ignored. With nested calls (Begin, Begin,
    // End, End) only the second End repaints.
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
    // An unchanged value returns early, so it neither repaints nor marks the icon stale.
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
    // Negative sizes are dropped silently, keeping the field's previous value.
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
    // Rebinding to the same action, or unbinding a button that has no action, does nothing.
    // Otherwise the old link goes first, and a new binding pulls the action's state at once.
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
    // SetCaption's own EndUpdate runs at depth 1, so it does not repaint. Repaint only calls
    // update(), which Qt merges into one pending paint anyway.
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
    // The icon raster is fitted to the body, so any resize forces it to be rendered again.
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
        // The enabled state selects both the icon and its colour, so the cached raster has to be
        // rebuilt.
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
    // Long-press state is reset on every press. A press outside the body leaves FMouseDown false,
    // so the matching release emits neither clicked nor mouseUp. Before the first paint the path
    // is empty and the whole widget takes presses.
    FLongPressTimer = 0;
    FLongPressTimeReached = false;
    // Outside the rounded body the press belongs to nobody.
    if (!FClickablePath.isEmpty() && !FClickablePath.containsPoint(Event->position(), Qt::WindingFill)) {
        Event->accept();
        return;
    }
    emit mouseDown(Event->button(), Event->position());
    FLongPressTimer = PressTick();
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
        // Unsigned subtraction survives the tick counter wrapping. For example, a press at
        // 4294967000 and a release at 200 gives 496 ms. The flag is set before clicked is emitted
        // so handlers can read it, and it is cleared again below.
        FLongPressTimeReached = FLongPressTime != 0 && FLongPressTimer != 0 && FMouseDown &&
                                uint32_t(GetTickCount() - FLongPressTimer) > FLongPressTime;
        // Only the widget rectangle is checked here, not the body outline. The bound action is
        // triggered before clicked is emitted.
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
    // The off-screen image is reallocated only when the control's size changes.
    if (FImage.size() != ControlSize)
        FImage = QImage(ControlSize, QImage::Format_ARGB32_Premultiplied);

    const double Offset = FButtonBorderOffset;
    QRectF R(Offset, Offset, ControlSize.width() - 2 * Offset, ControlSize.height() - 2 * Offset);
    FClickablePath.clear();

    QColor Background = Color();
    // Alpha is forced to opaque because WA_OpaquePaintEvent means nothing behind the widget is
    // drawn first.
    Background.setAlpha(255);
    FImage.fill(Background);

    const bool Enabled = isEnabled();
    QColor Start = FButtonColor;
    QColor End = FButtonColorTo;
    // Colour priority is: pressed, then hot (only when a hot colour is set), then normal. A
    // disabled button always uses the normal colours. An invalid start colour falls back to the
    // background, and an invalid end colour means a flat fill.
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

    // The ring is the whole outline filled with the border colour. The body, drawn over it inset
    // by the border size, leaves only the ring visible.
    if (FButtonBorderSize > 0 && FButtonBorderColor.isValid())
        Painter.fillPath(AggOutlinePath(R, FButtonBorderRadius), FButtonBorderColor);

    R.adjust(FButtonBorderSize, FButtonBorderSize, -FButtonBorderSize, -FButtonBorderSize);
    // The body radius shrinks by the border size so the two arcs stay concentric. For example,
    // radius 8 with border 2 gives 6.
    const QPainterPath Body = AggOutlinePath(R, FButtonBorderRadius < 1 ? 0 : FButtonBorderRadius - FButtonBorderSize);
    // Stored before the hidden-contents return, so hit testing follows this paint's body in every
    // case.
    FClickablePath = Body.toFillPolygon();

    if (End.isValid()) {
        // The gradient runs vertically from y 0, not from the body top, down to the body's bottom.
        QLinearGradient Gradient(0, 0, 0, R.bottom());
        Gradient.setSpread(QGradient::RepeatSpread);
        Gradient.setColorAt(0, Start);
        Gradient.setColorAt(1, End);
        Painter.fillPath(Body, Gradient);
    } else {
        Painter.fillPath(Body, Start);
    }

    // Hidden contents keep the body and ring but skip the marker, icon and caption.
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
        // The font is chosen before the icon is placed, because AggPlaceIcon needs the measured
        // caption size. The width used is the body's width inside the ring.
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
            // The icon is re-rendered only when it is marked stale, missing, or of a different
            // size. Recolouring is applied to the SVG text before it is loaded.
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
        // Without a collection the cached raster is dropped.
        FSVGSupportImage = QImage();
    }
    Painter.end();

    WindowPainter.drawImage(0, 0, FImage);

    // The caption is drawn on the window after the image is copied, so the text lies over the body
    // and icon.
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
    // The list is copied and cleared first, so the loop does not run over a list that link
    // destructors would edit. Clearing each link's FAction makes its destructor skip disconnecting
    // and list removal. Clearing the button's FActionLink stops it using the deleted link.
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
    // Assigned only after the loop. Example: with the action false, a button still false is linked
    // and becomes true, while a button the user set true is left alone.
    FHideContents = Value;
    emit changed();
}

void TAggButtonAction::SetShowCaption(bool Value)
{
    if (FShowCaption == Value)
        return;
    for (TAggButtonControlActionLink* Link : std::as_const(FLinks))
        Link->SetShowCaption(Value);
    // Set after the loop for the same reason as in SetHideContents.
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
    // Registering lets the action's destructor find and detach this link.
    FAction->FLinks.append(this);
    // With FClient as the context object, Qt drops the connection if the button is destroyed
    // first.
    FConnection = connect(FAction, &QAction::changed, FClient, [Client] { Client->ActionChanged(); });
}

TAggButtonControlActionLink::~TAggButtonControlActionLink()
{
    // FAction is null only when the action's destructor has already detached this link.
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
