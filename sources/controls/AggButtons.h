/*
 * Declares an owner-drawn button widget, an action subclass for it, and the link object joining
 * them. A button holds at most one link, created by SetAction and deleted on rebinding or
 * destruction. The action keeps a list of its links, and each link holds raw pointers to both its
 * button and its action. The action's destructor clears those pointers; the button's destructor
 * deletes its link. Layout rules come from AggButtonLayout.h, while the private fields hold paint
 * caches such as the off-screen image, the icon raster and the hit-test polygon.
 */
#pragma once

#include "controls/AggButtonLayout.h"

#include <QAction>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include <QPolygonF>
#include <QSvgRenderer>
#include <QWidget>
#include <cstdint>

class TSVGIconImageCollection;
class TAggButtonAction;
class TAggButtonControlActionLink;

// Square command button drawn off-screen: body with optional ring and gradient, SVG icon, caption, corner marker.
// Colours use an invalid QColor for "not set".
class TAggButton : public QWidget
{
    Q_OBJECT

public:
    explicit TAggButton(QWidget* Parent = nullptr);
    ~TAggButton() override;

    // A counted pair: only the outermost EndUpdate requests a repaint, and an extra EndUpdate is
    // ignored.
    void BeginUpdate();
    void EndUpdate();

    QColor ButtonBorderColor() const { return FButtonBorderColor; }
    void SetButtonBorderColor(const QColor& Value);
    QColor ButtonBorderColorTo() const { return FButtonBorderColorTo; }
    void SetButtonBorderColorTo(const QColor& Value);
    double ButtonBorderOffset() const { return FButtonBorderOffset; }
    // The setters for offset, radius, size and inner offset ignore negative values.
    void SetButtonBorderOffset(double Value);
    double ButtonBorderRadius() const { return FButtonBorderRadius; }
    // A radius below 1 draws square corners; otherwise it is the outer radius of the ring.
    void SetButtonBorderRadius(double Value);
    double ButtonBorderSize() const { return FButtonBorderSize; }
    void SetButtonBorderSize(double Value);
    QColor ButtonColor() const { return FButtonColor; }
    void SetButtonColor(const QColor& Value);
    QColor ButtonColorTo() const { return FButtonColorTo; }
    void SetButtonColorTo(const QColor& Value);
    QColor ButtonDecoratorEnabledColor() const { return FButtonDecoratorEnabledColor; }
    void SetButtonDecoratorEnabledColor(const QColor& Value);
    QColor ButtonDecoratorDisabledColor() const { return FButtonDecoratorDisabledColor; }
    void SetButtonDecoratorDisabledColor(const QColor& Value);
    TAggDecoratorType ButtonDecoratorType() const { return FButtonDecoratorType; }
    void SetButtonDecoratorType(TAggDecoratorType Value);
    QColor ButtonDownColor() const { return FButtonDownColor; }
    void SetButtonDownColor(const QColor& Value);
    QColor ButtonDownColorTo() const { return FButtonDownColorTo; }
    void SetButtonDownColorTo(const QColor& Value);
    QColor ButtonHotColor() const { return FButtonHotColor; }
    void SetButtonHotColor(const QColor& Value);
    QColor ButtonHotColorTo() const { return FButtonHotColorTo; }
    void SetButtonHotColorTo(const QColor& Value);
    double ButtonInnerOffset() const { return FButtonInnerOffset; }
    void SetButtonInnerOffset(double Value);
    QColor CaptionDisabledColor() const { return FCaptionDisabledColor; }
    void SetCaptionDisabledColor(const QColor& Value);
    QColor CaptionEnabledColor() const { return FCaptionEnabledColor; }
    void SetCaptionEnabledColor(const QColor& Value);
    TAggTextPosition CaptionPosition() const { return FCaptionPosition; }
    void SetCaptionPosition(TAggTextPosition Value);
    bool HideContents() const { return FHideContents; }
    // When set, only the body and ring are painted.
    void SetHideContents(bool Value);
    const TSVGIconImageCollection* ImageCollection() const { return FImageCollection; }
    // The collection is not owned. It is dereferenced on every paint while set, so it has to stay
    // alive until it is unset or the button is gone.
    void SetImageCollection(const TSVGIconImageCollection* Value);
    QColor ImageDisabledColor() const { return FImageDisabledColor; }
    void SetImageDisabledColor(const QColor& Value);
    QString ImageDisabledName() const { return FImageDisabledName; }
    void SetImageDisabledName(const QString& Value);
    QColor ImageEnabledColor() const { return FImageEnabledColor; }
    void SetImageEnabledColor(const QColor& Value);
    QString ImageEnabledName() const { return FImageEnabledName; }
    void SetImageEnabledName(const QString& Value);
    uint32_t LongPressTime() const { return FLongPressTime; }
    // Assigned directly, with no repaint; 0 turns off long-press detection.
    void SetLongPressTime(uint32_t Value) { FLongPressTime = Value; }
    bool ShowCaption() const { return FShowCaption; }
    void SetShowCaption(bool Value);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& Value);
    // Background around the body; when not set, the window colour of the palette (inherited from the parent).
    QColor Color() const;
    void SetColor(const QColor& Value);
    // Caption colour when no state colour is set.
    QColor FontColor() const { return FFontColor; }
    void SetFontColor(const QColor& Value);

    TAggButtonAction* Action() const;
    // Binds the button to an action (nullptr unbinds): it follows the action's text, enabled state and
    // visibility, and a click triggers the action.
    void SetAction(TAggButtonAction* Value);
    // Null while the button is unbound.
    TAggButtonControlActionLink* ActionLink() const { return FActionLink; }

    // Whether the last left-button release came after more than LongPressTime; readable from clicked().
    bool LongPressTimeReached() const { return FLongPressTimeReached; }
    // Stays false for touch input, which never sets the hot state.
    bool IsHot() const { return FMouseInControl; }
    bool IsPressed() const { return FMouseDown; }
    // Body outline of the last paint, used for hit testing; empty before the first paint.
    const QPolygonF& ClickablePath() const { return FClickablePath; }

