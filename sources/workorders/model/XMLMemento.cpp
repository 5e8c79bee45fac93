#include "workorders/model/XMLMemento.h"

#include <QFile>
#include <QIODevice>
#include <QSaveFile>
#include <QStringEncoder>
#include <algorithm>
#include <bit>
#include <cstring>

using namespace MementoCodecs;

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

unsigned int ParseFlagsFor(bool PreserveWhiteSpace)
{
    return PreserveWhiteSpace ? ParseFlags | pugi::parse_ws_pcdata : ParseFlags;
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

// Cheap and good enough to tell names apart most of the time: length, first, middle and last byte.
uint32_t NameHash(const char* Name, size_t Size)
{
    if (Size == 0)
        return 0;
    return uint32_t(Size) * 0x9E3779B1u ^ uint8_t(Name[0]) * 0x85EBCA77u ^ uint8_t(Name[Size / 2]) * 0xC2B2AE3Du ^
           uint8_t(Name[Size - 1]) * 0x27D4EB2Fu;
}

uint32_t NameHash(const char* Name)
{
    return NameHash(Name, std::strlen(Name));
}

// A name as UTF-8, and its NameHash, without a heap allocation for the usual short ASCII names.
class TUtf8Name
{
public:
    explicit TUtf8Name(const QString& Name)
    {
        const qsizetype size = Name.size();
        if (size < qsizetype(sizeof FSmall)) {
            const char16_t* chars = reinterpret_cast<const char16_t*>(Name.constData());
            // U+0000 and everything beyond ASCII go the long way; checked once after the copy.
            uint64_t outside = 0;
            qsizetype i = 0;
            if constexpr (std::endian::native == std::endian::little) {
                // Four characters at a time: every name is looked up on every read.
                for (; i + 4 <= size; i += 4) {
                    uint64_t four;
                    std::memcpy(&four, chars + i, sizeof four);
                    outside |= (four & 0xFF80FF80FF80FF80ull) |
                               ((four - 0x0001000100010001ull) & ~four & 0x8000800080008000ull);
                    const uint32_t bytes = uint32_t((four & 0xFF) | ((four >> 8) & 0xFF00) | ((four >> 16) & 0xFF0000) |
                                                    ((four >> 24) & 0xFF000000));
                    std::memcpy(FSmall + i, &bytes, sizeof bytes);
                }
            }
            for (; i < size; ++i) {
                const char16_t c = chars[i];
                FSmall[i] = char(c);
                outside |= char16_t(c - 1) & 0xFF80;
            }
            if (!outside) {
                FSmall[size] = '\0';
                FData = FSmall;
                FHash = NameHash(FSmall, size_t(size));
                return;
            }
        }
        FBig = Name.toUtf8();
        FData = FBig.constData();
        FHash = NameHash(FData);
    }
    const char* Data() const { return FData; }
    uint32_t Hash() const { return FHash; }

private:
    char FSmall[64];
    QByteArray FBig;
    const char* FData = nullptr;
    uint32_t FHash = 0;
};

bool IsBlank(const char* Text)
{
    for (; *Text; ++Text) {
        if (*Text != ' ' && *Text != '\t' && *Text != '\n' && *Text != '\r')
            return false;
    }
    return true;
}

pugi::xml_node FirstElementFrom(pugi::xml_node Node)
{
    while (Node && Node.type() != pugi::node_element)
        Node = Node.next_sibling();
    return Node;
}

// Every element from Root down, parents before children, without recursion: no document depth
// can exhaust the stack. Visit(element, depth) may remove non-element children of the element it
// is given; it returns false to stop the walk, which then gives false.
template <typename TVisit> bool ForEachElement(pugi::xml_node Root, TVisit&& Visit)
{
    pugi::xml_node node = Root;
    int depth = 1;
    for (;;) {
        if (!Visit(node, depth))
            return false;
        pugi::xml_node next = FirstElementFrom(node.first_child());
        if (next) {
            node = next;
            ++depth;
            continue;
        }
        for (;;) {
            if (node == Root)
                return true;
            next = FirstElementFrom(node.next_sibling());
            if (next) {
                node = next;
                break;
            }
            node = node.parent();
            --depth;
        }
    }
}

// Every element begins with a "<": text with no more of them than the depth limit cannot go deeper,
// which spares the usual small file the walk.
bool MayBeTooDeep(const char* Text, size_t Size)
{
    const char* end = Text + Size;
    int count = 0;
    for (const char* at = Text; count <= MaxMementoDepth; ++at, ++count) {
        at = static_cast<const char*>(std::memchr(at, '<', size_t(end - at)));
        if (!at)
            return false;
    }
    return true;
}

// pugixml is lenient where a DOM is not: exactly one document element, no text around it; and
// nothing deeper than we are willing to walk.
bool IsAcceptableDocument(const pugi::xml_document& Document, bool MayBeTooDeep)
{
    int elements = 0;
    for (const pugi::xml_node& node : Document.children()) {
        if (node.type() == pugi::node_element)
            ++elements;
        else if ((node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) && !IsBlank(node.value()))
            return false;
    }
    return elements == 1 &&
           (!MayBeTooDeep || ForEachElement(Document.document_element(),
                                            [](pugi::xml_node, int Depth) { return Depth <= MaxMementoDepth; }));
}

// The depth of Node's children: 1 under the document node.
int ChildDepth(pugi::xml_node Node)
{
    int depth = 1;
    for (; Node && Node.type() != pugi::node_document; Node = Node.parent())
        ++depth;
    return depth;
}

bool HasElementChildren(const pugi::xml_node& Element)
{
    return bool(FirstElementFrom(Element.first_child()));
}

bool IsIndentation(const pugi::xml_node& Node)
{
    return Node.type() == pugi::node_pcdata && IsBlank(Node.value());
}

// Blank text between elements: what reading an indented file keeps.
bool HasIndentation(const pugi::xml_node& Root)
{
    return !ForEachElement(Root, [](pugi::xml_node Element, int) {
        if (!HasElementChildren(Element))
            return true;
        for (const pugi::xml_node& child : Element.children()) {
            if (IsIndentation(child))
                return false;
        }
        return true;
    });
}

// Whitespace between elements would fight with the indentation written around them.
void StripIndentation(pugi::xml_node Root)
{
    ForEachElement(Root, [](pugi::xml_node Element, int) {
        if (!HasElementChildren(Element))
            return true;
        pugi::xml_node child = Element.first_child();
        while (child) {
            const pugi::xml_node next = child.next_sibling();
            if (IsIndentation(child))
                Element.remove_child(child);
            child = next;
        }
        return true;
    });
}

// The 8-bit forms write characters beyond Latin-1 as references, which a reader resolves in
// values and text only: names, comments, CDATA and processing instructions cannot hold them.
bool FitsEightBitForm(const pugi::xml_node& Root)
{
    return ForEachElement(Root, [](pugi::xml_node Element, int) {
        if (!IsLatin1(Element.name()))
            return false;
        for (const pugi::xml_attribute& attribute : Element.attributes()) {
            if (!IsLatin1(attribute.name()))
                return false;
        }
        for (const pugi::xml_node& child : Element.children()) {
            switch (child.type()) {
            case pugi::node_comment:
            case pugi::node_cdata:
            case pugi::node_doctype:
            case pugi::node_pi:
                if (!IsLatin1(child.name()) || !IsLatin1(child.value()))
                    return false;
                break;
            default:
                break;
            }
        }
        return true;
    });
}

// The whole file in memory that pugixml can take over, so it parses in place without a copy.
class TFileBuffer
{
public:
    TFileBuffer() = default;
    TFileBuffer(const TFileBuffer&) = delete;
    TFileBuffer& operator=(const TFileBuffer&) = delete;
    ~TFileBuffer()
    {
        if (FData)
            pugi::get_memory_deallocation_function()(FData);
    }

    // False when the file cannot be opened or read (a folder cannot be opened).
    bool Read(const QString& FileName)
    {
        QFile file(FileName);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return false;
        const qint64 size = file.size();
        if (file.isSequential() || size <= 0) {
            // No size to trust (a device, or a file that says it is empty): read what comes.
            const QByteArray bytes = file.readAll();
            if (!Allocate(size_t(bytes.size())))
                return false;
            std::memcpy(FData, bytes.constData(), FSize);
            return true;
        }
        if (!Allocate(size_t(size)))
            return false;
        size_t done = 0;
        while (done < FSize) {
            const qint64 got = file.read(FData + done, qint64(FSize - done));
            if (got < 0)
                return false;
            if (got == 0)
                break; // shorter than it said: take what is there
            done += size_t(got);
        }
        FSize = done;
        return true;
    }

    const char* Data() const { return FData; }
    size_t Size() const { return FSize; }
    bool StartsWith(std::string_view Prefix) const
    {
        return FSize >= Prefix.size() && std::memcmp(FData, Prefix.data(), Prefix.size()) == 0;
    }
    // Hands the buffer to the caller, who frees it with pugixml's deallocation function.
    char* Release()
    {
        char* data = FData;
        FData = nullptr;
        return data;
    }

private:
    bool Allocate(size_t Size)
    {
        // pugixml wants a buffer of its own allocator; one byte at least so an empty file has one.
        FData = static_cast<char*>(pugi::get_memory_allocation_function()(Size > 0 ? Size : 1));
        FSize = Size;
        return FData != nullptr;
    }

    char* FData = nullptr;
    size_t FSize = 0;
};

// Null when the text does not parse or is not a document we accept.
std::shared_ptr<pugi::xml_document> Accepted(std::shared_ptr<pugi::xml_document> Tree,
                                             const pugi::xml_parse_result& Result, bool MayBeTooDeep)
{
    return Result && IsAcceptableDocument(*Tree, MayBeTooDeep) ? Tree : nullptr;
}

std::shared_ptr<pugi::xml_document> ParseCopy(const QByteArray& Bytes, bool PreserveWhiteSpace,
                                              pugi::xml_encoding Encoding)
{
    auto tree = std::make_shared<pugi::xml_document>();
    const pugi::xml_parse_result result =
        tree->load_buffer(Bytes.constData(), size_t(Bytes.size()), ParseFlagsFor(PreserveWhiteSpace), Encoding);
    return Accepted(std::move(tree), result, MayBeTooDeep(Bytes.constData(), size_t(Bytes.size())));
}

std::shared_ptr<pugi::xml_document> ParseInPlace(TFileBuffer& Buffer, bool PreserveWhiteSpace)
{
    auto tree = std::make_shared<pugi::xml_document>();
    const size_t size = Buffer.Size();
    // Counted before the parse rewrites the buffer. In UTF-16 other characters may hold the byte
    // of "<" too, which only costs the walk.
    const bool mayBeTooDeep = MayBeTooDeep(Buffer.Data(), size);
    // The tree owns the buffer from here on, whatever the outcome.
    const pugi::xml_parse_result result =
        tree->load_buffer_inplace_own(Buffer.Release(), size, ParseFlagsFor(PreserveWhiteSpace), pugi::encoding_auto);
    return Accepted(std::move(tree), result, mayBeTooDeep);
}

bool WriteWholeFile(const QString& FileName, const QByteArray& Bytes)
{
    QSaveFile file(FileName);
    // Unbuffered: a buffered write that only fails at the final flush (a full disk) is still committed by
    // QSaveFile, which would replace a good file with a cut one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (file.write(Bytes) != Bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

std::shared_ptr<TXMLDocument>
NewDocument(bool PreserveWhiteSpace, std::shared_ptr<pugi::xml_document> Tree = std::make_shared<pugi::xml_document>())
{
    auto document = std::make_shared<TXMLDocument>();
    document->Tree = std::move(Tree);
    document->PreserveWhiteSpace = PreserveWhiteSpace;
    return document;
}

IMementoPtr NewMemento(std::shared_ptr<TXMLDocument> Document, const pugi::xml_node& Node)
{
    std::shared_ptr<pugi::xml_document> tree = Document->Tree;
    return QSharedPointer<TXMLMemento>::create(std::move(Document), std::move(tree), Node);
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
        IMementoPtr memento = NewMemento(NewDocument(true), pugi::xml_node());
        if (!AsPersistable(memento)->LoadFromString(S))
            return {};
        return memento;
    } catch (...) {
        return {};
    }
}

IMementoPtr TXMLMemento::MakeMemento(const pugi::xml_node& Node) const
{
    // One allocation for the object and its count: navigation makes many short-lived handles.
    return QSharedPointer<TXMLMemento>::create(FDocument, FTree, Node);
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
        if (isDocument && FirstElementFrom(FElement.first_child()))
            return {};
        if (ChildDepth(FElement) > MaxMementoDepth)
            return {};
        const pugi::xml_node child = FElement.append_child(TUtf8Name(Name).Data());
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
        const TUtf8Name name(Name);
        for (pugi::xml_node child = FElement.first_child(); child; child = child.next_sibling()) {
            if (std::strcmp(NodeName(child), name.Data()) == 0)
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
        const TUtf8Name name(Name);
        const bool any = Name.isEmpty();
        // Gathered on the stack first so the list is allocated once; longer lists grow as usual.
        constexpr int Gathered = 32;
        pugi::xml_node found[Gathered];
        int count = 0;
        pugi::xml_node child = FElement.first_child();
        for (; child && count < Gathered; child = child.next_sibling()) {
            if (any || std::strcmp(NodeName(child), name.Data()) == 0)
                found[count++] = child;
        }
        result.reserve(count);
        for (int i = 0; i < count; ++i)
            result.append(MakeMemento(found[i]));
        for (; child; child = child.next_sibling()) {
            if (any || std::strcmp(NodeName(child), name.Data()) == 0)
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

pugi::xml_attribute TXMLAttributeCursor::Find(const pugi::xml_node& Element, const char* Name, uint32_t Hash)
{
    const uint64_t bit = uint64_t(1) << (Hash & 63);
    uint64_t& passedNames = PassedNames[(Hash >> 6) & 3];
    // Maybe among the attributes already passed: the plain search finds the first of them.
    if (passedNames & bit)
        return Element.attribute(Name);
    // The names gone past count only once the name is found: a miss (an optional value) leaves the
    // cursor where it was, or every later lookup would have to start from the first attribute.
    pugi::xml_attribute attribute = Passed ? Passed.next_attribute() : Element.first_attribute();
    if (!attribute)
        return {};
    // The usual case, values read in the order they were written: the very next one.
    const char* next = attribute.name();
    if (next[0] == Name[0] && std::strcmp(next, Name) == 0) {
        passedNames |= bit;
        Passed = attribute;
        return attribute;
    }
    uint64_t goneBy[4] = {};
    const uint32_t nextHash = NameHash(next);
    goneBy[(nextHash >> 6) & 3] |= uint64_t(1) << (nextHash & 63);
    for (attribute = attribute.next_attribute(); attribute; attribute = attribute.next_attribute()) {
        const char* name = attribute.name();
        if (name[0] == Name[0] && std::strcmp(name, Name) == 0) {
            for (int i = 0; i < 4; ++i)
                PassedNames[i] |= goneBy[i];
            passedNames |= bit;
            Passed = attribute;
            return attribute;
        }
        const uint32_t hash = NameHash(name);
        goneBy[(hash >> 6) & 3] |= uint64_t(1) << (hash & 63);
    }
    return {};
}

void TXMLAttributeCursor::Forget()
{
    Passed = pugi::xml_attribute();
    std::fill(std::begin(PassedNames), std::end(PassedNames), 0);
}

namespace {

// Numbers are parsed straight from the stored bytes; only text holding "&#" takes the decoding
// route of GetString.
template <typename TRead, typename TValue> bool ReadNumber(const char* Raw, TRead Read, TValue& Value)
{
    try {
        if (!Raw)
            return false;
        std::string_view text(Raw);
        if (!HasCharacterReferences(text))
            return Read(text, Value);
        const QByteArray storage = DecodeCharacterReferences(QString::fromUtf8(Raw)).toUtf8();
        return Read(std::string_view(storage.constData(), size_t(storage.size())), Value);
    } catch (...) {
        return false;
    }
}

bool ReadString(const char* Raw, QString& Value)
{
    try {
        if (!Raw)
            return false;
        const std::string_view text(Raw);
        QString stored = QString::fromUtf8(text.data(), qsizetype(text.size()));
        if (HasCharacterReferences(text))
            stored = DecodeCharacterReferences(stored);
        Value = std::move(stored);
        return true;
    } catch (...) {
        return false;
    }
}

bool ReadTextData(const pugi::xml_node& Element, QString& Value)
{
    try {
        if (!Element)
            return false;
        const pugi::xml_node node =
            Element.find_child([](const pugi::xml_node& child) { return child.type() == pugi::node_pcdata; });
        const std::string_view stored(node.value());
        QString text = QString::fromUtf8(stored.data(), qsizetype(stored.size()));
        if (HasCharacterReferences(stored))
            text = DecodeCharacterReferences(text);
        // Parsing turns CR LF into LF; restore CR LF without doubling a CR that is still there.
        const qsizetype lines = text.count(u'\n');
        if (lines == 0) {
            Value = text;
            return true;
        }
        QString result(text.size() + lines, Qt::Uninitialized);
        const QChar* in = text.constData();
        QChar* out = result.data();
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (in[i] == u'\n' && (i == 0 || in[i - 1] != u'\r'))
                *out++ = u'\r';
            *out++ = in[i];
        }
        result.truncate(out - result.constData());
        Value = std::move(result);
        return true;
    } catch (...) {
        return false;
    }
}

pugi::xml_node NextNamed(pugi::xml_node Node, const char* Name)
{
    for (; Node; Node = Node.next_sibling()) {
        // The first byte turns away the whitespace text between elements without a call.
        const char* name = NodeName(Node);
        if (name[0] == Name[0] && std::strcmp(name, Name) == 0)
            return Node;
    }
    return Node;
}

} // namespace

void TXMLMemento::ForgetPassedAttributes()
{
    FCursor.Forget();
}

const char* TXMLMemento::RawValue(const QString& Name) const
{
    if (FElement.type() != pugi::node_element)
        return nullptr;
    const TUtf8Name name(Name);
    const pugi::xml_attribute attribute = FCursor.Find(FElement, name.Data(), name.Hash());
    return attribute ? attribute.value() : nullptr;
}

bool TXMLMemento::GetString(const QString& Name, QString& Value) const
{
    try {
        return ReadString(RawValue(Name), Value);
    } catch (...) {
        return false;
    }
}

bool TXMLMemento::GetBoolean(const QString& Name, bool& Value) const
{
    try {
        return ReadNumber(RawValue(Name), ReadBoolean, Value);
    } catch (...) {
        return false;
    }
}

bool TXMLMemento::GetCardinal(const QString& Name, uint32_t& Value) const
{
    try {
        return ReadNumber(RawValue(Name), ReadCardinal, Value);
    } catch (...) {
        return false;
    }
}

bool TXMLMemento::GetHex(const QString& Name, int32_t& Value) const
{
    try {
        return ReadNumber(RawValue(Name), ReadHex, Value);
    } catch (...) {
        return false;
    }
}

bool TXMLMemento::GetDateTime(const QString& Name, TDateTime& Value) const
{
    return GetDouble(Name, Value);
}

bool TXMLMemento::GetDouble(const QString& Name, double& Value) const
{
    try {
        return ReadNumber(RawValue(Name), ReadDouble, Value);
    } catch (...) {
        return false;
    }
}

bool TXMLMemento::GetByte(const QString& Name, uint8_t& Value) const
{
    try {
        return ReadNumber(RawValue(Name), ReadByte, Value);
    } catch (...) {
        return false;
    }
}

bool TXMLMemento::GetGUID(const QString& Name, QUuid& Value) const
{
    QString text;
    return GetString(Name, text) && ReadGUID(text, Value);
}

bool TXMLMemento::GetInt64(const QString& Name, int64_t& Value) const
{
    try {
        return ReadNumber(RawValue(Name), ReadInt64, Value);
    } catch (...) {
        return false;
    }
}

bool TXMLMemento::GetInteger(const QString& Name, int32_t& Value) const
{
    try {
        return ReadNumber(RawValue(Name), ReadInteger, Value);
    } catch (...) {
        return false;
    }
}

bool TXMLMemento::GetTextData(QString& Value) const
{
    return ReadTextData(FElement, Value);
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

void TXMLMemento::PutBytes(const QString& Name, std::string_view Value)
{
    if (FElement.type() != pugi::node_element)
        throw EMementoError("no element to store the value in");
    if (!IsXMLName(Name))
        throw EMementoError("invalid attribute name");
    const TUtf8Name name(Name);
    pugi::xml_attribute attribute = FCursor.Find(FElement, name.Data(), name.Hash());
    if (!attribute)
        attribute = FElement.append_attribute(name.Data());
    if (!attribute || !attribute.set_value(Value.data(), Value.size()))
        throw EMementoError("cannot store the value");
}

void TXMLMemento::PutString(const QString& Name, const QString& Value)
{
    const QByteArray value = EncodeCharacterReferences(Value, rfc_AllControls).toUtf8();
    PutBytes(Name, std::string_view(value.constData(), size_t(value.size())));
}

void TXMLMemento::PutBoolean(const QString& Name, bool Value)
{
    PutBytes(Name, WriteBoolean(Value).View());
}

void TXMLMemento::PutCardinal(const QString& Name, uint32_t Value)
{
    PutBytes(Name, WriteCardinal(Value).View());
}

void TXMLMemento::PutHex(const QString& Name, int32_t Value)
{
    PutBytes(Name, WriteHex(Value).View());
}

void TXMLMemento::PutDateTime(const QString& Name, TDateTime Value)
{
    PutDouble(Name, Value);
}

void TXMLMemento::PutDouble(const QString& Name, double Value)
{
    PutBytes(Name, WriteDouble(Value).View());
}

void TXMLMemento::PutByte(const QString& Name, uint8_t Value)
{
    PutBytes(Name, WriteInt64(Value).View());
}

void TXMLMemento::PutGUID(const QString& Name, const QUuid& Value)
{
    PutBytes(Name, WriteGUID(Value).View());
}

void TXMLMemento::PutInt64(const QString& Name, int64_t Value)
{
    PutBytes(Name, WriteInt64(Value).View());
}

void TXMLMemento::PutInteger(const QString& Name, int32_t Value)
{
    PutBytes(Name, WriteInt64(Value).View());
}

void TXMLMemento::PutTextData(const QString& Value)
{
    if (FElement.type() != pugi::node_element)
        throw EMementoError("no element to store the text in");
    pugi::xml_node text =
        FElement.find_child([](const pugi::xml_node& child) { return child.type() == pugi::node_pcdata; });
    if (!text)
        text = FElement.append_child(pugi::node_pcdata);
    const QByteArray value = EncodeCharacterReferences(Value, rfc_NulOnly).toUtf8();
    if (!text || !text.set_value(value.constData(), size_t(value.size())))
        throw EMementoError("cannot store the text");
}

bool TXMLMemento::TakeTree(std::shared_ptr<pugi::xml_document> Tree)
{
    if (!Tree) {
        // Like a DOM after a failed load: the document is empty and this memento has no element.
        FDocument->Tree = std::make_shared<pugi::xml_document>();
        FTree = FDocument->Tree;
        FElement = pugi::xml_node();
        ForgetPassedAttributes();
        return false;
    }
    FDocument->Tree = Tree;
    FElement = Tree->document_element();
    FTree = std::move(Tree);
    ForgetPassedAttributes();
    return true;
}

bool TXMLMemento::LoadFromFile(const QString& FileName)
{
    try {
        if (!FDocument)
            return false;
        TFileBuffer buffer;
        if (!buffer.Read(FileName))
            return TakeTree(nullptr);
        return TakeTree(ParseInPlace(buffer, FDocument->PreserveWhiteSpace));
    } catch (...) {
        return false;
    }
}

bool TXMLMemento::LoadFromStream(QIODevice& Stream)
{
    try {
        if (!FDocument)
            return false;
        if (!Stream.isReadable() || (!Stream.isSequential() && !Stream.seek(0)))
            return TakeTree(nullptr);
        return LoadFromString(QString::fromLatin1(Stream.readAll()));
    } catch (...) {
        return false;
    }
}

bool TXMLMemento::LoadFromString(const QString& S)
{
    try {
        if (!FDocument)
            return false;
        // Already Unicode: whatever encoding the declaration names does not apply any more.
        return TakeTree(ParseCopy(S.toUtf8(), FDocument->PreserveWhiteSpace, pugi::encoding_utf8));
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

bool TXMLMemento::OutputLatin1(TXMLMementoFormat Format, QByteArray& Bytes) const
{
    QByteArray text;
    if (!OutputText(Format, text) || !FitsEightBitForm(FDocument->Tree->document_element()))
        return false;
    Bytes = ToLatin1Lossless(QString::fromUtf8(text));
    return true;
}

bool TXMLMemento::SaveToFile(const QString& FileName, TXMLMementoFormat Format, bool Scrambled)
{
    try {
        if (Scrambled) {
            QByteArray bytes;
            return OutputLatin1(Format, bytes) && WriteWholeFile(FileName, ScrambleDocument(bytes));
        }
        QByteArray text;
        if (!OutputText(Format, text))
            return false;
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
        QByteArray bytes;
        return OutputLatin1(Format, bytes) && Stream.write(bytes) == bytes.size();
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
        std::shared_ptr<TXMLDocument> document = NewDocument(false);
        pugi::xml_node declaration = document->Tree->append_child(pugi::node_declaration);
        declaration.append_attribute("version").set_value("1.0");
        declaration.append_attribute("encoding").set_value("utf-8");
        const pugi::xml_node root = document->Tree->append_child(TUtf8Name(RootName).Data());
        if (!root)
            return {};
        return NewMemento(std::move(document), root);
    } catch (...) {
        return {};
    }
}

IMementoPtr CreateMementoFromFile(const QString& FileName)
{
    try {
        // A missing file, or a folder, does not open.
        TFileBuffer buffer;
        if (!buffer.Read(FileName))
            return {};
        // Files shorter than the marker count as plain (and fail to parse).
        const bool plain = buffer.Size() < 5 || buffer.StartsWith("<?xml") || buffer.StartsWith("\xEF\xBB\xBF") ||
                           buffer.StartsWith("\xFF\xFE") || buffer.StartsWith("\xFE\xFF");
        if (!plain) {
            const QByteArray scrambled(buffer.Data(), qsizetype(buffer.Size()));
            return TXMLMemento::CreateFromString(QString::fromLatin1(UnscrambleDocument(scrambled)));
        }
        std::shared_ptr<pugi::xml_document> tree = ParseInPlace(buffer, true);
        if (!tree)
            return {};
        const pugi::xml_node root = tree->document_element();
        return NewMemento(NewDocument(true, std::move(tree)), root);
    } catch (...) {
        return {};
    }
}

TXMLElementReader TXMLElementReader::Of(const IMementoPtr& Memento)
{
    const auto* memento = dynamic_cast<const TXMLMemento*>(Memento.data());
    return memento ? TXMLElementReader(memento->FElement) : TXMLElementReader();
}

TXMLElementReader TXMLElementReader::GetChild(const char* Name) const
{
    return TXMLElementReader(NextNamed(FElement.first_child(), Name));
}

TXMLElementReader TXMLElementReader::GetNextSibling(const char* Name) const
{
    return TXMLElementReader(NextNamed(FElement.next_sibling(), Name));
}

const char* TXMLElementReader::RawValue(const char* Name)
{
    if (FElement.type() != pugi::node_element)
        return nullptr;
    const pugi::xml_attribute attribute = FCursor.Find(FElement, Name, NameHash(Name));
    return attribute ? attribute.value() : nullptr;
}

bool TXMLElementReader::GetBoolean(const char* Name, bool& Value)
{
    return ReadNumber(RawValue(Name), ReadBoolean, Value);
}

bool TXMLElementReader::GetCardinal(const char* Name, uint32_t& Value)
{
    return ReadNumber(RawValue(Name), ReadCardinal, Value);
}

bool TXMLElementReader::GetInt64(const char* Name, int64_t& Value)
{
    return ReadNumber(RawValue(Name), ReadInt64, Value);
}

bool TXMLElementReader::GetInteger(const char* Name, int32_t& Value)
{
    return ReadNumber(RawValue(Name), ReadInteger, Value);
}

bool TXMLElementReader::GetString(const char* Name, QString& Value)
{
    return ReadString(RawValue(Name), Value);
}

bool TXMLElementReader::GetTextData(QString& Value) const
{
    return ReadTextData(FElement, Value);
}

IPersistablePtr AsPersistable(const IMementoPtr& Memento)
{
    return Memento.dynamicCast<IPersistable>();
}
