#include "settings/GNUGetTextComponents.h"

#include "settings/GNUGetTextUtils.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSet>
#include <QTabBar>
#include <QTableWidget>
#include <QTextEdit>
#include <QTranslator>
#include <QTreeWidget>
#include <algorithm>
#include <functional>

namespace {
const char* const IgnoreProperty = "gnugettextIgnore";

enum TTextKind : uint8_t
{
    tk_Text,
    tk_Title,
    tk_WindowTitle,
    tk_ToolTip,
    tk_StatusTip,
    tk_WhatsThis,
    tk_Placeholder,
    tk_TabText,
    tk_TabToolTip,
    tk_HorizontalHeader,
    tk_VerticalHeader,
    tk_TreeHeader
};

struct TTextSlot
{
    TTextKind Kind;
    int Index;
};

using TSlotVisitor = std::function<void(TTextSlot Slot, const QString& Value)>;

// The texts an object shows to the user. Data the user types (line edit text) and item lists of
// views are not texts of the form and are left out.
void VisitTexts(QObject* Object, const TSlotVisitor& Visit)
{
    if (auto* widget = qobject_cast<QWidget*>(Object)) {
        Visit({tk_WindowTitle, 0}, widget->windowTitle());
        Visit({tk_ToolTip, 0}, widget->toolTip());
        Visit({tk_StatusTip, 0}, widget->statusTip());
        Visit({tk_WhatsThis, 0}, widget->whatsThis());
    }
    if (auto* button = qobject_cast<QAbstractButton*>(Object))
        Visit({tk_Text, 0}, button->text());
    else if (auto* label = qobject_cast<QLabel*>(Object))
        Visit({tk_Text, 0}, label->text());
    else if (auto* group = qobject_cast<QGroupBox*>(Object))
        Visit({tk_Title, 0}, group->title());
    else if (auto* menu = qobject_cast<QMenu*>(Object))
        Visit({tk_Title, 0}, menu->title());
    else if (auto* edit = qobject_cast<QLineEdit*>(Object))
        Visit({tk_Placeholder, 0}, edit->placeholderText());
    else if (auto* textEdit = qobject_cast<QTextEdit*>(Object))
        Visit({tk_Placeholder, 0}, textEdit->placeholderText());
    else if (auto* plainEdit = qobject_cast<QPlainTextEdit*>(Object))
        Visit({tk_Placeholder, 0}, plainEdit->placeholderText());
    else if (auto* tabs = qobject_cast<QTabBar*>(Object)) {
        // A tab widget keeps its captions in its tab bar, so the bar covers both.
        for (int i = 0; i < tabs->count(); ++i) {
            Visit({tk_TabText, i}, tabs->tabText(i));
            Visit({tk_TabToolTip, i}, tabs->tabToolTip(i));
        }
    } else if (auto* action = qobject_cast<QAction*>(Object)) {
        // A menu's own action mirrors the menu title, which the menu already covers.
        auto* owner = qobject_cast<QMenu*>(action->parent());
        if (!action->isSeparator() && !(owner && owner->menuAction() == action))
            Visit({tk_Text, 0}, action->text());
        Visit({tk_StatusTip, 0}, action->statusTip());
        Visit({tk_WhatsThis, 0}, action->whatsThis());
    }
    if (auto* table = qobject_cast<QTableWidget*>(Object)) {
        for (int i = 0; i < table->columnCount(); ++i)
            if (auto* item = table->horizontalHeaderItem(i))
                Visit({tk_HorizontalHeader, i}, item->text());
        for (int i = 0; i < table->rowCount(); ++i)
            if (auto* item = table->verticalHeaderItem(i))
                Visit({tk_VerticalHeader, i}, item->text());
    } else if (auto* tree = qobject_cast<QTreeWidget*>(Object)) {
        if (auto* header = tree->headerItem())
            for (int i = 0; i < header->columnCount(); ++i)
                Visit({tk_TreeHeader, i}, header->text(i));
    }
}

// Reads one text again; false when the slot no longer exists (a tab or header removed).
bool ReadText(QObject* Object, TTextSlot Slot, QString& Value)
{
    bool found = false;
    VisitTexts(Object, [&](TTextSlot slot, const QString& value) {
        if (!found && slot.Kind == Slot.Kind && slot.Index == Slot.Index) {
            Value = value;
            found = true;
        }
    });
    return found;
}

void WriteText(QObject* Object, TTextSlot Slot, const QString& Value)
{
    auto* widget = qobject_cast<QWidget*>(Object);
    auto* action = qobject_cast<QAction*>(Object);
    switch (Slot.Kind) {
    case tk_Text:
        if (auto* button = qobject_cast<QAbstractButton*>(Object))
            button->setText(Value);
        else if (auto* label = qobject_cast<QLabel*>(Object))
            label->setText(Value);
        else if (action)
            action->setText(Value);
        break;
    case tk_Title:
        if (auto* group = qobject_cast<QGroupBox*>(Object))
            group->setTitle(Value);
        else if (auto* menu = qobject_cast<QMenu*>(Object))
            menu->setTitle(Value);
        break;
    case tk_WindowTitle:
        if (widget)
            widget->setWindowTitle(Value);
        break;
    case tk_ToolTip:
        if (widget)
            widget->setToolTip(Value);
        break;
    case tk_StatusTip:
        if (widget)
            widget->setStatusTip(Value);
        else if (action)
            action->setStatusTip(Value);
        break;
    case tk_WhatsThis:
        if (widget)
            widget->setWhatsThis(Value);
        else if (action)
            action->setWhatsThis(Value);
        break;
    case tk_Placeholder:
        if (auto* edit = qobject_cast<QLineEdit*>(Object))
            edit->setPlaceholderText(Value);
        else if (auto* textEdit = qobject_cast<QTextEdit*>(Object))
            textEdit->setPlaceholderText(Value);
        else if (auto* plainEdit = qobject_cast<QPlainTextEdit*>(Object))
            plainEdit->setPlaceholderText(Value);
        break;
    case tk_TabText:
        if (auto* tabs = qobject_cast<QTabBar*>(Object))
            tabs->setTabText(Slot.Index, Value);
        break;
    case tk_TabToolTip:
        if (auto* tabs = qobject_cast<QTabBar*>(Object))
            tabs->setTabToolTip(Slot.Index, Value);
        break;
    case tk_HorizontalHeader:
        if (auto* table = qobject_cast<QTableWidget*>(Object))
            table->horizontalHeaderItem(Slot.Index)->setText(Value);
        break;
    case tk_VerticalHeader:
        if (auto* table = qobject_cast<QTableWidget*>(Object))
            table->verticalHeaderItem(Slot.Index)->setText(Value);
        break;
    case tk_TreeHeader:
        if (auto* tree = qobject_cast<QTreeWidget*>(Object))
            tree->headerItem()->setText(Slot.Index, Value);
        break;
    }
}

struct TTextRecord
{
    QPointer<QObject> Object;
    TTextSlot Slot;
    QString Original; // the English text
    QString Shown;    // what this layer set last
    bool ProgramOwned = false;
};

// Child of a translated component: what was translated, from which English text, into which language.
class TGNUgettextMarker : public QObject
{
public:
    explicit TGNUgettextMarker(QObject* Component) : QObject(Component)
    {
        setObjectName(QLatin1StringView(GNUgettextMarkerName));
    }

