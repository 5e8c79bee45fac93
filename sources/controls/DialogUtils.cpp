/*
 * Builds and shows modal task dialogs for error and custom-button messages, callable from any
 * thread. ShowErrorMessage and ShowCustomMessage pack their arguments into a TMessageRequest and
 * hand it to Present. Present runs PresentOnUiThread directly on the UI thread, or from a worker
 * through a blocking queued call on the application object. PresentOnUiThread lets an installed
 * presenter answer, and otherwise builds a TTaskDialog and returns exec(). FCancellable decides
 * whether Escape and the close button may end the dialog.
 */
#include "controls/DialogUtils.h"

#include "settings/GNUGetTextUtils.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMutex>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Windows of the error dialog without size-to-content keep this width and wrap their texts.
constexpr int FixedContentWidth = 420;
// Edge length in pixels of the icon pixmap. The details row is also indented by this width, so it
// lines up with the texts.
constexpr int IconSize = 32;

// Pairs the presenter with the mutex that guards it, because SetMessagePresenter may run on any
// thread while PresentOnUiThread reads it on the UI thread.
struct TPresenterSlot
{
    QMutex Lock;
    TMessagePresenter Presenter;
};

TPresenterSlot& PresenterSlot()
{
    // A function-local static is created on first use, so the slot exists before any caller
    // reaches it.
    static TPresenterSlot slot;
    return slot;
}

// tdiNone falls through to SP_CustomBase, which the constructor treats as "no icon label".
QStyle::StandardPixmap IconPixmap(TTaskDialogIcon Icon)
{
    switch (Icon) {
    case tdiWarning:
        return QStyle::SP_MessageBoxWarning;
    case tdiError:
        return QStyle::SP_MessageBoxCritical;
    case tdiInformation:
        return QStyle::SP_MessageBoxInformation;
    case tdiShield:
        return QStyle::SP_VistaShield;
    case tdiQuestion:
        return QStyle::SP_MessageBoxQuestion;
    case tdiNone:
        break;
    }
    return QStyle::SP_CustomBase;
}

// Plain text keeps caller texts from being read as markup. Wrapping labels get the fixed minimum
// width, so they grow in height rather than width.
QLabel* TextLabel(const QString& Text, const QString& Name, bool Wrap, QWidget* Parent)
{
    auto* label = new QLabel(Text, Parent);
    label->setObjectName(Name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(Wrap);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (Wrap)
        label->setMinimumWidth(FixedContentWidth);
    return label;
}

// Runs on the UI thread: the presenter when one is installed, the real dialog otherwise.
int PresentOnUiThread(const TMessageRequest& Request)
{
    // The presenter is copied under the lock and called after the lock is released, so a presenter
    // that calls SetMessagePresenter does not block on the mutex.
    TMessagePresenter presenter;
    {
        auto& slot = PresenterSlot();
        QMutexLocker locker(&slot.Lock);
        presenter = slot.Presenter;
    }
    if (presenter)
        return presenter(Request);
    // Without a widget application there is nobody to show the dialog to.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return QDialog::Rejected;
    // exec() returns whatever done() received: Accepted for OK, 100 + index for a custom button,
    // or Rejected on cancel.
    TTaskDialog dialog(Request);
    return dialog.exec();
}

// A worker blocks until the UI thread has answered. Each call carries its own request, so two
// workers asking at the same time never see each other's texts.
int Present(const TMessageRequest& Request)
{
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object, or when already on its thread, the call is made directly,
    // because a blocking queued call into the calling thread would deadlock.
    if (!app || QThread::currentThread() == app->thread())
        return PresentOnUiThread(Request);
    int result = QDialog::Rejected;
    // The captured references stay valid because the worker waits until the lambda has run. If the
    // call is not delivered, result stays Rejected.
    QMetaObject::invokeMethod(
        app, [&Request, &result]() { result = PresentOnUiThread(Request); }, Qt::BlockingQueuedConnection);
    return result;
}
} // namespace

