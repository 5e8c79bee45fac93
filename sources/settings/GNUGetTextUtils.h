#pragma once

#include <QObject>
#include <QString>
#include <functional>

// Translation lookup in the current language; the text itself when there is no translation.
QString gettext(const QString& msgid);

// Called after every retranslation pass with an empty sender.
using TNotifyEvent = std::function<void(QObject* Sender)>;

class TGNURetranslateManager
{
public:
    TGNURetranslateManager() = default;
    ~TGNURetranslateManager();

    void Clear();
    void Add(QObject* Component, TNotifyEvent Event);
    void Remove(QObject* Component);
    void Retranslate();
    void ChangeCurrentLanguage(const QString& LanguageCode);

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

void ChangeApplicationLanguage(const QString& LanguageCode);
