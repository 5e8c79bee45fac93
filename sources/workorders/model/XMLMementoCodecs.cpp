/*
 * Converts the memento's typed values to and from attribute text, keeps control characters and a
 * literal "&#" intact through numeric character references, and transforms whole documents into
 * their Latin-1 and scrambled byte forms. Each reader takes the stored text and returns false,
 * leaving Value untouched, unless the text is exactly one value of its type; each writer fills a
 * fixed TValueText buffer. Numbers go through std::from_chars and std::to_chars, so neither side
 * depends on the locale, and only ReadDouble tolerates surrounding whitespace.
 */
#include "workorders/model/XMLMementoCodecs.h"

#include <QList>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>

namespace MementoCodecs {

namespace {

// from_chars refuses a leading '+', so it is skipped here, but only for signed types in base 10:
// "+5" reads as an Integer 5, while ReadHex still refuses "+5". The whole text must be consumed,
// so "12 " and "12x" fail, as do empty text and a lone "+". Text out of T's range is an error
// rather than a wrapped value.
template <typename T> bool ParseNumber(std::string_view Text, T& Value, int Base = 10)
{
    const char* first = Text.data();
    const char* last = first + Text.size();
    if (first != last && *first == '+' && Base == 10 && std::is_signed_v<T>)
        ++first;
    if (first == last)
        return false;
    T parsed{};
    const auto [end, error] = std::from_chars(first, last, parsed, Base);
    if (error != std::errc() || end != last)
        return false;
    Value = parsed;
    return true;
}

bool IsAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Strips the same six ASCII whitespace characters from both ends; only ReadDouble uses it.
std::string_view Trimmed(std::string_view Text)
{
    while (!Text.empty() && IsAsciiSpace(Text.front()))
        Text.remove_prefix(1);
    while (!Text.empty() && IsAsciiSpace(Text.back()))
        Text.remove_suffix(1);
    return Text;
}

bool EqualsIgnoringAsciiCase(std::string_view Text, std::string_view Lower)
{
    if (Text.size() != Lower.size())
        return false;
    for (size_t i = 0; i < Text.size(); ++i) {
        const char c = Text[i] >= 'A' && Text[i] <= 'Z' ? char(Text[i] - 'A' + 'a') : Text[i];
        if (c != Lower[i])
            return false;
    }
    return true;
}

bool IsHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// Size must not exceed the 48 bytes of Data; the writers below pass at most 38, for a GUID.
TValueText FromBytes(const char* Data, size_t Size)
{
    TValueText text;
    std::memcpy(text.Data, Data, Size);
    text.Size = Size;
    return text;
}

// Example: 1e20 comes out of QString::number as "1e+20", loses its '+' and becomes "1E20"; 1.5e-5
// gives "1.5e-05", whose exponent is stripped of leading zeros down to one digit, giving "1.5E-5".
QString FormatDouble(double Value)
{
    if (std::isnan(Value))
        return QStringLiteral("NAN");
    if (std::isinf(Value))
        return Value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    QString text = QString::number(Value, 'g', 15);
    const qsizetype e = text.indexOf(u'e');
    if (e < 0)
        return text;
    QString exponent = text.mid(e + 1);
    const bool negative = exponent.startsWith(u'-');
    if (negative || exponent.startsWith(u'+'))
        exponent.remove(0, 1);
    while (exponent.size() > 1 && exponent.front() == u'0')
        exponent.remove(0, 1);
    return text.left(e) + (negative ? QStringLiteral("E-") : QStringLiteral("E")) + exponent;
}

} // namespace

bool ReadBoolean(std::string_view Text, bool& Value)
{
    if (EqualsIgnoringAsciiCase(Text, "false")) {
        Value = false;
        return true;
    }
    if (EqualsIgnoringAsciiCase(Text, "true")) {
        Value = true;
        return true;
    }
    return false;
}

bool ReadInteger(std::string_view Text, int32_t& Value)
{
    return ParseNumber(Text, Value);
}

// Parsing as int64 lets "-1" and "4294967296" parse and then fail the range check instead of
// wrapping into a uint32_t.
bool ReadCardinal(std::string_view Text, uint32_t& Value)
{
    int64_t parsed = 0;
    if (!ParseNumber(Text, parsed) || parsed < 0 || parsed > std::numeric_limits<uint32_t>::max())
        return false;
    Value = uint32_t(parsed);
    return true;
}

bool ReadInt64(std::string_view Text, int64_t& Value)
{
    return ParseNumber(Text, Value);
}

// Example: "FFFFFFFF" parses as 4294967295, fits 32 bits and is reinterpreted as -1. A "0x" prefix
// is not accepted, since parsing stops at the 'x'.
bool ReadHex(std::string_view Text, int32_t& Value)
{
    uint64_t parsed = 0;
    if (!ParseNumber(Text, parsed, 16) || parsed > std::numeric_limits<uint32_t>::max())
        return false;
    Value = int32_t(uint32_t(parsed));
    return true;
}

// Only "nan" in any case is taken as NaN; other spellings that from_chars turns into NaN, such as
// "-nan", are rejected by the isnan check. "INF" and "-INF", as WriteDouble writes them, parse
// through from_chars.
bool ReadDouble(std::string_view Text, double& Value)
{
    std::string_view trimmed = Trimmed(Text);
    if (EqualsIgnoringAsciiCase(trimmed, "nan")) {
        Value = std::bit_cast<double>(uint64_t(0xFFF8000000000000ull));
        return true;
    }
    if (!trimmed.empty() && trimmed.front() == '+')
        trimmed.remove_prefix(1);
    if (trimmed.empty())
        return false;
    double parsed = 0;
    const char* last = trimmed.data() + trimmed.size();
    const auto [end, error] = std::from_chars(trimmed.data(), last, parsed, std::chars_format::general);
    if (error != std::errc() || end != last || std::isnan(parsed))
        return false;
    Value = parsed;
    return true;
}

// Any Integer is accepted and truncated: "300" gives 300 & 0xFF = 44, and "-1" gives 255.
bool ReadByte(std::string_view Text, uint8_t& Value)
{
    int32_t parsed = 0;
    if (!ParseNumber(Text, parsed))
        return false;
    Value = uint8_t(parsed & 0xFF);
    return true;
}

bool ReadGUID(const QString& Text, QUuid& Value)
{
    // Checking the exact braced layout first means QUuid::fromString only ever sees that one form:
    // positions 9, 14, 19 and 24 hold '-', and the other 32 inner positions hold hexadecimal
    // digits.
    if (Text.size() != 38 || Text.front() != u'{' || Text.back() != u'}')
        return false;
    for (qsizetype i = 1; i < 37; ++i) {
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? Text[i] != u'-' : !IsHexDigit(Text[i]))
            return false;
    }
    Value = QUuid::fromString(Text);
    return true;
}

