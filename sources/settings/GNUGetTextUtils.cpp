/*
 * Keeps the process-wide language state: a catalogue that readers take without a lock, a
 * generation counter that grows on every switch, and mutex-guarded codes, locale folder, ignored
 * classes and widget hooks. UseLanguage resolves a code (from the environment when empty), loads
 * its catalogue with a fallback from region to base language, records the codes, publishes the
 * catalogue and then bumps the generation. ChangeApplicationLanguage wraps that switch in the
 * hooks: busy cursor, LanguageChanged, then translating each application component after the
 * first. TGNURetranslateManager holds component and handler pairs that are run in one
 * retranslation pass.
 */
#include "settings/GNUGetTextUtils.h"

#include "settings/GNUGetTextCatalog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QPointer>
#include <atomic>
#include <memory>

namespace {
const QString TextDomain = QStringLiteral("default");

// Readers (gettext, possibly on a worker thread) take the current catalogue without a lock; a switch
// publishes a new one, and the old one lives on until its last reader lets go of it.
std::atomic<std::shared_ptr<const TGNUGetTextCatalog>> CurrentCatalog;
// Starts at 0 and is raised by both UseLanguage and ResetLanguage; translated components compare
// it with the value they stored.
std::atomic<quint64> LanguageGeneration{0};

// Lock guards every field. Code is the language asked for, while CatalogueCode is the one whose
// catalogue actually loaded and stays empty for English.
struct TLanguageState
{
    QMutex Lock;
    QString Code;
    QString CatalogueCode;
    QString Folder;
    QStringList IgnoredClasses;
    TGNUGetTextComponentHooks Hooks;
};

TLanguageState& State()
{
    static TLanguageState state;
    return state;
}

QString CatalogFile(const QString& Folder, const QString& Code)
{
    // Example: folder "/opt/app/locale" and code "it" give
    // "/opt/app/locale/it/LC_MESSAGES/default.mo".
    return Folder + u'/' + Code + QStringLiteral("/LC_MESSAGES/") + TextDomain + QStringLiteral(".mo");
}

// Language of the environment, as gettext itself looks for it: LANGUAGE (a priority list, "it:de")
// unless the locale is plain C, then LC_ALL, LC_MESSAGES, LANG; the operating system's otherwise.
QString EnvironmentLanguage()
{
    QString locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = qEnvironmentVariable(name).trimmed();
        if (!locale.isEmpty())
            break;
    }
    if (locale.isEmpty())
        locale = QLocale::system().name();
    // Drops encoding and modifier, so "de_DE.UTF-8@euro" becomes "de_DE" for the C/POSIX test.
    const QString base = locale.section(u'.', 0, 0).section(u'@', 0, 0);
    if (base != QLatin1StringView("C") && base != QLatin1StringView("POSIX")) {
        // With LANG="it_IT.UTF-8" and LANGUAGE="de:fr", "de" is returned; with LANG="C", LANGUAGE
        // is skipped and "C" is returned.
        const QString wish = qEnvironmentVariable("LANGUAGE").section(u':', 0, 0).trimmed();
        if (!wish.isEmpty())
            return wish;
    }
    return locale;
}

// Returns a copy so callers run hooks without holding the lock. The hooks call back into functions
// that take this non-recursive mutex, such as TP_GlobalIgnoredClasses.
TGNUGetTextComponentHooks CurrentHooks()
{
    auto& state = State();
    QMutexLocker locker(&state.Lock);
    return state.Hooks;
}
} // namespace

QString gettext(const QString& msgid)
{
    if (msgid.isEmpty())
        return msgid; // the empty msgid is the catalogue header, never a translation
    // The local shared pointer keeps this catalogue alive for the lookup even if UseLanguage
    // publishes another one meanwhile.
    const auto catalog = CurrentCatalog.load(std::memory_order_acquire);
    if (catalog) {
        if (const QString* translation = catalog->Find(msgid))
            return *translation;
    }
    return msgid;
}

