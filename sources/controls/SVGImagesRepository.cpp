/*
 * Loads SVG icons from the compiled-in resources into named collections and renders them on
 * request. A collection keeps each icon's SVG text and intrinsic size. A virtual image list shows
 * a collection at a fixed size and produces images for a given device pixel ratio, and icons with
 * 1x and 2x pixmaps. The repository fills its collections in its constructor, and one global
 * pointer holds the instance through the create and destroy functions.
 */
#include "controls/SVGImagesRepository.h"

#include "controls/AggButtonLayout.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

// The artwork is compiled into the static GUI library; its resources must be registered explicitly.
static void InitKelvaneResources()
{
    // A function-local static runs its initialiser only once, so the resources are registered on
    // first use only.
    static const bool Done = [] {
        Q_INIT_RESOURCE(kelvane);
        return true;
    }();
    Q_UNUSED(Done);
}

int TSVGIconImageCollection::Add(const QString& Name, const QByteArray& SVGText)
{
    TItem Item;
    Item.Name = Name;
    Item.SVGText = SVGText;
    QSvgRenderer Renderer(SVGText);
    if (Renderer.isValid()) {
        // Uses the view box when it is non-empty and the renderer's default size otherwise.
        const QSizeF Size = Renderer.viewBoxF().isEmpty() ? QSizeF(Renderer.defaultSize()) : Renderer.viewBoxF().size();
        Item.Width = Size.width();
        // Text that will not parse is still added with size 0 by 0, so later indices keep their
        // positions.
        Item.Height = Size.height();
    }
    FItems.append(Item);
    return int(FItems.size()) - 1;
}

bool TSVGIconImageCollection::AddResource(const QString& Name)
{
    InitKelvaneResources();
    QFile File(QStringLiteral(":/icons/%1.svg").arg(Name));
    if (!File.open(QIODevice::ReadOnly))
        return false;
    Add(Name, File.readAll());
    return true;
}

int TSVGIconImageCollection::IndexOf(const QString& Name) const
{
    for (int I = 0; I < FItems.size(); ++I) {
        // When two icons share a name, the first one is returned.
        if (FItems.at(I).Name.compare(Name, Qt::CaseInsensitive) == 0)
            return I;
    }
    return -1;
}

QImage TSVGIconImageCollection::Render(int Index, QSize Size, const QColor& Color) const
{
    if (Index < 0 || Index >= FItems.size() || Size.isEmpty())
        return QImage();
    const QByteArray& Text = FItems.at(Index).SVGText;
    QSvgRenderer Renderer(Color.isValid() ? AggRecolorSVG(Text, Color) : Text);
    QImage Image(Size, QImage::Format_ARGB32_Premultiplied);
    // The image starts with undefined pixels, so it is cleared before drawing.
    Image.fill(Qt::transparent);
    QPainter Painter(&Image);
    Painter.setRenderHint(QPainter::Antialiasing);
    Renderer.render(&Painter, QRectF(0, 0, Size.width(), Size.height()));
    return Image;
}

QImage TSVGVirtualImageList::Image(int Index, qreal DevicePixelRatio) const
{
    // Example: a 32 by 32 list at ratio 2 renders 64 by 64 pixels, marked as ratio 2 so it is
    // drawn at 32 logical pixels.
    QImage Result =
        FCollection->Render(Index, QSize(qRound(FWidth * DevicePixelRatio), qRound(FHeight * DevicePixelRatio)));
    Result.setDevicePixelRatio(DevicePixelRatio);
    return Result;
}

QIcon TSVGVirtualImageList::Icon(int Index) const
{
    if (Index < 0 || Index >= Count())
        return QIcon();
    QIcon Result;
    for (const qreal Ratio : {1.0, 2.0})
        Result.addPixmap(QPixmap::fromImage(Image(Index, Ratio)));
    return Result;
}

TSVGImagesRepository::TSVGImagesRepository()
{
    // Insertion order sets the indices; a missing resource is skipped and moves every later icon
    // down one place.
    for (const char* Name : {"about", "alarms", "alarms-history", "connection", "flood", "mist", "plasma-torch",
                             "probing", "settings-b", "show-3d-view", "spindle-ccw", "spindle-cw", "work-order-archive",
                             "work-order-list", "work-order-reports", "ftp-files-transfer"})
        SVGIconImages.AddResource(QString::fromLatin1(Name));
    for (const char* Name :
         {"work-order-add", "work-order-delete", "work-order-edit", "connection_dev", "select_files_to_send"})
        SVGWorkOrderImages.AddResource(QString::fromLatin1(Name));
}

TSVGImagesRepository* SVGImagesRepository = nullptr;

void CreateSVGImagesRepository()
{
    if (SVGImagesRepository == nullptr)
        SVGImagesRepository = new TSVGImagesRepository();
}

void DestroySVGImagesRepository()
{
    delete SVGImagesRepository;
    SVGImagesRepository = nullptr;
}