// Error dialogs, and dialogs without custom buttons, can be dismissed. A question with buttons can
// end only through one of its buttons, so its close button is removed.
TTaskDialog::TTaskDialog(const TMessageRequest& Request, QWidget* Parent)
    : QDialog(Parent), FCancellable(Request.IsError || Request.Buttons.isEmpty())
{
    setObjectName(QStringLiteral("TaskDialog"));
    setWindowTitle(Request.Title);
    setModal(true);
    if (!FCancellable)
        setWindowFlag(Qt::WindowCloseButtonHint, false);

    // SizeToContent turns wrapping off, so the labels take their texts' natural width.
    const bool wrap = !Request.SizeToContent;
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    top->setSpacing(12);
    const QStyle::StandardPixmap pixmap = IconPixmap(Request.Icon);
    if (pixmap != QStyle::SP_CustomBase) {
        auto* icon = new QLabel(this);
        icon->setObjectName(QStringLiteral("IconLabel"));
        icon->setPixmap(style()->standardIcon(pixmap, nullptr, this).pixmap(IconSize, IconSize));
        icon->setAlignment(Qt::AlignTop);
        top->addWidget(icon, 0, Qt::AlignTop);
    }
    auto* texts = new QVBoxLayout();
    auto* instruction = TextLabel(Request.Instruction, QStringLiteral("MainInstructionLabel"), wrap, this);
    QFont instructionFont = instruction->font();
    // A 9pt font becomes 11.25pt.
    instructionFont.setPointSizeF(instructionFont.pointSizeF() * 1.25);
    instruction->setFont(instructionFont);
    instruction->setStyleSheet(QStringLiteral("color: #1e3287;"));
    texts->addWidget(instruction);
    if (!Request.Content.isEmpty())
        texts->addWidget(TextLabel(Request.Content, QStringLiteral("ContentLabel"), wrap, this));
    top->addLayout(texts, 1);
    layout->addLayout(top);

    auto* bottom = new QHBoxLayout();
    if (!Request.ExpandedText.isEmpty()) {
        // The expander and the details label exist only when there is expanded text. Otherwise
        // both pointers stay null, which DetailsVisible and SetDetailsVisible check.
        FExpandButton = new QToolButton(this);
        FExpandButton->setObjectName(QStringLiteral("ExpandButton"));
        FExpandButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        FExpandButton->setAutoRaise(true);
        FExpandedTextLabel = TextLabel(Request.ExpandedText, QStringLiteral("ExpandedTextLabel"), wrap, this);
        connect(FExpandButton, &QToolButton::clicked, this, [this]() { SetDetailsVisible(!DetailsVisible()); });
        bottom->addWidget(FExpandButton);
    }
    bottom->addStretch(1);

    auto* buttons = new QDialogButtonBox(this);
    buttons->setObjectName(QStringLiteral("ButtonBox"));
    // Error dialogs ignore Request.Buttons and always end with Accepted through OK.
    if (Request.IsError) {
        QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
        ok->setObjectName(QStringLiteral("OkButton"));
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    } else {
        for (qsizetype i = 0; i < Request.Buttons.size(); ++i) {
            auto* button = new QPushButton(Request.Buttons[i], this);
            button->setObjectName(QStringLiteral("CustomButton%1").arg(i));
            button->setDefault(i == 0);
            // The box may reorder buttons by role; keep the callers' order by giving all one role.
            buttons->addButton(button, QDialogButtonBox::ActionRole);
            // Results start at 100, clear of Rejected (0) and Accepted (1). For example, the third
            // button gives 102.
            const int result = 100 + int(i);
            connect(button, &QPushButton::clicked, this, [this, result]() { done(result); });
        }
    }
    bottom->addWidget(buttons);
    layout->addLayout(bottom);
    if (FExpandedTextLabel) {
        // Details line up with the texts above, right of the icon.
        auto* details = new QHBoxLayout();
        // With an icon, the indent is 32 + 12 = 44 pixels.
        details->addSpacing(pixmap != QStyle::SP_CustomBase ? IconSize + top->spacing() : 0);
        details->addWidget(FExpandedTextLabel, 1);
        layout->addLayout(details);
    }
    // Starts collapsed. This call also sets the expander's arrow and caption, which the code above
    // leaves unset.
    SetDetailsVisible(false);
    // The dialog follows its layout's size hint, so it resizes when the details are shown or
    // hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool TTaskDialog::DetailsVisible() const
{
    // Uses isHidden rather than isVisible, so the answer also holds before the dialog is shown.
    return FExpandedTextLabel && !FExpandedTextLabel->isHidden();
}

void TTaskDialog::SetDetailsVisible(bool Visible)
{
    // FExpandedTextLabel is set together with FExpandButton, so checking one covers both.
    if (!FExpandButton)
        return;
    FExpandedTextLabel->setVisible(Visible);
    FExpandButton->setArrowType(Visible ? Qt::DownArrow : Qt::RightArrow);
    FExpandButton->setText(Visible ? gettext(QStringLiteral("Hide Details")) : gettext(QStringLiteral("Show Details")));
}

// Escape ends up here.
void TTaskDialog::reject()
{
    // Question dialogs have no cancel: the answer is always one of their buttons (when there are any).
    if (FCancellable)
        QDialog::reject();
}

void TTaskDialog::closeEvent(QCloseEvent* Event)
{
    // Ignoring the event keeps the window open when the window manager closes it, even though its
    // close button is hidden.
    if (FCancellable)
        QDialog::closeEvent(Event);
    else
        Event->ignore();
}

void SetMessagePresenter(TMessagePresenter Presenter)
{
    auto& slot = PresenterSlot();
    QMutexLocker locker(&slot.Lock);
    // An empty function restores the real dialog for the next request.
    slot.Presenter = std::move(Presenter);
}

void ShowErrorMessage(const QString& Title, const QString& Instruction, const QString& Content,
                      const QString& ExpandedText, bool SizeToContent)
{
    // The result is discarded; only the wait for the answer matters.
    Present({true, Title, Instruction, Content, ExpandedText, {}, tdiError, SizeToContent});
}

int ShowCustomMessage(const QString& Title, const QString& Instruction, const QString& Content,
                      const QString& ExpandedText, const QStringList& Buttons, TTaskDialogIcon Icon)
{
    // Custom messages never size to content, so their texts always wrap at the fixed width.
    return Present({false, Title, Instruction, Content, ExpandedText, Buttons, Icon, false});
}