TValueText WriteBoolean(bool Value)
{
    return Value ? FromBytes("true", 4) : FromBytes("false", 5);
}

// Twenty characters cover any int64, so the 48-byte buffer always suffices and Size is 0 only if
// to_chars reports an error.
TValueText WriteInt64(int64_t Value)
{
    TValueText text;
    const auto [end, error] = std::to_chars(text.Data, text.Data + sizeof text.Data, Value);
    text.Size = error == std::errc() ? size_t(end - text.Data) : 0;
    return text;
}

TValueText WriteCardinal(uint32_t Value)
{
    // Widening keeps values above 2147483647 positive, so 4294967295 is written as is.
    return WriteInt64(int64_t(Value));
}

TValueText WriteHex(int32_t Value)
{
    TValueText text;
    // Example: -1 gives "FFFFFFFF" and 255 gives "000000FF"; snprintf's terminating NUL falls
    // outside the eight counted bytes.
    std::snprintf(text.Data, sizeof text.Data, "%08X", unsigned(uint32_t(Value)));
    text.Size = 8;
    return text;
}

TValueText WriteDouble(double Value)
{
    const QByteArray text = FormatDouble(Value).toLatin1();
    return FromBytes(text.constData(), size_t(text.size()));
}

TValueText WriteGUID(const QUuid& Value)
{
    const QByteArray text = Value.toByteArray(QUuid::WithBraces).toUpper();
    return FromBytes(text.constData(), size_t(text.size()));
}

