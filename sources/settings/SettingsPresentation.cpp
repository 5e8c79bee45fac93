/*
 * Computes what the settings page shows about languages without touching widgets.
 * BuildLanguageInfos and SelectedLanguageIndex work as a pair: row 0 is the default entry with an
 * empty code, and a current language that matches no later row selects it.
 * CurrentTranslationHeader reads the catalogue's header fields, and LanguageInfoHTML turns them
 * into label markup, splitting the team and translator fields with SplitNameAddress.
 */
#include "settings/SettingsPresentation.h"

#include "settings/GNUGetTextUtils.h"

QString LanguageDescription(const QString& Code)
{
    const QString name = GetLanguageName(Code);
    // Only a five-character code falls back: "pt_BR" without a name of its own takes the name of
    // "pt", while an unknown code of any other length gives an empty description.
    if (name.isEmpty() && Code.size() == 5)
        return GetLanguageName(Code.left(2));
    return name;
}

TLanguageInfos BuildLanguageInfos(const QStringList& Codes, const QString& DefaultDescription)
{
    TLanguageInfos infos;
    // One slot more than Codes, for the default entry.
    infos.reserve(Codes.size() + 1);
    infos.append({QString(), DefaultDescription});
    for (const QString& code : Codes)
        infos.append({code, LanguageDescription(code)});
    return infos;
}

int SelectedLanguageIndex(const TLanguageInfos& Infos, const QString& CurrentLanguage)
{
    // Starts at 1 so the default entry, whose code is empty, is never tested; an unmatched or
    // empty CurrentLanguage therefore returns 0.
    for (qsizetype i = 1; i < Infos.size(); ++i) {
        if (Infos[i].Locale == CurrentLanguage)
            return int(i);
    }
    return 0;
}

TNameAddress SplitNameAddress(const QString& Text)
{
    const qsizetype open = Text.indexOf(u'<');
    // The '>' is searched only from the '<' onward, so "Team <x>" gives name "Team" and address
    // "x", while "a > b <c" finds no '>' after '<' and stays whole as the name.
    const qsizetype close = open >= 0 ? Text.indexOf(u'>', open) : -1;
    if (close < 0)
        return {Text.trimmed(), QString()};
    return {Text.left(open).trimmed(), Text.mid(open + 1, close - open - 1).trimmed()};
}

TTranslationHeader CurrentTranslationHeader()
{
    return {GetTranslationProperty(QStringLiteral("LANGUAGE")),
            GetTranslationProperty(QStringLiteral("LANGUAGE-TEAM")),
            GetTranslationProperty(QStringLiteral("LAST-TRANSLATOR")),
            GetTranslationProperty(QStringLiteral("PROJECT-ID-VERSION")),
            GetTranslationProperty(QStringLiteral("PO-REVISION-DATE")),
            GetTranslationProperty(QStringLiteral("X-GENERATOR"))};
}

QString LanguageInfoHTML(const TTranslationHeader& Header)
{
    const TNameAddress team = SplitNameAddress(Header.LanguageTeam);
    const TNameAddress translator = SplitNameAddress(Header.LastTranslator);
    const QString generator =
        Header.Generator.trimmed().isEmpty() ? QStringLiteral("UNKNOWN") : Header.Generator.trimmed();
    // Section titles are the catalogue's own field names and stay in English.
    const std::pair<const char*, QStringList> sections[] = {
        {"Language", {Header.Language}},
        {"Translation Owner", {team.Name, team.Address}},
        {"Translation Revisor", {translator.Name, translator.Address}},
        {"Translation Version", {Header.ProjectIdVersion}},
        {"Translation Date", {Header.RevisionDate}},
        {"Translation Program", {generator}}};
    QString html;
    bool first = true;
    // The first flag puts an extra <BR> between sections but none before the first one; each value
    // line still ends with its own <BR>.
    for (const auto& [title, lines] : sections) {
        if (!first)
            html += QStringLiteral("<BR>");
        first = false;
        html += QStringLiteral("<B>") + QLatin1String(title) + QStringLiteral("</B><BR>");
        for (const QString& line : lines)
            html += QStringLiteral("<IND x=\"16\">") + line.toHtmlEscaped() + QStringLiteral("<BR>");
    }
    return html;
}
