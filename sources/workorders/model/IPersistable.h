#pragma once

#include <QSharedPointer>
#include <QString>
#include <cstdint>

class QIODevice;

// How a document is written. Any value other than xmf_Raw and xmf_UTF8 behaves as xmf_UTF16.
enum TXMLMementoFormat : uint8_t
{
    xmf_Raw,  // the tree as it is: no declaration, no indentation
    xmf_UTF8, // declared "utf-8", one element per line, indented by depth
    xmf_UTF16 // declared "utf-16", indented; files get a byte-order mark
};

// Loading and saving the whole document a memento belongs to. No operation throws; each gives
// false on any failure. A failed load leaves the memento without an element.
class IPersistable
{
public:
    virtual ~IPersistable();

    virtual bool LoadFromFile(const QString& FileName) = 0;
    // Reads the whole device from position 0 as 8-bit (Latin-1) text.
    virtual bool LoadFromStream(QIODevice& Stream) = 0;
    virtual bool LoadFromString(const QString& S) = 0;

    // The file is replaced atomically: a failed write leaves the previous file untouched. A
    // scrambled file is 8-bit text, with the limits of SaveToStream.
    virtual bool SaveToFile(const QString& FileName, TXMLMementoFormat Format, bool Scrambled) = 0;
    // Writes at the device's current position as 8-bit (Latin-1) text; characters beyond Latin-1
    // in values and text are written as character references, so nothing is lost. A name,
    // comment, CDATA section or processing instruction holding such a character cannot be
    // written that way: the result is false and nothing is written.
    virtual bool SaveToStream(QIODevice& Stream, TXMLMementoFormat Format) = 0;
    virtual bool SaveToString(QString& S, TXMLMementoFormat Format) = 0;
};

using IPersistablePtr = QSharedPointer<IPersistable>;
