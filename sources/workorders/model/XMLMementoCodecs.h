#pragma once

// The text forms of the memento's typed values, the character references that keep any text
// intact in a file, and the byte-level transforms of whole documents. No XML tree in here.

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace MementoCodecs {

// --- Typed values: reading an attribute's text (free of character references) ---

// "true"/"false" in any letter case; nothing else.
bool ReadBoolean(std::string_view Text, bool& Value);
bool ReadInteger(std::string_view Text, int32_t& Value);
// Accepted only within 0..4294967295.
bool ReadCardinal(std::string_view Text, uint32_t& Value);
bool ReadInt64(std::string_view Text, int64_t& Value);
// Up to 32 bits of hexadecimal, read as a two's complement Integer (FFFFFFFF is -1).
bool ReadHex(std::string_view Text, int32_t& Value);
// "NAN" in any letter case is the quiet NaN FFF8000000000000; otherwise a C-locale float.
bool ReadDouble(std::string_view Text, double& Value);
// An Integer of which only the low eight bits are kept.
bool ReadByte(std::string_view Text, uint8_t& Value);
// Registry form: {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, braces required.
bool ReadGUID(const QString& Text, QUuid& Value);

// --- Typed values: the text written for them ---

// Room for any value the memento writes as a number (a double's 15 digits, sign, point and
// exponent; a GUID's 38 characters).
struct TValueText
{
    char Data[48] = {};
    size_t Size = 0;
    std::string_view View() const { return std::string_view(Data, Size); }
};

TValueText WriteBoolean(bool Value);
// Decimal; Integer and Byte values go through here too.
TValueText WriteInt64(int64_t Value);
TValueText WriteCardinal(uint32_t Value);
// Eight upper-case hexadecimal digits, two's complement for negative values.
TValueText WriteHex(int32_t Value);
// Shortest general form with up to 15 significant digits, "." as the decimal point whatever the
// locale, exponent as "E" and the bare number ("1E20", "1.5E-5"); "NAN", "INF", "-INF".
TValueText WriteDouble(double Value);
// Registry form, upper case.
TValueText WriteGUID(const QUuid& Value);

// --- Character references kept as text ---

// Which characters below U+0020 are kept as references: every one (attribute values, which the
// XML rules would otherwise normalise), or only U+0000 (text data, where the parser keeps the
// others and U+0000 alone cannot be stored).
enum TReferencedControls : uint8_t
{
    rfc_AllControls,
    rfc_NulOnly
};

// Such characters become the text "&#N;", and an "&" in front of "#" becomes "&#38;", so that
// DecodeCharacterReferences gives back exactly the original value.
QString EncodeCharacterReferences(const QString& Value, TReferencedControls Which);
// Numeric references present as text ("&#66;", "&#x42;") become their character (low 16 bits);
// anything that is not a complete reference stays as it is.
QString DecodeCharacterReferences(const QString& Text);
// Whether stored UTF-8 text holds "&#", the only case that needs decoding.
bool HasCharacterReferences(std::string_view Utf8);

// --- Whole documents ---

// Whether UTF-8 text holds only characters up to U+00FF (one byte each in the 8-bit form).
bool IsLatin1(std::string_view Utf8);
// One byte per character; characters beyond Latin-1 become character references. Only right
// where references are read back: attribute values and text, never names or comments.
QByteArray ToLatin1Lossless(const QString& Text);

} // namespace MementoCodecs

// Byte-wise whole-document scrambling; UnscrambleDocument(ScrambleDocument(x)) == x.
QByteArray ScrambleDocument(const QByteArray& Plain);
QByteArray UnscrambleDocument(const QByteArray& Scrambled);
