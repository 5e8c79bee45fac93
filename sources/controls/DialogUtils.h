#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

// Icons of a task dialog.
enum TTaskDialogIcon : uint8_t
{
    tdiNone,
    tdiWarning,
    tdiError,
    tdiInformation,
    tdiShield,
    tdiQuestion
};

// Shows a modal error dialog with one OK button; callable from any thread.
void ShowErrorMessage(const QString& Title, const QString& Instruction, const QString& Content,
                      const QString& ExpandedText, bool SizeToContent);

// Shows a modal dialog with one custom button per caption; returns 100 for the first, 101 for the next, ...
int ShowCustomMessage(const QString& Title, const QString& Instruction, const QString& Content,
                      const QString& ExpandedText, const QStringList& Buttons, TTaskDialogIcon Icon);

// What a dialog asks, as handed to a presenter. Texts come translated by the caller.
struct TMessageRequest
{
    bool IsError = true;
    QString Title;
    QString Instruction;
    QString Content;
    QString ExpandedText;
    QStringList Buttons;
    TTaskDialogIcon Icon = tdiError;
    bool SizeToContent = false;
};

// Seam for headless runs: when set, it answers in place of the real dialog (always on the UI thread).
// An empty presenter brings the real dialog back.
using TMessagePresenter = std::function<int(const TMessageRequest&)>;
void SetMessagePresenter(TMessagePresenter Presenter);

class QLabel;
class QToolButton;

// The task dialog both functions show: caption, icon, main instruction, content, details behind a
// "Show Details"/"Hide Details" expander, and either one OK button or the custom buttons.
// exec() gives 100 + the index of the chosen custom button, QDialog::Accepted for OK and
// QDialog::Rejected when an error dialog is cancelled (Escape, close button).
class TTaskDialog : public QDialog
{
public:
    explicit TTaskDialog(const TMessageRequest& Request, QWidget* Parent = nullptr);

    bool DetailsVisible() const;
    void SetDetailsVisible(bool Visible);

    void reject() override;

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    bool FCancellable;
    QToolButton* FExpandButton = nullptr;
    QLabel* FExpandedTextLabel = nullptr;
};
