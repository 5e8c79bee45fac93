/*
 * Tests TGNURetranslateManager on its own by replacing the widget-layer hooks with recorders, each
 * of which appends a line to FLog. The tests then compare the exact order of translate,
 * retranslate, busy-cursor and handler calls. SetUp installs the recording hooks; TearDown
 * installs an empty hook set and returns to English so other tests see neither. The three pages
 * have FMainWindow as parent, and the tests expect the pass to run their handlers without
 * translating them.
 */
#include "settings/GNUGetTextUtils.h"

#include <QObject>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {
// Records what the manager asks of the widget layer, in order.
class GNURetranslateManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TGNUGetTextComponentHooks hooks;
        hooks.TranslateComponent = [this](QObject* c) { Record(QStringLiteral("translate ") + c->objectName()); };
        hooks.RetranslateComponent = [this](QObject* c) { Record(QStringLiteral("retranslate ") + c->objectName()); };
        // The list is read when the hook is called, not when it is installed, so a test can fill
        // FApplicationComponents after SetUp.
        hooks.ApplicationComponents = [this]() { return FApplicationComponents; };
        hooks.BeginBusyCursor = [this]() { Record(QStringLiteral("busy")); };
        hooks.EndBusyCursor = [this]() { Record(QStringLiteral("idle")); };
        SetGNUGetTextComponentHooks(hooks);
    }
    void TearDown() override
    {
        // An empty hook set is installed so no later test calls these lambdas, which capture a
        // fixture that no longer exists.
        SetGNUGetTextComponentHooks({});
        UseLanguage(QStringLiteral("en"));
    }

    void Record(const QString& Entry) { FLog.append(Entry); }
    TNotifyEvent Handler(const QString& Name)
    {
        // None of the expected logs carry " with sender", so these tests expect the pass to call
        // handlers with a null sender.
        return [this, Name](QObject* Sender) { Record(Name + (Sender ? QStringLiteral(" with sender") : QString())); };
    }
    static QObject* Named(QObject& Object, const char* Name)
    {
        // The object name is what the translate and retranslate hooks record, which tells the
        // components apart in FLog.
        Object.setObjectName(QLatin1StringView(Name));
        return &Object;
    }

    // FManager is declared before the objects it refers to, so it is destroyed after them.
    TGNURetranslateManager FManager;
    QStringList FLog;
    QList<QObject*> FApplicationComponents;
    // Pages are owned by the main window: their handlers run, they are not translated by the pass.
    QObject FMainWindow;
    // The pages are declared after FMainWindow and so are destroyed before it. If the parent went
    // first, it would try to delete these fixture members itself.
    QObject FPageA{&FMainWindow};
    QObject FPageB{&FMainWindow};
    QObject FPageC{&FMainWindow};
};

TEST_F(GNURetranslateManagerTest, CallsHandlersInRegistrationOrderWithDuplicates)
{
    FManager.Add(&FPageA, Handler(QStringLiteral("A1")));
    FManager.Add(&FPageB, Handler(QStringLiteral("B")));
    FManager.Add(&FPageA, Handler(QStringLiteral("A2")));
    // Handlers run in the order of Add, and a component registered twice gets both calls.
    FManager.Retranslate();
    EXPECT_EQ(FLog, QStringList({QStringLiteral("A1"), QStringLiteral("B"), QStringLiteral("A2")}));

    // Only the first entry of a component goes; a component never registered changes nothing.
    FLog.clear();
    // Only A1, the first entry for FPageA, goes. Removing FPageC, which was never added, leaves
    // the list unchanged.
    FManager.Remove(&FPageA);
    FManager.Remove(&FPageC);
    FManager.Retranslate();
    EXPECT_EQ(FLog, QStringList({QStringLiteral("B"), QStringLiteral("A2")}));

    // After Clear a pass calls nothing at all.
    FManager.Clear();
    FLog.clear();
    FManager.Retranslate();
    EXPECT_TRUE(FLog.isEmpty());
}

TEST_F(GNURetranslateManagerTest, IgnoresEmptyComponentOrEvent)
{
    FManager.Add(nullptr, Handler(QStringLiteral("A")));
    FManager.Add(&FPageA, TNotifyEvent());
    // Both calls are refused, one for a null component and one for an empty event, so nothing is
    // stored.
    EXPECT_EQ(FManager.Count(), 0);
}

