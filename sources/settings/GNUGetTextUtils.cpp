#include "settings/GNUGetTextUtils.h"

namespace
{
TGNURetranslateManager GlobalManager;
}

TGNURetranslateManager* GNURetranslateManager = &GlobalManager;

QString gettext(const QString& msgid)
{
    return msgid;
}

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
    FInfos.append({false, Component, std::move(Event)});
}

void TGNURetranslateManager::Remove(QObject* Component)
{
    for (qsizetype i = 0; i < FInfos.size(); ++i) {
        if (FInfos[i].Component == Component) {
            FInfos.removeAt(i);
            return;
        }
    }
}

void TGNURetranslateManager::Retranslate()
{
    try {
        const qsizetype count = FInfos.size();
        for (qsizetype i = 0; i < count && i < FInfos.size(); ++i) {
            FInfos[i].Translated = true;
            auto event = FInfos[i].Event;
            event(nullptr);
        }
    } catch (...) {
    }
}

void TGNURetranslateManager::ChangeCurrentLanguage(const QString& LanguageCode)
{
    ChangeApplicationLanguage(LanguageCode);
}

void ChangeApplicationLanguage(const QString&)
{
}
