/*
 * Tests the message helpers ShowCustomMessage and ShowErrorMessage. Most tests install a presenter
 * with SetMessagePresenter that records each TMessageRequest and returns an answer, which the
 * helper hands back to its caller. The real-dialog tests install none. They find the visible
 * TTaskDialog among top-level widgets with a polling timer, because the helper does not return
 * until the dialog closes. The worker-thread test checks that a call made off the UI thread is
 * presented on the UI thread and blocks its caller until answered. The fixture resets the
 * presenter and the language after each test.
 */
#include "controls/DialogUtils.h"
#include "settings/GNUGetTextUtils.h"

#include "support/TestUtils.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {
class DialogUtilsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // An empty function removes the recorder, so later tests reach the real dialog.
        SetMessagePresenter({});
        UseLanguage(QStringLiteral("en"));
    }
};

TEST_F(DialogUtilsTest, PresenterAnswersCustomButtonsFrom100)
{
    QList<TMessageRequest> requests;
    // The answer is 100 plus the title's index among the buttons: title Continue gives 100 and
    // Abort gives 101, matching custom buttons numbered from 100.
    SetMessagePresenter([&requests](const TMessageRequest& request) {
        requests.append(request);
        return 100 + int(request.Buttons.indexOf(request.Title));
    });
    const QStringList buttons{QStringLiteral("Continue"), QStringLiteral("Abort")};
    EXPECT_EQ(ShowCustomMessage(QStringLiteral("Continue"), QStringLiteral("Select desired option:"),
                                QStringLiteral("c"), QString(), buttons, tdiQuestion),
              100);
    EXPECT_EQ(ShowCustomMessage(QStringLiteral("Abort"), QString(), QString(), QString(), buttons, tdiQuestion), 101);
    ShowErrorMessage(QStringLiteral("Connection Error"), QStringLiteral("Press OK button to Abort"),
                     QStringLiteral("content"), QStringLiteral("details"), true);

    // Three requests: the two questions and the error. The error carries no custom buttons and
    // keeps the SizeToContent flag passed as true.
    ASSERT_EQ(requests.size(), 3);
    EXPECT_FALSE(requests[0].IsError);
    EXPECT_EQ(requests[0].Icon, tdiQuestion);
    EXPECT_EQ(requests[0].Instruction, QStringLiteral("Select desired option:"));
    EXPECT_EQ(requests[0].Buttons, buttons);
    EXPECT_TRUE(requests[2].IsError);
    EXPECT_EQ(requests[2].Icon, tdiError);
    EXPECT_EQ(requests[2].Content, QStringLiteral("content"));
    EXPECT_EQ(requests[2].ExpandedText, QStringLiteral("details"));
    EXPECT_TRUE(requests[2].SizeToContent);
    EXPECT_TRUE(requests[2].Buttons.isEmpty());
}

// A worker's message is shown on the UI thread, and the worker goes on only once it is answered.
// Two workers asking at once each get the answer to their own question.
TEST_F(DialogUtilsTest, WorkerThreadsWaitForTheUiThreadsAnswer)
{
    // Which worker call has come back, by the title it asked with.
    std::atomic<bool> doneOne{false}, doneTwo{false}, doneError{false};
    // Maps each asked title to the flag its worker sets once that call returns: 1 and 7 for the
    // two questions, anything else for the error.
    auto done = [&](const QString& title) -> std::atomic<bool>& {
        return title == QStringLiteral("1") ? doneOne : title == QStringLiteral("7") ? doneTwo : doneError;
    };
    std::atomic<bool> offUiThread{false};
    QStringList shownTitles;
    SetMessagePresenter([&](const TMessageRequest& request) {
        // Set if the presenter ever runs off the UI thread; checked at the end.
        if (QThread::currentThread() != qApp->thread())
            offUiThread = true;
        shownTitles.append(request.Title);
        // While the question is open, the worker that asked it is still blocked.
        QTest::qWait(30);
        // The asking worker's flag is still false, so it is still blocked inside its call.
        EXPECT_FALSE(done(request.Title).load()) << request.Title.toStdString();
        // Distinct answers per title, 101 for 1 and 107 for 7, show that each worker got its own
        // answer back.
        return request.IsError ? 0 : 100 + request.Title.toInt();
    });

    std::atomic<int> answerOne{-1}, answerTwo{-1};
    std::unique_ptr<QThread> one(QThread::create([&]() {
        answerOne = ShowCustomMessage(QStringLiteral("1"), QString(), QString(), QString(),
                                      {QStringLiteral("a"), QStringLiteral("b")}, tdiQuestion);
        doneOne = true;
    }));
    std::unique_ptr<QThread> two(QThread::create([&]() {
        answerTwo = ShowCustomMessage(QStringLiteral("7"), QString(), QString(), QString(),
                                      {QStringLiteral("a"), QStringLiteral("b")}, tdiQuestion);
        doneTwo = true;
        // Asked only after the second question has returned, so this worker makes two calls in
        // sequence.
        ShowErrorMessage(QStringLiteral("error from a worker"), QString(), QString(), QString(), false);
        doneError = true;
    }));
    one->start();
    two->start();
    // The flags turn true only after each call returns, and the presenter runs on this thread
    // while it waits.
    ASSERT_TRUE(WaitFor([&]() { return doneOne && doneTwo && doneError; }));
    // Joined before the test's locals, captured by reference, go out of scope.
    one->wait();
    two->wait();
    EXPECT_FALSE(offUiThread);
    EXPECT_EQ(answerOne, 101);
    EXPECT_EQ(answerTwo, 107);
    EXPECT_EQ(shownTitles.size(), 3);
    EXPECT_TRUE(shownTitles.contains(QStringLiteral("error from a worker")));
}

