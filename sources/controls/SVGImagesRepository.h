#pragma once

#include <QByteArray>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>

// An ordered, named set of SVG icons: the SVG text and the intrinsic size of each.
class TSVGIconImageCollection
{
public:
    struct TItem
    {
        QString Name;
        QByteArray SVGText;
        double Width = 0;
        double Height = 0;
    };

    // Adds an icon; the intrinsic size is the document's default size. Returns the new index.
    int Add(const QString& Name, const QByteArray& SVGText);
    // Adds the compiled-in icon ":/icons/<Name>.svg"; false when there is no such resource.
    bool AddResource(const QString& Name);

    int Count() const { return int(FItems.size()); }
    // Index of the icon with that name, -1 when there is none.
    int IndexOf(const QString& Name) const;
    const TItem& Item(int Index) const { return FItems.at(Index); }
    QString Name(int Index) const { return FItems.at(Index).Name; }

    // The icon drawn at the given size, optionally recoloured; a null image for a bad index or size.
    QImage Render(int Index, QSize Size, const QColor& Color = QColor()) const;

private:
    QList<TItem> FItems;
};

// A fixed-size image list over a collection, indexed like the collection.
class TSVGVirtualImageList
{
public:
    TSVGVirtualImageList(const TSVGIconImageCollection& Collection, int Width, int Height)
        : FCollection(&Collection), FWidth(Width), FHeight(Height)
    {
    }

    const TSVGIconImageCollection& Collection() const { return *FCollection; }
    int Count() const { return FCollection->Count(); }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int IndexOf(const QString& Name) const { return FCollection->IndexOf(Name); }
    // The image at the list's size (times DevicePixelRatio pixels); null for a bad index.
    QImage Image(int Index, qreal DevicePixelRatio = 1.0) const;
    // The image as an icon, for actions and buttons; an empty icon for a bad index.
    QIcon Icon(int Index) const;

private:
    const TSVGIconImageCollection* FCollection;
    int FWidth;
    int FHeight;
};

// The program's general icons, created once at start-up before any window.
class TSVGImagesRepository
{
public:
    TSVGImagesRepository();

    TSVGIconImageCollection SVGIconImages;
    TSVGIconImageCollection SVGWorkOrderImages;
    TSVGVirtualImageList SVGWorkOrderVirtualImages{SVGWorkOrderImages, 32, 32};
};

extern TSVGImagesRepository* SVGImagesRepository;

// Creates the global repository (does nothing when it exists); main() calls it first.
void CreateSVGImagesRepository();
void DestroySVGImagesRepository();
