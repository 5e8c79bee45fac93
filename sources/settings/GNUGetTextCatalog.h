#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// One GNU .mo message catalogue held in memory: the translations keyed by their English text, plus
// the header entry (the translation of the empty msgid) split into its fields.
class TGNUGetTextCatalog
{
public:
    // Parses the bytes of a .mo file (either byte order). A damaged file gives an invalid, empty catalogue.
    static TGNUGetTextCatalog FromData(const QByteArray& Data);
    // Reads and parses a file; a missing or unreadable file gives an invalid catalogue.
    static TGNUGetTextCatalog FromFile(const QString& FileName);

    bool IsValid() const { return FValid; }
    qsizetype Count() const { return FMessages.size(); }

    // The translation, or nullptr when the catalogue has none (empty translations count as none).
    const QString* Find(const QString& MsgId) const;
    // A header field by name, compared without regard to case ("LANGUAGE", "Last-Translator").
    QString Property(const QString& Name) const;

private:
    bool FValid = false;
    QHash<QString, QString> FMessages;
    QHash<QString, QString> FHeader; // upper-case name -> trimmed value
};