    quint64 Generation = 0;
    QList<TTextRecord> Records;
    QSet<std::pair<const QObject*, int>> Known;
};

int SlotKey(TTextSlot Slot)
{
    return (int(Slot.Kind) << 24) | Slot.Index;
}

TGNUgettextMarker* MarkerOf(QObject* Component)
{
    return dynamic_cast<TGNUgettextMarker*>(
        Component->findChild<QObject*>(QLatin1StringView(GNUgettextMarkerName), Qt::FindDirectChildrenOnly));
}

bool IsIgnored(const QObject* Object, const QList<QByteArray>& IgnoredClasses)
{
    if (Object->property(IgnoreProperty).toBool())
        return true;
    for (const QByteArray& name : IgnoredClasses)
        if (Object->inherits(name.constData()))
            return true;
    return false;
}

QList<QByteArray> IgnoredClassNames()
{
    QList<QByteArray> names;
    const QStringList classes = TP_GlobalIgnoredClasses();
    for (const QString& name : classes)
        names.append(name.toLatin1());
    return names;
}

// Translates every text of Object and what it owns that the marker does not know yet.
void TranslateNewTexts(QObject* Object, QObject* Root, TGNUgettextMarker* Marker, const QList<QByteArray>& Ignored)
{
    if (IsIgnored(Object, Ignored) || dynamic_cast<TGNUgettextMarker*>(Object))
        return;
    if (Object != Root && MarkerOf(Object)) {
        // A component translated on its own keeps its own records.
        RetranslateComponent(Object);
        return;
    }
    VisitTexts(Object, [&](TTextSlot slot, const QString& value) {
        if (value.isEmpty() || Marker->Known.contains({Object, SlotKey(slot)}))
            return;
        const QString translated = gettext(value);
        Marker->Known.insert({Object, SlotKey(slot)});
        Marker->Records.append({Object, slot, value, translated, false});
        if (translated != value)
            WriteText(Object, slot, translated);
    });
    // A copy: translating may create or reparent children (tab bars re-lay out their buttons).
    const QObjectList children = Object->children();
    for (QObject* child : children)
        TranslateNewTexts(child, Root, Marker, Ignored);
}

// Windows in the order they were created, seen through the QEvent::Create every new widget sends.
class TWindowTracker : public QObject
{
public:
    using QObject::QObject;

