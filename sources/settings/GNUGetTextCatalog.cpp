#include "settings/GNUGetTextCatalog.h"

#include <QFile>
#include <QStringDecoder>
#include <QtEndian>
#include <cstring>
#include <optional>

namespace {
constexpr quint32 MoMagic = 0x950412deU;
constexpr qint64 MoHeaderSize = 28;

// Bounds-checked view over the file bytes; every read says whether it stayed inside the data.
class TMoReader
{
public:
    explicit TMoReader(const QByteArray& Data) : FData(Data) {}

    bool DetectByteOrder()
    {
        if (FData.size() < MoHeaderSize)
            return false;
        const quint32 raw = ReadRaw(0);
        if (raw == MoMagic) {
            FBigEndian = false;
            return true;
        }
        if (Swap(raw) == MoMagic) {
            FBigEndian = true;
            return true;
        }
        return false;
    }

    std::optional<quint32> Word(qint64 Offset) const
    {
        if (Offset < 0 || Offset + 4 > FData.size())
            return std::nullopt;
        const quint32 raw = ReadRaw(Offset);
        return FBigEndian ? Swap(raw) : raw;
    }

    // The string of a table entry (length, offset), up to its first NUL: plural forms and the
    // plural msgid follow the first form and are not used by the lookup.
    std::optional<QByteArrayView> Entry(qint64 TableOffset, quint32 Index) const
    {
        const qint64 at = TableOffset + qint64(Index) * 8;
        const auto length = Word(at);
        const auto offset = Word(at + 4);
        if (!length || !offset || qint64(*offset) + qint64(*length) > FData.size())
            return std::nullopt;
        QByteArrayView text(FData.constData() + *offset, qsizetype(*length));
        const qsizetype nul = text.indexOf('\0');
        return nul < 0 ? text : text.first(nul);
    }

    qint64 Size() const { return FData.size(); }

private:
    quint32 ReadRaw(qint64 Offset) const
    {
        quint32 value;
        std::memcpy(&value, FData.constData() + Offset, 4);
        // Read as little-endian; a big-endian file shows the magic byte-swapped.
        return qFromLittleEndian(value);
    }
    static quint32 Swap(quint32 Value) { return qbswap(Value); }

    const QByteArray& FData;
    bool FBigEndian = false;
};

QHash<QString, QString> ParseHeader(const QString& Header)
{
    QHash<QString, QString> fields;
    const auto lines = QStringView(Header).split(u'\n', Qt::SkipEmptyParts);
    for (const auto line : lines) {
        const qsizetype colon = line.indexOf(u':');
        if (colon <= 0)
            continue;
        fields.insert(line.first(colon).trimmed().toString().toUpper(), line.sliced(colon + 1).trimmed().toString());
    }
    return fields;
}

// The charset of the header's Content-Type; catalogues here are UTF-8, others are decoded when Qt knows them.
QStringDecoder DecoderFor(QByteArrayView RawHeader)
{
    const QByteArray header = RawHeader.toByteArray().toLower();
    const qsizetype at = header.indexOf("charset=");
    if (at >= 0) {
        qsizetype end = at + 8;
        while (end < header.size() && header[end] != '\n' && header[end] != ';' && header[end] != ' ')
            ++end;
        const QByteArray name = header.mid(at + 8, end - at - 8);
        if (const auto encoding = QStringConverter::encodingForName(name.constData()))
            return QStringDecoder(*encoding, QStringConverter::Flag::Stateless);
    }
    return QStringDecoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
}
} // namespace

TGNUGetTextCatalog TGNUGetTextCatalog::FromData(const QByteArray& Data)
{
    TGNUGetTextCatalog catalog;
    TMoReader reader(Data);
    if (!reader.DetectByteOrder())
        return catalog;
    const auto revision = reader.Word(4);
    const auto count = reader.Word(8);
    const auto originals = reader.Word(12);
    const auto translations = reader.Word(16);
    // Major revisions 0 and 1 share the plain tables; anything newer is a format we do not know.
    if (!revision || (*revision >> 16) > 1 || !count || !originals || !translations)
        return catalog;
    if (qint64(*originals) + qint64(*count) * 8 > reader.Size() ||
        qint64(*translations) + qint64(*count) * 8 > reader.Size())
        return catalog;

    // First pass: check every entry and find the header, whose charset decodes the rest.
    QByteArrayView rawHeader;
    for (quint32 i = 0; i < *count; ++i) {
        const auto id = reader.Entry(*originals, i);
        const auto text = reader.Entry(*translations, i);
        if (!id || !text)
            return catalog;
        if (id->isEmpty())
            rawHeader = *text;
    }

    QStringDecoder decoder = DecoderFor(rawHeader);
    catalog.FMessages.reserve(*count);
    for (quint32 i = 0; i < *count; ++i) {
        const QByteArrayView id = *reader.Entry(*originals, i);
        const QByteArrayView text = *reader.Entry(*translations, i);
        if (id.isEmpty() || text.isEmpty())
            continue;
        catalog.FMessages.insert(decoder.decode(id), decoder.decode(text));
    }
    if (!rawHeader.isEmpty())
        catalog.FHeader = ParseHeader(decoder.decode(rawHeader));
    catalog.FValid = true;
    return catalog;
}

TGNUGetTextCatalog TGNUGetTextCatalog::FromFile(const QString& FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Catalogues are small; anything near this size is not one of ours.
    constexpr qint64 MaxCatalogSize = 64 * 1024 * 1024;
    if (file.size() > MaxCatalogSize)
        return {};
    return FromData(file.readAll());
}

const QString* TGNUGetTextCatalog::Find(const QString& MsgId) const
{
    const auto it = FMessages.constFind(MsgId);
    return it == FMessages.constEnd() ? nullptr : &it.value();
}

QString TGNUGetTextCatalog::Property(const QString& Name) const
{
    return FHeader.value(Name.trimmed().toUpper());
}