// below is 0x20 for every control character or 0x01 for U+0000 alone. Example with
// rfc_AllControls: "a\x01b&#" becomes "a&#1;b&#38;#", which DecodeCharacterReferences turns back
// into the original.
QString EncodeCharacterReferences(const QString& Value, TReferencedControls Which)
{
    const char16_t below = Which == rfc_AllControls ? 0x20 : 0x01;
    const char16_t* chars = reinterpret_cast<const char16_t*>(Value.constData());
    const qsizetype size = Value.size();
    qsizetype i = 0;
    // Fast path: when nothing needs a reference, Value itself is returned and no new string is
    // built.
    while (i < size && chars[i] >= below && !(chars[i] == u'&' && i + 1 < size && chars[i + 1] == u'#'))
        ++i;
    if (i == size)
        return Value;
    QString result;
    result.reserve(size + 8);
    result.append(Value.constData(), i);
    for (; i < size; ++i) {
        const char16_t c = chars[i];
        if (c < below)
            result += QStringLiteral("&#") + QString::number(c) + u';';
        else if (c == u'&' && i + 1 < size && chars[i + 1] == u'#')
            result += QStringLiteral("&#38;");
        else
            result += QChar(c);
    }
    return result;
}

// Example: "x&#66;y&#x43;" becomes "xBy" followed by "C". A reference with no digits ("&#;",
// "&#x;") or digits that fail to parse is copied literally, starting from its '&'.
QString DecodeCharacterReferences(const QString& Text)
{
    if (!Text.contains(QLatin1String("&#")))
        return Text;
    QString result;
    result.reserve(Text.size());
    qsizetype i = 0;
    while (i < Text.size()) {
        if (Text[i] == u'&') {
            const qsizetype semicolon = Text.indexOf(u';', i);
            // The length check guarantees Text[i + 2] exists before the hex test reads it; the ';'
            // may lie far ahead, and then the non-digits between fail the parse.
            if (semicolon >= 0 && Text.size() - i > 2 && Text[i + 1] == u'#') {
                int32_t code = 0;
                const bool hex = Text[i + 2] == u'x' || Text[i + 2] == u'X';
                const qsizetype first = i + (hex ? 3 : 2);
                const QByteArray digits = Text.mid(first, semicolon - first).toLatin1();
                const std::string_view view(digits.constData(), size_t(digits.size()));
                const bool ok = semicolon > first && (hex ? ReadHex(view, code) : ReadInteger(view, code));
                if (ok) {
                    // Only the low 16 bits survive: "&#65601;" gives 65601 & 0xFFFF = 65, the
                    // character 'A'.
                    result += QChar(char16_t(uint32_t(code) & 0xFFFF));
                    i = semicolon + 1;
                    continue;
                }
            }
        }
        result += Text[i];
        ++i;
    }
    return result;
}

bool HasCharacterReferences(std::string_view Utf8)
{
    return Utf8.find("&#") != std::string_view::npos;
}

bool IsLatin1(std::string_view Utf8)
{
    // U+0100 and above begin with a lead byte of C4 or more; C2 and C3 lead U+0080..U+00FF.
    for (const char c : Utf8) {
        // ASCII and continuation bytes (80..BF) are all below C4, so only lead bytes can fail the
        // test.
        if (uint8_t(c) >= 0xC4)
            return false;
    }
    return true;
}

// toUcs4 merges surrogate pairs, so a character outside the BMP becomes one decimal reference of
// its full code point, e.g. U+1F600 becomes "&#128512;".
QByteArray ToLatin1Lossless(const QString& Text)
{
    QByteArray result;
    result.reserve(Text.size());
    const QList<uint> codePoints = Text.toUcs4();
    for (uint cp : codePoints) {
        if (cp <= 0xFF)
            result += char(cp);
        else
            result += "&#" + QByteArray::number(cp) + ';';
    }
    return result;
}

} // namespace MementoCodecs

namespace {

// Each byte is XORed with the key's high byte, and the key then advances from the scrambled byte:
// when scrambling that is the output, when unscrambling it is the input. Both directions therefore
// step the key through the same sequence, which is what makes the round trip exact.
QByteArray Scramble(const QByteArray& Input, bool Scrambling)
{
    QByteArray output(Input.size(), Qt::Uninitialized);
    uint16_t key = 0x4D9B;
    for (qsizetype i = 0; i < Input.size(); ++i) {
        const uint8_t in = uint8_t(Input[i]);
        const uint8_t out = in ^ uint8_t(key >> 8);
        output[i] = char(out);
        const uint8_t c = Scrambling ? out : in;
        key = uint16_t((uint32_t(c) + key) * 0xA0B5u + 0x5C1Eu);
    }
    return output;
}

} // namespace

QByteArray ScrambleDocument(const QByteArray& Plain)
{
    return Scramble(Plain, true);
}

QByteArray UnscrambleDocument(const QByteArray& Scrambled)
{
    return Scramble(Scrambled, false);
}