    // The tracker itself comes first: created at program start, before the icon repositories and every
    // window, it stands where the application's first component stands and, like it, is not translated.
    QList<QObject*> ApplicationComponents()
    {
        QList<QObject*> result{this};
        QSet<QWidget*> listed;
        FCreated.removeIf([](const QPointer<QWidget>& widget) { return widget.isNull(); });
        for (const auto& widget : std::as_const(FCreated)) {
            if (!widget->parentWidget() && !listed.contains(widget)) {
                result.append(widget);
                listed.insert(widget);
            }
        }
        // Windows created before the tracker existed follow, in Qt's order.
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget* widget : windows)
            if (!listed.contains(widget))
                result.append(widget);
        return result;
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        // Only windows are kept: every widget passes here, and the list lives as long as the program.
        if (Event->type() == QEvent::Create && Watched->isWidgetType() &&
            !static_cast<QWidget*>(Watched)->parentWidget()) {
            if (FCreated.size() >= FPruneAt) {
                FCreated.removeIf([](const QPointer<QWidget>& widget) { return widget.isNull(); });
                FPruneAt = std::max<qsizetype>(64, FCreated.size() * 2);
            }
            FCreated.append(static_cast<QWidget*>(Watched));
        }
        return false;
    }

private:
    QList<QPointer<QWidget>> FCreated;
    qsizetype FPruneAt = 64;
};
// The toolkit's own texts (standard buttons, file dialogs) in the language our catalogue is in, when
// the system has Qt's translations for it; English otherwise, like the rest of the program.
void ApplyQtTranslations()
{
    static QPointer<QTranslator> translator;
    if (translator) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    const QString code = GetCatalogueLanguage();
    if (code.isEmpty())
        return;
    translator = new QTranslator(qApp);
    if (translator->load(QStringLiteral("qtbase_") + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
}
} // namespace

void TranslateComponent(QObject* Component)
{
    if (!Component)
        return;
    const QList<QByteArray> ignored = IgnoredClassNames();
    if (IsIgnored(Component, ignored))
        return;
    if (MarkerOf(Component)) {
        RetranslateComponent(Component);
        return;
    }
    auto* marker = new TGNUgettextMarker(Component);
    marker->Generation = GetLanguageGeneration();
    TranslateNewTexts(Component, Component, marker, ignored);
}

void RetranslateComponent(QObject* Component)
{
    if (!Component)
        return;
    TGNUgettextMarker* marker = MarkerOf(Component);
    if (!marker) {
        TranslateComponent(Component);
        return;
    }
    const quint64 generation = GetLanguageGeneration();
    if (marker->Generation == generation)
        return;
    marker->Generation = generation;

    // Forget texts of deleted objects first: a new object may reuse their address.
    marker->Records.removeIf([](const TTextRecord& record) { return record.Object.isNull(); });
    marker->Known.clear();
    for (TTextRecord& record : marker->Records) {
        marker->Known.insert({record.Object.data(), SlotKey(record.Slot)});
        if (record.ProgramOwned)
            continue;
        QString current;
        if (!ReadText(record.Object, record.Slot, current) || current != record.Shown) {
            record.ProgramOwned = true;
            continue;
        }
        const QString translated = gettext(record.Original);
        if (translated != current)
            WriteText(record.Object, record.Slot, translated);
        record.Shown = translated;
    }
    TranslateNewTexts(Component, Component, marker, IgnoredClassNames());
}

void TP_Ignore(QObject* Object)
{
    if (Object)
        Object->setProperty(IgnoreProperty, true);
}

void InitGNUGetTextComponents()
{
    static QPointer<TWindowTracker> tracker;
    if (tracker || !qApp)
        return;
    TP_GlobalIgnoreClass(QStringLiteral("QFont"));
    TP_GlobalIgnoreClass(QStringLiteral("QComboBox"));
    TP_GlobalIgnoreClass(QStringLiteral("TSVGIconItem"));

    tracker = new TWindowTracker(qApp);
    qApp->installEventFilter(tracker);
    TGNUGetTextComponentHooks hooks;
    hooks.TranslateComponent = [](QObject* component) { TranslateComponent(component); };
    hooks.RetranslateComponent = [](QObject* component) { RetranslateComponent(component); };
    hooks.ApplicationComponents = []() { return tracker ? tracker->ApplicationComponents() : QList<QObject*>(); };
    hooks.BeginBusyCursor = []() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); };
    hooks.EndBusyCursor = []() { QGuiApplication::restoreOverrideCursor(); };
    hooks.LanguageChanged = []() { ApplyQtTranslations(); };
    SetGNUGetTextComponentHooks(std::move(hooks));
    ApplyQtTranslations();
}
