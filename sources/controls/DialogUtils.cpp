#include "controls/DialogUtils.h"

#include <QMessageBox>
#include <QPushButton>

namespace
{
TMessagePresenter& Presenter()
{
    static TMessagePresenter presenter;
    return presenter;
}
} // namespace

void SetMessagePresenter(TMessagePresenter Presenter_)
{
    Presenter() = std::move(Presenter_);
}

void ShowErrorMessage(const QString& Title, const QString& Instruction, const QString& Content,
                      const QString& ExpandedText, bool SizeToContent)
{
    TMessageRequest request{true, Title, Instruction, Content, ExpandedText, {}, tdiError, SizeToContent};
    if (Presenter()) {
        Presenter()(request);
        return;
    }
    QMessageBox box(QMessageBox::Critical, Title, Instruction, QMessageBox::Ok);
    box.setInformativeText(Content);
    box.setDetailedText(ExpandedText);
    box.exec();
}

int ShowCustomMessage(const QString& Title, const QString& Instruction, const QString& Content,
                      const QString& ExpandedText, const QStringList& Buttons, TTaskDialogIcon Icon)
{
    TMessageRequest request{false, Title, Instruction, Content, ExpandedText, Buttons, Icon, false};
    if (Presenter())
        return Presenter()(request);
    QMessageBox box(QMessageBox::Question, Title, Instruction);
    box.setInformativeText(Content);
    box.setDetailedText(ExpandedText);
    QList<QAbstractButton*> buttons;
    buttons.reserve(Buttons.size());
    for (const auto& caption : Buttons)
        buttons.append(static_cast<QAbstractButton*>(box.addButton(caption, QMessageBox::AcceptRole)));
    box.exec();
    return 100 + int(buttons.indexOf(box.clickedButton()));
}