signals:
    void clicked();
    void mouseDown(Qt::MouseButton Button, const QPointF& Position);
    void mouseMoved(const QPointF& Position);
    void mouseUp(Qt::MouseButton Button, const QPointF& Position);

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    friend class TAggButtonControlActionLink;
    friend class TAggButtonAction;

    // Shared by all setters; IconChanged marks the cached icon raster stale.
    template <typename T> void Assign(T& Field, const T& Value, bool IconChanged);
    void AssignSize(double& Field, double Value);
    void Repaint();
    void PaintButton(QPainter& WindowPainter);
    void ActionChanged();

    QColor FButtonBorderColor;
    QColor FButtonBorderColorTo;
    double FButtonBorderOffset = 0;
    double FButtonBorderRadius = 0;
    double FButtonBorderSize = 0;
    // The normal and pressed colours start as the same grey, so a press shows no change until a
    // down colour is set.
    QColor FButtonColor{128, 128, 128};
    QColor FButtonColorTo;
    QColor FButtonDecoratorEnabledColor;
    QColor FButtonDecoratorDisabledColor;
    TAggDecoratorType FButtonDecoratorType = tadtNone;
    QColor FButtonDownColor{128, 128, 128};
    QColor FButtonDownColorTo;
    QColor FButtonHotColor;
    QColor FButtonHotColorTo;
    double FButtonInnerOffset = 0;
    QColor FCaptionDisabledColor;
    QColor FCaptionEnabledColor;
    TAggTextPosition FCaptionPosition = tatpBottom;
    bool FHideContents = false;
    const TSVGIconImageCollection* FImageCollection = nullptr;
    QColor FImageDisabledColor;
    QString FImageDisabledName;
    QColor FImageEnabledColor;
    QString FImageEnabledName;
    uint32_t FLongPressTime = 0;
    // Starts true while TAggButtonAction's starts false, so a freshly bound button counts as
    // unlinked for this setting until the two agree.
    bool FShowCaption = true;

    QString FCaption;
    QColor FColor;
    QColor FFontColor{Qt::black};
    TAggButtonControlActionLink* FActionLink = nullptr;

    // Rebuilt on each paint from the body outline.
    QPolygonF FClickablePath;
    QImage FImage;
    // The last rendered icon, at its placed size; reused while FSVGSupportChanged is false and the
    // size still matches.
    QImage FSVGSupportImage;
    QSvgRenderer* FSVGSupportReader;
    // True forces the next paint with a valid placement to load and render the SVG again.
    bool FSVGSupportChanged = true;
    // Tick of the last accepted press, or 0 when no press is recorded.
    uint32_t FLongPressTimer = 0;
    bool FLongPressTimeReached = false;
    bool FMouseDown = false;
    bool FMouseInControl = false;
    // Nesting depth of BeginUpdate calls.
    int FUpdateCount = 0;
};

// Action for TAggButton with the two button-only settings; changes reach linked buttons that still agree.
class TAggButtonAction : public QAction
{
    Q_OBJECT

public:
    explicit TAggButtonAction(QObject* Parent = nullptr);
    TAggButtonAction(const QString& Text, QObject* Parent = nullptr);
    ~TAggButtonAction() override;

    bool HideContents() const { return FHideContents; }
    void SetHideContents(bool Value);
    bool ShowCaption() const { return FShowCaption; }
    void SetShowCaption(bool Value);

    // True only for TAggButton instances.
    bool HandlesTarget(const QObject* Target) const;
    // Asks the owner to refresh the action's state (its update handler is connected to updateRequested).
    void Update() { emit updateRequested(this); }

    const QList<TAggButtonControlActionLink*>& Links() const { return FLinks; }

signals:
    void updateRequested(TAggButtonAction* Action);

private:
    friend class TAggButtonControlActionLink;

    bool FHideContents = false;
    bool FShowCaption = false;
    // Links register and remove themselves; the destructor empties the list.
    QList<TAggButtonControlActionLink*> FLinks;
};

// Link between one button and its action. A button setting is "linked" while it equals the action's.
class TAggButtonControlActionLink : public QObject
{
    Q_OBJECT

public:
    TAggButtonControlActionLink(TAggButton* Client, TAggButtonAction* Action);
    ~TAggButtonControlActionLink() override;

    TAggButton* Client() const { return FClient; }
    TAggButtonAction* Action() const { return FAction; }

    bool IsHideContentsLinked() const;
    bool IsShowCaptionLinked() const;
    // Change the client only while the setting is linked.
    void SetHideContents(bool Value);
    void SetShowCaption(bool Value);

private:
    friend class TAggButtonAction;

    // Not owned; the button deletes this link itself.
    TAggButton* FClient;
    // Cleared by the action's destructor before it deletes the link.
    TAggButtonAction* FAction;
    // Kept so the destructor can disconnect the changed signal.
    QMetaObject::Connection FConnection;
};