QString GetTextOrDefault(const QString& Key, const QString& Default)
{
    const auto catalog = CurrentCatalog.load(std::memory_order_acquire);
    // An empty key yields Default and is never looked up as the header entry.
    if (catalog && !Key.isEmpty()) {
        if (const QString* translation = catalog->Find(Key))
            return *translation;
    }
    return Default;
}

QString GetLocaleFolder()
{
    auto& state = State();
    {
        QMutexLocker locker(&state.Lock);
        if (!state.Folder.isEmpty())
            return state.Folder;
    }
    // The default is computed on each call and not stored, so SetLocaleFolder with an empty text
    // brings it back.
    const QString programFolder =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return programFolder + QStringLiteral("/locale");
}

void SetLocaleFolder(const QString& Folder)
{
    auto& state = State();
    QMutexLocker locker(&state.Lock);
    state.Folder = Folder;
}

void UseLanguage(const QString& Code)
{
    QString code = Code.trimmed();
    if (code.isEmpty())
        code = EnvironmentLanguage().section(u'.', 0, 0);

    const QString folder = GetLocaleFolder();
    auto catalog = std::make_shared<TGNUGetTextCatalog>();
    // Codes name folders: anything that could leave the locale folder is simply a language without catalogue.
    const bool safe = !code.isEmpty() && !code.contains(u'/') && !code.contains(u'\\') && !code.startsWith(u'.');
    QString catalogueCode;
    if (safe) {
        catalogueCode = code;
        *catalog = TGNUGetTextCatalog::FromFile(CatalogFile(folder, code));
        const qsizetype region = code.indexOf(u'_');
        // Example: "it_IT" with no "it_IT" file gives region 2, so the "it" catalogue is tried.
        // "_it" has region 0 and gets no fallback.
        if (!catalog->IsValid() && region > 0) {
            catalogueCode = code.left(region);
            *catalog = TGNUGetTextCatalog::FromFile(CatalogFile(folder, catalogueCode));
        }
    }

    {
        auto& state = State();
        QMutexLocker locker(&state.Lock);
        // Code keeps the request even when no catalogue loaded; only CatalogueCode reflects what
        // is in use.
        state.Code = code;
        state.CatalogueCode = catalog->IsValid() ? catalogueCode : QString();
    }
    // An invalid catalogue is published as null, so gettext returns every msgid unchanged.
    CurrentCatalog.store(catalog->IsValid() ? std::shared_ptr<const TGNUGetTextCatalog>(std::move(catalog)) : nullptr,
                         std::memory_order_release);
    // The generation is raised after the catalogue store. A reader that sees the new value through
    // GetLanguageGeneration therefore also sees the new catalogue.
    LanguageGeneration.fetch_add(1, std::memory_order_acq_rel);
}

void ResetLanguage()
{
    CurrentCatalog.store(nullptr, std::memory_order_release);
    {
        auto& state = State();
        QMutexLocker locker(&state.Lock);
        state.Code.clear();
        state.CatalogueCode.clear();
    }
    LanguageGeneration.fetch_add(1, std::memory_order_acq_rel);
}

QString GetCurrentLanguage()
{
    auto& state = State();
    QMutexLocker locker(&state.Lock);
    return state.Code;
}

QString GetCatalogueLanguage()
{
    auto& state = State();
    QMutexLocker locker(&state.Lock);
    return state.CatalogueCode;
}

quint64 GetLanguageGeneration()
{
    return LanguageGeneration.load(std::memory_order_acquire);
}

QStringList GetListOfLanguages(const QString& Domain)
{
    const QString folder = GetLocaleFolder();
    QStringList codes;
    // Folders come sorted by name; only those that hold the domain's .mo file are listed.
    const QStringList candidates = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& code : candidates) {
        if (QFileInfo(folder + u'/' + code + QStringLiteral("/LC_MESSAGES/") + Domain + QStringLiteral(".mo")).isFile())
            codes.append(code);
    }
    return codes;
}

QString GetTranslationProperty(const QString& Name)
{
    const auto catalog = CurrentCatalog.load(std::memory_order_acquire);
    return catalog ? catalog->Property(Name) : QString();
}

