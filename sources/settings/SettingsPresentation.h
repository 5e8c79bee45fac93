#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What the settings page shows, computed without widgets so its rules can be checked as tables.

// One row of the language grid.
struct TLanguageInfo
{
    QString Locale;      // the code handed to the translation layer; empty for the default entry
    QString Description; // the language's English name
};
using TLanguageInfos = QList<TLanguageInfo>;

// English name of a language code; a five-character code without a name of its own ("it_IT") takes the name of
// its first two characters. Empty when unknown.
QString LanguageDescription(const QString& Code);

// The grid's rows: the default entry (empty code, DefaultDescription) first, then one per code in the given order.
TLanguageInfos BuildLanguageInfos(const QStringList& Codes, const QString& DefaultDescription);

// The entry to select: the first whose code equals CurrentLanguage exactly, otherwise the default entry (0).
int SelectedLanguageIndex(const TLanguageInfos& Infos, const QString& CurrentLanguage);

// A header field of the form "Name <address>". Without a "<" followed (not before it) by a ">", the whole text is
// the name and the address is empty. Both parts come trimmed.
struct TNameAddress
{
    QString Name;
    QString Address;
};
TNameAddress SplitNameAddress(const QString& Text);

// The header fields of a catalogue the language info shows.
struct TTranslationHeader
{
    QString Language;
    QString LanguageTeam;
    QString LastTranslator;
    QString ProjectIdVersion;
    QString RevisionDate;
    QString Generator;
};
// The fields of the catalogue in use; all empty in English (no catalogue).
TTranslationHeader CurrentTranslationHeader();

// The language info label's text: one bold title per section, its value lines indented below it. Values are
// escaped, so a header field never turns into markup; an empty generator reads "UNKNOWN".
QString LanguageInfoHTML(const TTranslationHeader& Header);
