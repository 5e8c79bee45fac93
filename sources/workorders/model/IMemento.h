#pragma once

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <stdexcept>

// Days since 30 December 1899; the fraction is the time of day.
using TDateTime = double;

class IMemento;

// Mementos are reference-counted: a handle keeps its node and the whole document alive, and a
// null handle means "nothing". Many handles may share one document.
using IMementoPtr = QSharedPointer<IMemento>;

// Child mementos in document order.
using IMementoArray = QList<IMementoPtr>;

// Raised by the Put operations when the value cannot be stored (no element behind the memento,
// an invalid name). Savers run a whole save inside one try block and report a single false.
class EMementoError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One element of an XML document. Values are attributes of the element; multi-line text is the
// element's text content. Reads and navigation never throw: they give false, a null handle or an
// empty array, and a failed read leaves its out-value unchanged. Names are case-sensitive.
class IMemento
{
public:
    virtual ~IMemento();

    // A new element appended as the last child; null on failure (never throws), which includes
    // going deeper than MaxMementoDepth.
    virtual IMementoPtr CreateChild(const QString& Name) = 0;
    virtual IMementoPtr GetOrCreateChild(const QString& Name) = 0;

    // The first direct child named Name; text, comment and other non-element nodes never match an
    // element name.
    virtual IMementoPtr GetChild(const QString& Name) const = 0;
    // Every direct child named Name in document order; an empty Name takes every child node of any
    // kind (whitespace text nodes included).
    virtual IMementoArray GetChildren(const QString& Name) const = 0;
    // XPath 1.0 relative to this element; attribute results are not mementos and are skipped.
    virtual IMementoPtr SelectChild(const QString& XPath) const = 0;
    virtual IMementoArray SelectChildren(const QString& XPath) const = 0;

    virtual bool GetBoolean(const QString& Name, bool& Value) const = 0;
    virtual bool GetCardinal(const QString& Name, uint32_t& Value) const = 0;
    virtual bool GetHex(const QString& Name, int32_t& Value) const = 0;
    virtual bool GetDateTime(const QString& Name, TDateTime& Value) const = 0;
    virtual bool GetDouble(const QString& Name, double& Value) const = 0;
    virtual bool GetByte(const QString& Name, uint8_t& Value) const = 0;
    virtual bool GetGUID(const QString& Name, QUuid& Value) const = 0;
    virtual bool GetInt64(const QString& Name, int64_t& Value) const = 0;
    virtual bool GetInteger(const QString& Name, int32_t& Value) const = 0;
    virtual bool GetString(const QString& Name, QString& Value) const = 0;
    // The element's text, character references present as text decoded (as GetString does), with
    // every LF turned into CR LF; empty (and true) without text.
    virtual bool GetTextData(QString& Value) const = 0;

    // Node name ("#text", "#comment", "#document" for non-elements); empty on failure.
    virtual QString GetName() const = 0;
    // For the document element this is the document node.
    virtual IMementoPtr GetParent() const = 0;
    // An independent handle on the same node.
    virtual IMementoPtr GetCopy() const = 0;

    // The Put operations throw EMementoError on failure.
    virtual void PutBoolean(const QString& Name, bool Value) = 0;
    virtual void PutCardinal(const QString& Name, uint32_t Value) = 0;
    // Eight upper-case hexadecimal digits, two's complement for negative values.
    virtual void PutHex(const QString& Name, int32_t Value) = 0;
    virtual void PutDateTime(const QString& Name, TDateTime Value) = 0;
    // Locale-independent shortest form with up to 15 significant digits; NaN is "NAN".
    virtual void PutDouble(const QString& Name, double Value) = 0;
    virtual void PutByte(const QString& Name, uint8_t Value) = 0;
    virtual void PutGUID(const QString& Name, const QUuid& Value) = 0;
    virtual void PutInt64(const QString& Name, int64_t Value) = 0;
    virtual void PutInteger(const QString& Name, int32_t Value) = 0;
    // Replaces an attribute in place or appends a new one after the existing ones. Control
    // characters are kept (stored as character references that GetString decodes).
    virtual void PutString(const QString& Name, const QString& Value) = 0;
    // Stored as the element's first text child; a U+0000 (which XML cannot hold) is kept as a
    // character reference, like the control characters of PutString.
    virtual void PutTextData(const QString& Value) = 0;
};