TEST_F(GNURetranslateManagerTest, ThrowingHandlerEndsThePassSilently)
{
    FManager.Add(&FPageA, Handler(QStringLiteral("A")));
    FManager.Add(&FPageB, [this](QObject*) {
        Record(QStringLiteral("B"));
        throw std::runtime_error("page failed");
    });
    FManager.Add(&FPageC, Handler(QStringLiteral("C")));
    // The exception from B ends the pass before C runs and does not escape Retranslate.
    EXPECT_NO_THROW(FManager.Retranslate());
    // The second pass starts again from A and stops at B once more, giving A, B, A, B.
    EXPECT_NO_THROW(FManager.Retranslate());
    EXPECT_EQ(FLog, QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("B")}));
}

TEST_F(GNURetranslateManagerTest, HandlerThatUnregistersOthersDoesNotBreakThePass)
{
    FManager.Add(&FPageA, [this](QObject*) {
        Record(QStringLiteral("A"));
        // The entry for B is removed while the pass is at A. The pass must then skip B and still
        // reach C.
        FManager.Remove(&FPageB);
    });
    FManager.Add(&FPageB, Handler(QStringLiteral("B")));
    FManager.Add(&FPageC, Handler(QStringLiteral("C")));
    FManager.Retranslate();
    EXPECT_EQ(FLog, QStringList({QStringLiteral("A"), QStringLiteral("C")}));
}

TEST_F(GNURetranslateManagerTest, TranslatesOnlyComponentsWithoutOwnerFirstThenAgain)
{
    QObject standalone;
    FManager.Add(Named(standalone, "standalone"), Handler(QStringLiteral("S")));
    FManager.Add(Named(FPageA, "page"), Handler(QStringLiteral("P")));
    // The first pass translates the parentless object and the second retranslates it. The page
    // owned by FMainWindow gets no hook call, and handlers follow the hook call in registration
    // order.
    FManager.Retranslate();
    FManager.Retranslate();
    EXPECT_EQ(FLog, QStringList({QStringLiteral("translate standalone"), QStringLiteral("S"), QStringLiteral("P"),
                                 QStringLiteral("retranslate standalone"), QStringLiteral("S"), QStringLiteral("P")}));
}

TEST_F(GNURetranslateManagerTest, LanguageChangeSkipsTheFirstApplicationComponent)
{
    QObject first, second, third;
    // A child named with GNUgettextMarkerName marks third as already translated, so third gets
    // retranslate while second, which has no marker, gets translate.
    QObject marker(&third);
    marker.setObjectName(QLatin1StringView(GNUgettextMarkerName));
    FApplicationComponents = {Named(first, "first"), Named(second, "second"), Named(third, "third")};

    // The first application component gets no hook call. The busy cursor wraps the hook calls, and
    // the catalogue switch is visible through GetCurrentLanguage and gettext.
    FManager.ChangeCurrentLanguage(QStringLiteral("it"));
    EXPECT_EQ(GetCurrentLanguage(), QStringLiteral("it"));
    EXPECT_EQ(gettext(QStringLiteral("Connect")), QStringLiteral("Connetti"));
    EXPECT_EQ(FLog, QStringList({QStringLiteral("busy"), QStringLiteral("translate second"),
                                 QStringLiteral("retranslate third"), QStringLiteral("idle")}));
}

TEST_F(GNURetranslateManagerTest, LanguageChangeRestoresTheCursorAndPassesTheFailureOn)
{
    QObject first, second, third;
    FApplicationComponents = {Named(first, "first"), Named(second, "second"), Named(third, "third")};
    TGNUGetTextComponentHooks hooks;
    // The translate hook fails on its first call, which is for second, so third is never reached.
    hooks.TranslateComponent = [](QObject*) { throw std::runtime_error("translation failed"); };
    hooks.ApplicationComponents = [this]() { return FApplicationComponents; };
    hooks.BeginBusyCursor = [this]() { Record(QStringLiteral("busy")); };
    hooks.EndBusyCursor = [this]() { Record(QStringLiteral("idle")); };
    SetGNUGetTextComponentHooks(hooks);

    // The failure reaches the caller of ChangeApplicationLanguage, yet the log still ends with
    // "idle": the cursor is restored on the failing path too.
    EXPECT_THROW(ChangeApplicationLanguage(QStringLiteral("de")), std::runtime_error);
    EXPECT_EQ(FLog, QStringList({QStringLiteral("busy"), QStringLiteral("idle")}));
}
} // namespace