// The first visible TTaskDialog among top-level widgets, or null when none is open.
TTaskDialog* OpenTaskDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = dynamic_cast<TTaskDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// Drives the real dialog headless: waits for it to show, lets the check look at it, then acts.
void WhenDialogShows(std::function<void(TTaskDialog*)> Act)
{
    // The slot owns a share of the timer, which keeps it alive after this function returns. It
    // polls every 10 ms because the message call that opens the dialog blocks the test until the
    // dialog closes.
    auto timer = std::make_shared<QTimer>();
    timer->setInterval(10);
    QObject::connect(timer.get(), &QTimer::timeout, [timer, Act]() {
        if (TTaskDialog* dialog = OpenTaskDialog()) {
            // Stopped before Act, so the check cannot run a second time.
            timer->stop();
            Act(dialog);
        }
    });
    timer->start();
}

template <typename T> T* Child(QWidget* Parent, const char* Name)
{
    // Found by object name; a missing child is reported with its name, and null is returned.
    T* child = Parent->findChild<T*>(QLatin1StringView(Name));
    EXPECT_NE(child, nullptr) << Name;
    return child;
}

TEST_F(DialogUtilsTest, RealQuestionDialogShowsItsTextsAndAnswersWithTheButtonIndex)
{
    // With the Italian catalogue the expander captions are translated, while the texts passed by
    // the caller are shown as given.
    UseLanguage(QStringLiteral("it"));
    bool checked = false;
    WhenDialogShows([&checked](TTaskDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("User Confirmation Request"));
        EXPECT_EQ(Child<QLabel>(dialog, "MainInstructionLabel")->text(), QStringLiteral("Select desired option:"));
        EXPECT_EQ(Child<QLabel>(dialog, "ContentLabel")->text(), QStringLiteral("Delete order A-1 ?"));
        EXPECT_NE(Child<QLabel>(dialog, "IconLabel"), nullptr);

        // The expander's captions come from the catalogue.
        auto* expand = Child<QToolButton>(dialog, "ExpandButton");
        auto* details = Child<QLabel>(dialog, "ExpandedTextLabel");
        EXPECT_EQ(expand->text(), QStringLiteral("Mostra dettagli"));
        EXPECT_FALSE(details->isVisible());
        QTest::mouseClick(expand, Qt::LeftButton);
        EXPECT_EQ(expand->text(), QStringLiteral("Nascondi dettagli"));
        EXPECT_TRUE(details->isVisible());
        EXPECT_EQ(details->text(), QStringLiteral("The order is on the machine."));

        // No cancel: Escape leaves the question open.
        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_TRUE(dialog->isVisible());

        // The second custom button, whose click answers 100 + 1.
        auto* second = Child<QPushButton>(dialog, "CustomButton1");
        EXPECT_EQ(second->text(), QStringLiteral("Abort"));
        checked = true;
        QTest::mouseClick(second, Qt::LeftButton);
    });
    const int answer =
        ShowCustomMessage(QStringLiteral("User Confirmation Request"), QStringLiteral("Select desired option:"),
                          QStringLiteral("Delete order A-1 ?"), QStringLiteral("The order is on the machine."),
                          {QStringLiteral("Continue"), QStringLiteral("Abort")}, tdiQuestion);
    // Shows the dialog was found and checked before the call returned.
    EXPECT_TRUE(checked);
    EXPECT_EQ(answer, 101);
}

TEST_F(DialogUtilsTest, RealErrorDialogClosesWithOk)
{
    bool checked = false;
    WhenDialogShows([&checked](TTaskDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Invalid data format"));
        // Without details there is no expander.
        EXPECT_EQ(dialog->findChild<QToolButton*>(QStringLiteral("ExpandButton")), nullptr);
        checked = true;
        // OK closes the error dialog, which lets ShowErrorMessage return.
        QTest::mouseClick(Child<QPushButton>(dialog, "OkButton"), Qt::LeftButton);
    });
    ShowErrorMessage(QStringLiteral("Invalid data format"), QStringLiteral("Press OK button to continue"),
                     QStringLiteral("The entered value ' x ' is not in a valid data format !"), QString(), false);
    EXPECT_TRUE(checked);
    // No dialog is left open after the call returns.
    EXPECT_EQ(OpenTaskDialog(), nullptr);
}
} // namespace
