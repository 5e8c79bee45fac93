#include "settings/SEncDec.h"

#include <QByteArray>

namespace {

// The key advances with the scrambled byte in both directions, so one sequence serves both.
uint16_t NextKey(uint16_t Key, uint8_t Scrambled)
{
    return uint16_t((uint32_t(Scrambled) + Key) * 0xB3C8u + 0xE4A3u);
}

int HexValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    return -1;
}

} // namespace

QString ScrambleText(const QString& Text, uint16_t Key)
{
    static const char Digits[] = "0123456789ABCDEF";
    const QByteArray bytes = Text.toUtf8();
    QString result;
    result.reserve(bytes.size() * 2);
    for (char byte : bytes) {
        const uint8_t c = uint8_t(byte) ^ uint8_t(Key >> 8);
        result += QLatin1Char(Digits[c >> 4]);
        result += QLatin1Char(Digits[c & 0x0F]);
        Key = NextKey(Key, c);
    }
    return result;
}

QString UnscrambleText(const QString& Text, uint16_t Key)
{
    // Digits of either case are read directly; upper-casing first could change the length.
    QByteArray bytes;
    bytes.reserve(Text.size() / 2);
    for (qsizetype i = 0; i + 1 < Text.size(); i += 2) {
        const int high = HexValue(Text[i]);
        const int low = HexValue(Text[i + 1]);
        if (high < 0 || low < 0)
            return QString();
        const uint8_t c = uint8_t(high * 16 + low);
        bytes += char(c ^ uint8_t(Key >> 8));
        Key = NextKey(Key, c);
    }
    return QString::fromUtf8(bytes);
}