void TP_GlobalIgnoreClass(const QString& ClassName)
{
    auto& state = State();
    QMutexLocker locker(&state.Lock);
    if (!state.IgnoredClasses.contains(ClassName))
        state.IgnoredClasses.append(ClassName);
}

QStringList TP_GlobalIgnoredClasses()
{
    auto& state = State();
    QMutexLocker locker(&state.Lock);
    return state.IgnoredClasses;
}

bool HasGNUgettextMarker(const QObject* Component)
{
    // Looks only at direct children, the same place the marker is created.
    return Component &&
           Component->findChild<QObject*>(QLatin1StringView(GNUgettextMarkerName), Qt::FindDirectChildrenOnly);
}

void SetGNUGetTextComponentHooks(TGNUGetTextComponentHooks Hooks)
{
    auto& state = State();
    QMutexLocker locker(&state.Lock);
    state.Hooks = std::move(Hooks);
}

namespace {
TGNURetranslateManager GlobalManager;
}

TGNURetranslateManager* GNURetranslateManager = &GlobalManager;

TGNURetranslateManager::~TGNURetranslateManager()
{
    Clear();
}

void TGNURetranslateManager::Clear()
{
    FInfos.clear();
}

void TGNURetranslateManager::Add(QObject* Component, TNotifyEvent Event)
{
    if (!Component || !Event)
        return;
    // No duplicate check: the same component may be registered more than once.
    FInfos.append({false, Component, std::move(Event)});
}

void TGNURetranslateManager::Remove(QObject* Component)
{
    for (qsizetype i = 0; i < FInfos.size(); ++i) {
        // Stops at the first match, so further entries of the same component stay.
        if (FInfos[i].Component == Component) {
            FInfos.removeAt(i);
            return;
        }
    }
}

void TGNURetranslateManager::Retranslate()
{
    const auto hooks = CurrentHooks();
    try {
        // Entries appended by handlers during the pass wait for the next pass, because the count
        // is fixed here.
        const qsizetype count = FInfos.size();
        // A handler may remove entries; running past the shortened list ends the pass like any failure.
        for (qsizetype i = 0; i < count && i < FInfos.size(); ++i) {
            QObject* component = FInfos[i].Component;
            // A parentless widget is a window, owned by the application: ChangeApplicationLanguage covers it.
            if (!component->parent() && !component->isWidgetType()) {
                const auto& translate = FInfos[i].Translated ? hooks.RetranslateComponent : hooks.TranslateComponent;
                if (translate)
                    translate(component);
            }
            FInfos[i].Translated = true;
            // A copy: the handler may clear or shrink the list it was called from.
            const TNotifyEvent event = FInfos[i].Event;
            // Handlers always receive a null sender.
            event(nullptr);
        }
    } catch (...) {
    }
}

void TGNURetranslateManager::ChangeCurrentLanguage(const QString& LanguageCode)
{
    ChangeApplicationLanguage(LanguageCode);
}

void ChangeApplicationLanguage(const QString& LanguageCode)
{
    const auto hooks = CurrentHooks();
    if (hooks.BeginBusyCursor)
        hooks.BeginBusyCursor();
    try {
        UseLanguage(LanguageCode);
        if (hooks.LanguageChanged)
            hooks.LanguageChanged();
        if (hooks.ApplicationComponents) {
            const QList<QObject*> components = hooks.ApplicationComponents();
            QList<QPointer<QObject>> guarded(components.cbegin(), components.cend());
            // The application's first component takes no part in the translation.
            for (qsizetype i = 1; i < guarded.size(); ++i) {
                QObject* component = guarded[i];
                if (!component)
                    continue;
                // A component that already has a marker is retranslated and skips the work when
                // its generation is current; any other component is translated for the first time.
                const auto& translate =
                    HasGNUgettextMarker(component) ? hooks.RetranslateComponent : hooks.TranslateComponent;
                if (translate)
                    translate(component);
            }
        }
    } catch (...) {
        // The cursor is restored before the exception is rethrown, so a failed switch never leaves
        // the wait cursor up.
        if (hooks.EndBusyCursor)
            hooks.EndBusyCursor();
        throw;
    }
    if (hooks.EndBusyCursor)
        hooks.EndBusyCursor();
}
