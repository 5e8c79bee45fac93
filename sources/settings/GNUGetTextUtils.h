#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

// Translation lookup in the current language; the text itself when there is no translation.
// Safe from any thread; a hit neither allocates nor copies characters.
QString gettext(const QString& msgid);

// The translation of a key that is not itself English (the list page's "Cancella", "Rilascia"):
// Default when the current catalogue has no entry for it, so an English user never sees the key.
QString GetTextOrDefault(const QString& Key, const QString& Default);

// The folder holding <code>/LC_MESSAGES/<domain>.mo; by default "locale" beside the executable.
QString GetLocaleFolder();
// Points the catalogue lookup at another folder (tests, tools); an empty text restores the default.
void SetLocaleFolder(const QString& Folder);

// Makes Code the current language and loads its "default" catalogue. An empty code takes the
// language of the environment (LANGUAGE unless the locale is C, then LC_ALL, LC_MESSAGES, LANG), cut
// before the first ".". "it_IT" uses the "it" catalogue when there is no "it_IT" one. Without
// catalogue: English. Until the first call the program is in English and no language is set, so
// captions and looked-up texts never start out in two different languages.
void UseLanguage(const QString& Code);
// Back to that start: English, no language set.
void ResetLanguage();
// The current language code as last set (after the environment was consulted for an empty code);
// empty before the first UseLanguage.
QString GetCurrentLanguage();
// Code of the catalogue in use ("it" for "it_IT" without a catalogue of its own); empty for English.
QString GetCatalogueLanguage();
// Grows by one on every UseLanguage; lets translated components tell whether they are current.
quint64 GetLanguageGeneration();
// Codes of all languages with a catalogue of the text domain, sorted.
QStringList GetListOfLanguages(const QString& Domain);
// A header field of the current catalogue ("LANGUAGE", "LAST-TRANSLATOR", ...); empty when absent.
QString GetTranslationProperty(const QString& Name);
// English name of a language code ("it" -> "Italian", "pt_BR" -> "Portuguese (Brazil)"); empty when unknown.
QString GetLanguageName(const QString& Code);

// Excludes objects of a class (and what they own) from component translation.
void TP_GlobalIgnoreClass(const QString& ClassName);
QStringList TP_GlobalIgnoredClasses();

// Name of the child object that marks a component as translated.
inline constexpr char GNUgettextMarkerName[] = "GNUgettextMarker";
bool HasGNUgettextMarker(const QObject* Component);

// What the widget layer supplies so the manager can translate components and show a busy cursor
// without this layer depending on widgets. Any member may be empty.
struct TGNUGetTextComponentHooks
{
    std::function<void(QObject*)> TranslateComponent;
    std::function<void(QObject*)> RetranslateComponent;
    // The components owned by the application, in creation order.
    std::function<QList<QObject*>()> ApplicationComponents;
    std::function<void()> BeginBusyCursor;
    std::function<void()> EndBusyCursor;
    // Right after the switch, before the components: e.g. the toolkit's own dialog texts follow.
    std::function<void()> LanguageChanged;
};
void SetGNUGetTextComponentHooks(TGNUGetTextComponentHooks Hooks);

// Called after every retranslation pass with an empty sender.
using TNotifyEvent = std::function<void(QObject* Sender)>;

class TGNURetranslateManager
{
public:
    TGNURetranslateManager() = default;
    ~TGNURetranslateManager();
    TGNURetranslateManager(const TGNURetranslateManager&) = delete;
    TGNURetranslateManager& operator=(const TGNURetranslateManager&) = delete;

    void Clear();
    // Appends an entry; duplicates are allowed. Ignored for an empty component or event.
    void Add(QObject* Component, TNotifyEvent Event);
    // Removes the first entry of the component only.
    void Remove(QObject* Component);
    // Translates entries without owner, then calls every handler in registration order. A handler
    // that throws ends the pass silently.
    void Retranslate();
    void ChangeCurrentLanguage(const QString& LanguageCode);

    qsizetype Count() const { return FInfos.size(); }

private:
    struct TInfo
    {
        bool Translated = false;
        QObject* Component = nullptr;
        TNotifyEvent Event;
    };
    QList<TInfo> FInfos;
};

// The process-wide instance; exists before the main window and until program end.
extern TGNURetranslateManager* GNURetranslateManager;

// Switches the language and translates the application's components (all but the first) under a
// busy cursor. The cursor is restored also when a step throws; the exception reaches the caller.
void ChangeApplicationLanguage(const QString& LanguageCode);
