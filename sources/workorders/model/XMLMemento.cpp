#include "workorders/model/XMLMemento.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>
#include <QStringEncoder>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <string_view>
#include <type_traits>

// The document shared by every memento on it. A load swaps in a new tree.
struct TXMLDocument
{
    std::shared_ptr<pugi::xml_document> Tree;
    bool PreserveWhiteSpace = false;
};

namespace {

// Fragment mode keeps text outside the document element, so IsWellFormedDocument can refuse it
// instead of pugixml dropping it silently.
constexpr unsigned int ParseFlags = pugi::parse_default | pugi::parse_comments | pugi::parse_pi | pugi::parse_fragment;

unsigned int ParseFlagsFor(const TXMLDocument& Document)
{
    return Document.PreserveWhiteSpace ? ParseFlags | pugi::parse_ws_pcdata : ParseFlags;
}

class TByteArrayWriter final : public pugi::xml_writer
{
public:
    explicit TByteArrayWriter(QByteArray& Out) : FOut(Out) {}
    void write(const void* data, size_t size) override { FOut.append(static_cast<const char*>(data), qsizetype(size)); }

private:
    QByteArray& FOut;
};

// The DOM's node names: elements and processing instructions by name, the rest by kind.
const char* NodeName(const pugi::xml_node& Node)
{
    switch (Node.type()) {
    case pugi::node_element:
    case pugi::node_pi:
        return Node.name();
    case pugi::node_pcdata:
        return "#text";
    case pugi::node_cdata:
        return "#cdata-section";
    case pugi::node_comment:
        return "#comment";
    case pugi::node_document:
        return "#document";
    case pugi::node_declaration:
        return "xml";
    case pugi::node_doctype:
        return "#doctype";
    default:
        return "";
    }
}

bool IsNameStart(QChar c)
{
    return c.isLetter() || c == u'_' || c == u':' || c.unicode() >= 0x80;
}

bool IsXMLName(const QString& Name)
{
    if (Name.isEmpty() || !IsNameStart(Name.front()))
        return false;
    for (QChar c : Name) {
        const char16_t u = c.unicode();
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                           u == u'_' || u == u'-' || u == u'.' || u == u':' || u >= 0x80;
        if (!plain)
            return false;
    }
    return true;
}

// A name as UTF-8 without a heap allocation for the usual short ASCII names.
class TUtf8Name
{
public:
    explicit TUtf8Name(const QString& Name)
    {
        const qsizetype size = Name.size();
        if (size < qsizetype(sizeof FSmall)) {
            const char16_t* chars = reinterpret_cast<const char16_t*>(Name.constData());
            qsizetype i = 0;
            for (; i < size && chars[i] < 0x80; ++i)
                FSmall[i] = char(chars[i]);
            if (i == size) {
                FSmall[size] = '\0';
                FData = FSmall;
                return;
            }
        }
        FBig = Name.toUtf8();
        FData = FBig.constData();
    }
    const char* Data() const { return FData; }

private:
    char FSmall[64];
    QByteArray FBig;
    const char* FData = nullptr;
};

bool IsBlank(const char* Text)
{
    for (; *Text; ++Text) {
        if (*Text != ' ' && *Text != '\t' && *Text != '\n' && *Text != '\r')
            return false;
    }
    return true;
}

// pugixml is lenient where a DOM is not: exactly one document element and no text around it.
bool IsWellFormedDocument(const pugi::xml_document& Document)
{
    int elements = 0;
    for (const pugi::xml_node& node : Document.children()) {
        if (node.type() == pugi::node_element)
            ++elements;
        else if ((node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) && !IsBlank(node.value()))
            return false;
    }
    return elements == 1;
}

bool HasElementChildren(const pugi::xml_node& Element)
{
    for (const pugi::xml_node& child : Element.children()) {
        if (child.type() == pugi::node_element)
            return true;
    }
    return false;
}

// Blank text between elements: what reading an indented file keeps.
bool HasIndentation(const pugi::xml_node& Element)
{
    const bool hasElements = HasElementChildren(Element);
    for (const pugi::xml_node& child : Element.children()) {
        if (child.type() == pugi::node_element
                ? HasIndentation(child)
                : hasElements && child.type() == pugi::node_pcdata && IsBlank(child.value()))
            return true;
    }
    return false;
}

// Whitespace between elements would fight with the indentation written around them.
void StripIndentation(pugi::xml_node Element)
{
    const bool hasElements = HasElementChildren(Element);
    pugi::xml_node child = Element.first_child();
    while (child) {
        pugi::xml_node next = child.next_sibling();
        if (child.type() == pugi::node_element)
            StripIndentation(child);
        else if (hasElements && child.type() == pugi::node_pcdata && IsBlank(child.value()))
            Element.remove_child(child);
        child = next;
    }
}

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

bool ParseInteger(std::string_view Text, int32_t& Value)
{
    return ParseNumber(Text, Value);
}

// Up to 32 bits of hexadecimal, read as a two's complement Integer (FFFFFFFF is -1).
bool ParseHex32(std::string_view Text, int32_t& Value)
{
    uint64_t parsed = 0;
    if (!ParseNumber(Text, parsed, 16) || parsed > std::numeric_limits<uint32_t>::max())
        return false;
    Value = int32_t(uint32_t(parsed));
    return true;
}

QString FormatDouble(double Value)
{
    if (std::isnan(Value))
        return QStringLiteral("NAN");
    if (std::isinf(Value))
        return Value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // General form, exponent written as "E" followed by the bare number ("1E20", "1.5E-5").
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

bool ParseDouble(std::string_view Text, double& Value)
{
    const QByteArray trimmed = QByteArray(Text.data(), qsizetype(Text.size())).trimmed();
    if (trimmed.compare("NAN", Qt::CaseInsensitive) == 0) {
        Value = std::bit_cast<double>(uint64_t(0xFFF8000000000000ull));
        return true;
    }
    const char* first = trimmed.constData();
    const char* last = first + trimmed.size();
    if (first != last && *first == '+')
        ++first;
    if (first == last)
        return false;
    double parsed = 0;
    const auto [end, error] = std::from_chars(first, last, parsed, std::chars_format::general);
    if (error != std::errc() || end != last || std::isnan(parsed))
        return false;
    Value = parsed;
    return true;
}

bool IsHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// Registry form: {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, braces required.
bool ParseGUID(const QString& Text, QUuid& Value)
{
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

// Control characters become the text "&#N;" and an "&" in front of "#" becomes "&#38;", so that
// DecodeCharacterReferences gives back exactly the original value.
bool NeedsCharacterReferences(const QString& Value)
{
    const char16_t* chars = reinterpret_cast<const char16_t*>(Value.constData());
    for (qsizetype i = 0; i < Value.size(); ++i) {
        if (chars[i] < 0x20 || (chars[i] == u'&' && i + 1 < Value.size() && chars[i + 1] == u'#'))
            return true;
    }
    return false;
}

QString EncodeCharacterReferences(const QString& Value)
{
    if (!NeedsCharacterReferences(Value))
        return Value;
    QString result;
    result.reserve(Value.size());
    for (qsizetype i = 0; i < Value.size(); ++i) {
        const QChar c = Value[i];
        if (c.unicode() < 0x20)
            result += QStringLiteral("&#") + QString::number(c.unicode()) + u';';
        else if (c == u'&' && i + 1 < Value.size() && Value[i + 1] == u'#')
            result += QStringLiteral("&#38;");
        else
            result += c;
    }
    return result;
}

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
            if (semicolon >= 0 && Text.size() - i > 2 && Text[i + 1] == u'#') {
                int32_t code = 0;
                const bool hex = Text[i + 2] == u'x' || Text[i + 2] == u'X';
                const qsizetype first = i + (hex ? 3 : 2);
                const QByteArray digits = Text.mid(first, semicolon - first).toLatin1();
                const std::string_view view(digits.constData(), size_t(digits.size()));
                const bool ok = semicolon > first && (hex ? ParseHex32(view, code) : ParseInteger(view, code));
                if (ok) {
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

// One byte per character; characters beyond Latin-1 become character references so the 8-bit
// form loses nothing (every XML reader resolves them back in values and text).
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

bool WriteWholeFile(const QString& FileName, const QByteArray& Bytes)
{
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(Bytes) != Bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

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

IMementoPtr NewDocumentMemento(bool PreserveWhiteSpace)
{
    auto document = std::make_shared<TXMLDocument>();
    document->Tree = std::make_shared<pugi::xml_document>();
    document->PreserveWhiteSpace = PreserveWhiteSpace;
    return IMementoPtr(new TXMLMemento(document, document->Tree, pugi::xml_node()));
}

} // namespace

TXMLMemento::TXMLMemento(std::shared_ptr<TXMLDocument> Document, std::shared_ptr<pugi::xml_document> Tree,
                         const pugi::xml_node& Element)
    : FDocument(std::move(Document)), FTree(std::move(Tree)), FElement(Element)
{}

TXMLMemento::~TXMLMemento() = default;

IMementoPtr TXMLMemento::CreateFromString(const QString& S)
{
    try {
        IMementoPtr memento = NewDocumentMemento(true);
        if (!AsPersistable(memento)->LoadFromString(S))
            return {};
        return memento;
    } catch (...) {
        return {};
    }
}

IMementoPtr TXMLMemento::MakeMemento(const pugi::xml_node& Node) const
{
    return IMementoPtr(new TXMLMemento(FDocument, FTree, Node));
}

IMementoPtr TXMLMemento::CreateChild(const QString& Name)
{
    try {
        if (!IsXMLName(Name))
            return {};
        const bool isDocument = FElement.type() == pugi::node_document;
        if (!isDocument && FElement.type() != pugi::node_element)
            return {};
        // A document holds one element only.
        if (isDocument && FElement.find_child([](const pugi::xml_node& n) { return n.type() == pugi::node_element; }))
            return {};
        const pugi::xml_node child = FElement.append_child(Name.toUtf8().constData());
        if (!child)
            return {};
        return MakeMemento(child);
    } catch (...) {
        return {};
    }
}

IMementoPtr TXMLMemento::GetOrCreateChild(const QString& Name)
{
    IMementoPtr child = GetChild(Name);
    return child ? child : CreateChild(Name);
}

IMementoPtr TXMLMemento::GetChild(const QString& Name) const
{
    try {
        const QByteArray name = Name.toUtf8();
        for (const pugi::xml_node& child : FElement.children()) {
            if (std::strcmp(NodeName(child), name.constData()) == 0)
                return MakeMemento(child);
        }
    } catch (...) {
    }
    return {};
}

IMementoArray TXMLMemento::GetChildren(const QString& Name) const
{
    IMementoArray result;
    try {
        const QByteArray name = Name.toUtf8();
        for (const pugi::xml_node& child : FElement.children()) {
            if (name.isEmpty() || std::strcmp(NodeName(child), name.constData()) == 0)
                result.append(MakeMemento(child));
        }
    } catch (...) {
        result.clear();
    }
    return result;
}

IMementoPtr TXMLMemento::SelectChild(const QString& XPath) const
{
    try {
        if (!FElement)
            return {};
        const pugi::xpath_node found = FElement.select_node(XPath.toUtf8().constData());
        if (found.node())
            return MakeMemento(found.node());
    } catch (...) {
    }
    return {};
}

IMementoArray TXMLMemento::SelectChildren(const QString& XPath) const
{
    IMementoArray result;
    try {
        if (!FElement)
            return result;
        pugi::xpath_node_set found = FElement.select_nodes(XPath.toUtf8().constData());
        found.sort();
        for (const pugi::xpath_node& node : found) {
            if (node.node())
                result.append(MakeMemento(node.node()));
        }
    } catch (...) {
        result.clear();
    }
    return result;
}

const char* TXMLMemento::RawValue(const QString& Name) const
{
    if (FElement.type() != pugi::node_element)
        return nullptr;
    const pugi::xml_attribute attribute = FElement.attribute(TUtf8Name(Name).Data());
    return attribute ? attribute.value() : nullptr;
}

// Numbers are parsed straight from the stored bytes; only text holding "&#" takes the decoding
// route of GetString.
bool TXMLMemento::ValueBytes(const QString& Name, std::string_view& Text, QByteArray& Storage) const
{
    try {
        const char* raw = RawValue(Name);
        if (!raw)
            return false;
        if (!std::strstr(raw, "&#")) {
            Text = raw;
            return true;
        }
        Storage = DecodeCharacterReferences(QString::fromUtf8(raw)).toUtf8();
        Text = std::string_view(Storage.constData(), size_t(Storage.size()));
        return true;
    } catch (...) {
        return false;
    }
}

bool TXMLMemento::GetString(const QString& Name, QString& Value) const
{
    try {
        const char* raw = RawValue(Name);
        if (!raw)
            return false;
        Value = DecodeCharacterReferences(QString::fromUtf8(raw));
        return true;
    } catch (...) {
        return false;
    }
}

bool TXMLMemento::GetBoolean(const QString& Name, bool& Value) const
{
    std::string_view text;
    QByteArray storage;
    if (!ValueBytes(Name, text, storage))
        return false;
    const QByteArrayView view(text.data(), qsizetype(text.size()));
    if (view.compare("false", Qt::CaseInsensitive) == 0) {
        Value = false;
        return true;
    }
    if (view.compare("true", Qt::CaseInsensitive) == 0) {
        Value = true;
        return true;
    }
    return false;
}

bool TXMLMemento::GetCardinal(const QString& Name, uint32_t& Value) const
{
    std::string_view text;
    QByteArray storage;
    int64_t parsed = 0;
    if (!ValueBytes(Name, text, storage) || !ParseNumber(text, parsed) || parsed < 0 ||
        parsed > std::numeric_limits<uint32_t>::max())
        return false;
    Value = uint32_t(parsed);
    return true;
}

bool TXMLMemento::GetHex(const QString& Name, int32_t& Value) const
{
    std::string_view text;
    QByteArray storage;
    return ValueBytes(Name, text, storage) && ParseHex32(text, Value);
}

bool TXMLMemento::GetDateTime(const QString& Name, TDateTime& Value) const
{
    return GetDouble(Name, Value);
}

bool TXMLMemento::GetDouble(const QString& Name, double& Value) const
{
    std::string_view text;
    QByteArray storage;
    return ValueBytes(Name, text, storage) && ParseDouble(text, Value);
}

bool TXMLMemento::GetByte(const QString& Name, uint8_t& Value) const
{
    std::string_view text;
    QByteArray storage;
    int32_t parsed = 0;
    if (!ValueBytes(Name, text, storage) || !ParseInteger(text, parsed))
        return false;
    Value = uint8_t(parsed & 0xFF);
    return true;
}

bool TXMLMemento::GetGUID(const QString& Name, QUuid& Value) const
{
    QString text;
    return GetString(Name, text) && ParseGUID(text, Value);
}

bool TXMLMemento::GetInt64(const QString& Name, int64_t& Value) const
{
    std::string_view text;
    QByteArray storage;
    return ValueBytes(Name, text, storage) && ParseNumber(text, Value);
}

bool TXMLMemento::GetInteger(const QString& Name, int32_t& Value) const
{
    std::string_view text;
    QByteArray storage;
    return ValueBytes(Name, text, storage) && ParseInteger(text, Value);
}

bool TXMLMemento::GetTextData(QString& Value) const
{
    try {
        if (!FElement)
            return false;
        const pugi::xml_node text =
            FElement.find_child([](const pugi::xml_node& child) { return child.type() == pugi::node_pcdata; });
        QString result = QString::fromUtf8(text.value());
        // Parsing turns CR LF into LF; restore CR LF without doubling a CR that is still there.
        for (qsizetype i = 0; i < result.size(); ++i) {
            if (result[i] == u'\n' && (i == 0 || result[i - 1] != u'\r')) {
                result.insert(i, u'\r');
                ++i;
            }
        }
        Value = result;
        return true;
    } catch (...) {
        return false;
    }
}

QString TXMLMemento::GetName() const
{
    return FElement ? QString::fromUtf8(NodeName(FElement)) : QString();
}

IMementoPtr TXMLMemento::GetParent() const
{
    const pugi::xml_node parent = FElement.parent();
    return parent ? MakeMemento(parent) : IMementoPtr();
}

IMementoPtr TXMLMemento::GetCopy() const
{
    return FDocument && FElement ? MakeMemento(FElement) : IMementoPtr();
}

void TXMLMemento::PutBytes(const QString& Name, const char* Value, size_t Size)
{
    if (FElement.type() != pugi::node_element)
        throw EMementoError("no element to store the value in");
    if (!IsXMLName(Name))
        throw EMementoError("invalid attribute name");
    const TUtf8Name name(Name);
    pugi::xml_attribute attribute = FElement.attribute(name.Data());
    if (!attribute)
        attribute = FElement.append_attribute(name.Data());
    if (!attribute || !attribute.set_value(Value, Size))
        throw EMementoError("cannot store the value");
}

template <typename T> void TXMLMemento::PutNumber(const QString& Name, T Value)
{
    char text[24];
    const auto [end, error] = std::to_chars(std::begin(text), std::end(text), Value);
    if (error != std::errc())
        throw EMementoError("cannot format the value");
    PutBytes(Name, text, size_t(end - text));
}

void TXMLMemento::PutString(const QString& Name, const QString& Value)
{
    const QByteArray value = EncodeCharacterReferences(Value).toUtf8();
    PutBytes(Name, value.constData(), size_t(value.size()));
}

void TXMLMemento::PutBoolean(const QString& Name, bool Value)
{
    PutBytes(Name, Value ? "true" : "false", Value ? 4 : 5);
}

void TXMLMemento::PutCardinal(const QString& Name, uint32_t Value)
{
    PutNumber(Name, Value);
}

void TXMLMemento::PutHex(const QString& Name, int32_t Value)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08X", unsigned(uint32_t(Value)));
    PutBytes(Name, text, 8);
}

void TXMLMemento::PutDateTime(const QString& Name, TDateTime Value)
{
    PutDouble(Name, Value);
}

void TXMLMemento::PutDouble(const QString& Name, double Value)
{
    const QByteArray text = FormatDouble(Value).toLatin1();
    PutBytes(Name, text.constData(), size_t(text.size()));
}

void TXMLMemento::PutByte(const QString& Name, uint8_t Value)
{
    PutNumber(Name, unsigned(Value));
}

void TXMLMemento::PutGUID(const QString& Name, const QUuid& Value)
{
    const QByteArray text = Value.toByteArray(QUuid::WithBraces).toUpper();
    PutBytes(Name, text.constData(), size_t(text.size()));
}

void TXMLMemento::PutInt64(const QString& Name, int64_t Value)
{
    PutNumber(Name, Value);
}

void TXMLMemento::PutInteger(const QString& Name, int32_t Value)
{
    PutNumber(Name, Value);
}

void TXMLMemento::PutTextData(const QString& Value)
{
    if (FElement.type() != pugi::node_element)
        throw EMementoError("no element to store the text in");
    pugi::xml_node text =
        FElement.find_child([](const pugi::xml_node& child) { return child.type() == pugi::node_pcdata; });
    if (!text)
        text = FElement.append_child(pugi::node_pcdata);
    const QByteArray value = Value.toUtf8();
    if (!text || !text.set_value(value.constData(), size_t(value.size())))
        throw EMementoError("cannot store the text");
}

bool TXMLMemento::LoadBytes(const QByteArray& Bytes, pugi::xml_encoding Encoding)
{
    if (!FDocument)
        return false;
    auto tree = std::make_shared<pugi::xml_document>();
    const pugi::xml_parse_result result =
        tree->load_buffer(Bytes.constData(), size_t(Bytes.size()), ParseFlagsFor(*FDocument), Encoding);
    if (!result || !IsWellFormedDocument(*tree)) {
        // Like a DOM after a failed load: the document is empty and this memento has no element.
        FDocument->Tree = std::make_shared<pugi::xml_document>();
        FTree = FDocument->Tree;
        FElement = pugi::xml_node();
        return false;
    }
    FDocument->Tree = tree;
    FTree = tree;
    FElement = tree->document_element();
    return true;
}

bool TXMLMemento::LoadFromFile(const QString& FileName)
{
    try {
        QFile file(FileName);
        QByteArray bytes;
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        return LoadBytes(bytes, pugi::encoding_auto);
    } catch (...) {
        return false;
    }
}

bool TXMLMemento::LoadFromStream(QIODevice& Stream)
{
    try {
        if (!Stream.isReadable() || (!Stream.isSequential() && !Stream.seek(0)))
            return LoadBytes(QByteArray(), pugi::encoding_utf8);
        return LoadFromString(QString::fromLatin1(Stream.readAll()));
    } catch (...) {
        return false;
    }
}

bool TXMLMemento::LoadFromString(const QString& S)
{
    try {
        // Already Unicode: whatever encoding the declaration names does not apply any more.
        return LoadBytes(S.toUtf8(), pugi::encoding_utf8);
    } catch (...) {
        return false;
    }
}

bool TXMLMemento::OutputText(TXMLMementoFormat Format, QByteArray& Utf8) const
{
    if (!FDocument || !FDocument->Tree)
        return false;
    const pugi::xml_node root = FDocument->Tree->document_element();
    if (!root)
        return false;
    Utf8.clear();
    TByteArrayWriter writer(Utf8);
    if (Format == xmf_Raw) {
        root.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
        return true;
    }
    Utf8 += Format == xmf_UTF8 ? "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                               : "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n";
    // Only a tree read with its indentation needs a stripped copy; the usual freshly built one
    // is written as it is.
    if (!HasIndentation(root)) {
        root.print(writer, "\t", pugi::format_indent, pugi::encoding_utf8);
        return true;
    }
    pugi::xml_document copy;
    const pugi::xml_node copied = copy.append_copy(root);
    if (!copied)
        return false;
    StripIndentation(copied);
    copied.print(writer, "\t", pugi::format_indent, pugi::encoding_utf8);
    return true;
}

bool TXMLMemento::SaveToFile(const QString& FileName, TXMLMementoFormat Format, bool Scrambled)
{
    try {
        QByteArray text;
        if (!OutputText(Format, text))
            return false;
        if (Scrambled)
            return WriteWholeFile(FileName, ScrambleDocument(ToLatin1Lossless(QString::fromUtf8(text))));
        if (Format == xmf_Raw || Format == xmf_UTF8)
            return WriteWholeFile(FileName, text);
        QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        const QByteArray utf16 = encoder.encode(QString::fromUtf8(text));
        return WriteWholeFile(FileName, utf16);
    } catch (...) {
        return false;
    }
}

bool TXMLMemento::SaveToStream(QIODevice& Stream, TXMLMementoFormat Format)
{
    try {
        QByteArray text;
        if (!OutputText(Format, text))
            return false;
        const QByteArray bytes = ToLatin1Lossless(QString::fromUtf8(text));
        return Stream.write(bytes) == bytes.size();
    } catch (...) {
        return false;
    }
}

bool TXMLMemento::SaveToString(QString& S, TXMLMementoFormat Format)
{
    try {
        QByteArray text;
        if (!OutputText(Format, text))
            return false;
        S = QString::fromUtf8(text);
        return true;
    } catch (...) {
        return false;
    }
}

IMementoPtr CreateMementoDocument(const QString& RootName)
{
    try {
        if (!IsXMLName(RootName))
            return {};
        auto document = std::make_shared<TXMLDocument>();
        document->Tree = std::make_shared<pugi::xml_document>();
        pugi::xml_node declaration = document->Tree->append_child(pugi::node_declaration);
        declaration.append_attribute("version").set_value("1.0");
        declaration.append_attribute("encoding").set_value("utf-8");
        const pugi::xml_node root = document->Tree->append_child(RootName.toUtf8().constData());
        if (!root)
            return {};
        return IMementoPtr(new TXMLMemento(document, document->Tree, root));
    } catch (...) {
        return {};
    }
}

IMementoPtr CreateMementoFromFile(const QString& FileName)
{
    try {
        QFile file(FileName);
        if (!file.exists() || !file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = file.readAll();
        // Files shorter than the marker count as plain (and fail to parse).
        const bool plain = bytes.size() < 5 || bytes.startsWith("<?xml") || bytes.startsWith("\xEF\xBB\xBF") ||
                           bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
        if (!plain)
            return TXMLMemento::CreateFromString(QString::fromLatin1(UnscrambleDocument(bytes)));
        auto memento = NewDocumentMemento(true).staticCast<TXMLMemento>();
        if (!memento->LoadBytes(bytes, pugi::encoding_auto))
            return {};
        return memento;
    } catch (...) {
        return {};
    }
}

IPersistablePtr AsPersistable(const IMementoPtr& Memento)
{
    return Memento.dynamicCast<IPersistable>();
}

QByteArray ScrambleDocument(const QByteArray& Plain)
{
    return Scramble(Plain, true);
}

QByteArray UnscrambleDocument(const QByteArray& Scrambled)
{
    return Scramble(Scrambled, false);
}
