#pragma once

#include "workorders/model/IMemento.h"
#include "workorders/model/IPersistable.h"
#include "workorders/model/XMLMementoCodecs.h"

#include <QByteArray>
#include <memory>
#include <pugixml.hpp>
#include <string_view>

struct TXMLDocument;

// No memento tree is deeper than this many elements (the document element being the first):
// loads refuse deeper documents and CreateChild refuses to go further. Our own files are at most
// ten deep; the limit keeps every walk over a tree, and the indented output, small.
constexpr int MaxMementoDepth = 256;

// Where earlier lookups of one element's values got to. Values are mostly read back in the order
// they were written. Passed is the last attribute earlier lookups went past, and PassedNames has one
// bit for the name of each attribute up to it: a name without its bit is not among them, so its
// search starts after Passed; another name is searched from the first attribute, which finds the
// first of a name given twice. Attributes are only ever appended, which keeps both right.
struct TXMLAttributeCursor
{
    pugi::xml_attribute Find(const pugi::xml_node& Element, const char* Name, uint32_t Hash);
    void Forget();

    pugi::xml_attribute Passed;
    uint64_t PassedNames[4] = {};
};

// Reads one element's values and walks its children straight on the tree, with the results of the
// memento's Get operations but without a handle per element: loading an archive reads about a hundred
// values from each of thousands of files. Names are plain ASCII. It does not keep the document alive,
// so it is only used while a memento on that document is held.
class TXMLElementReader
{
public:
    TXMLElementReader() = default;
    explicit TXMLElementReader(const pugi::xml_node& Element) : FElement(Element) {}
    // The node behind an XML memento; a null reader for a null memento or any other kind.
    static TXMLElementReader Of(const IMementoPtr& Memento);

    bool IsNull() const { return !FElement; }
    // As IMemento::GetChild, and the next sibling of the same name after this node.
    TXMLElementReader GetChild(const char* Name) const;
    TXMLElementReader GetNextSibling(const char* Name) const;
    // Visit(TXMLElementReader&) for every direct child named Name in document order; false as soon as
    // a visit gives false.
    template <typename TVisit> bool ForEachChild(const char* Name, TVisit&& Visit) const
    {
        for (TXMLElementReader child = GetChild(Name); !child.IsNull(); child = child.GetNextSibling(Name)) {
            if (!Visit(child))
                return false;
        }
        return true;
    }

    bool GetBoolean(const char* Name, bool& Value);
    bool GetCardinal(const char* Name, uint32_t& Value);
    bool GetInt64(const char* Name, int64_t& Value);
    bool GetInteger(const char* Name, int32_t& Value);
    bool GetString(const char* Name, QString& Value);
    bool GetTextData(QString& Value) const;

private:
    const char* RawValue(const char* Name);

    pugi::xml_node FElement;
    TXMLAttributeCursor FCursor;
};

// A memento on a pugixml document. It holds only a reference to its document and to its node;
// navigation hands out new mementos on the same document, which lives while any of them does.
class TXMLMemento final : public IMemento, public IPersistable
{
public:
    // Parses S with whitespace text nodes kept; null on a parse error.
    static IMementoPtr CreateFromString(const QString& S);

    TXMLMemento(std::shared_ptr<TXMLDocument> Document, std::shared_ptr<pugi::xml_document> Tree,
                const pugi::xml_node& Element);
    ~TXMLMemento() override;

    IMementoPtr CreateChild(const QString& Name) override;
    IMementoPtr GetOrCreateChild(const QString& Name) override;
    IMementoPtr GetChild(const QString& Name) const override;
    IMementoArray GetChildren(const QString& Name) const override;
    IMementoPtr SelectChild(const QString& XPath) const override;
    IMementoArray SelectChildren(const QString& XPath) const override;

    bool GetBoolean(const QString& Name, bool& Value) const override;
    bool GetCardinal(const QString& Name, uint32_t& Value) const override;
    bool GetHex(const QString& Name, int32_t& Value) const override;
    bool GetDateTime(const QString& Name, TDateTime& Value) const override;
    bool GetDouble(const QString& Name, double& Value) const override;
    bool GetByte(const QString& Name, uint8_t& Value) const override;
    bool GetGUID(const QString& Name, QUuid& Value) const override;
    bool GetInt64(const QString& Name, int64_t& Value) const override;
    bool GetInteger(const QString& Name, int32_t& Value) const override;
    bool GetString(const QString& Name, QString& Value) const override;
    bool GetTextData(QString& Value) const override;

    QString GetName() const override;
    IMementoPtr GetParent() const override;
    IMementoPtr GetCopy() const override;

    void PutBoolean(const QString& Name, bool Value) override;
    void PutCardinal(const QString& Name, uint32_t Value) override;
    void PutHex(const QString& Name, int32_t Value) override;
    void PutDateTime(const QString& Name, TDateTime Value) override;
    void PutDouble(const QString& Name, double Value) override;
    void PutByte(const QString& Name, uint8_t Value) override;
    void PutGUID(const QString& Name, const QUuid& Value) override;
    void PutInt64(const QString& Name, int64_t Value) override;
    void PutInteger(const QString& Name, int32_t Value) override;
    void PutString(const QString& Name, const QString& Value) override;
    void PutTextData(const QString& Value) override;

    bool LoadFromFile(const QString& FileName) override;
    bool LoadFromStream(QIODevice& Stream) override;
    bool LoadFromString(const QString& S) override;
    bool SaveToFile(const QString& FileName, TXMLMementoFormat Format, bool Scrambled) override;
    bool SaveToStream(QIODevice& Stream, TXMLMementoFormat Format) override;
    bool SaveToString(QString& S, TXMLMementoFormat Format) override;

private:
    friend IMementoPtr CreateMementoFromFile(const QString& FileName);

    IMementoPtr MakeMemento(const pugi::xml_node& Node) const;
    void ForgetPassedAttributes();
    const char* RawValue(const QString& Name) const;
    void PutBytes(const QString& Name, std::string_view Value);
    bool TakeTree(std::shared_ptr<pugi::xml_document> Tree);
    bool OutputText(TXMLMementoFormat Format, QByteArray& Utf8) const;
    bool OutputLatin1(TXMLMementoFormat Format, QByteArray& Bytes) const;

    std::shared_ptr<TXMLDocument> FDocument;
    // The tree FElement lives in: a reload gives the document a new tree, and mementos still on
    // the old one keep it alive instead of pointing into freed nodes.
    std::shared_ptr<pugi::xml_document> FTree;
    pugi::xml_node FElement; // empty after a failed load
    mutable TXMLAttributeCursor FCursor;

    friend class TXMLElementReader;
};

// A new document with the declaration for version 1.0 / utf-8 and an element RootName as its
// document element; null on failure (an invalid name).
IMementoPtr CreateMementoDocument(const QString& RootName);

// Reads a plain file (it begins with "<?xml" or a byte-order mark) or a scrambled one; null when
// the file is missing, unreadable, not well-formed or nested deeper than MaxMementoDepth.
IMementoPtr CreateMementoFromFile(const QString& FileName);

// The persistence side of a memento made by the factories above; null for a null handle.
IPersistablePtr AsPersistable(const IMementoPtr& Memento);
