#include "controls/SVGImagesRepository.h"
#include "controls/SVGWorkOrderImagesRepository.h"

#include <gtest/gtest.h>

namespace {

QByteArray Square(const char* Colour)
{
    return QByteArray("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'><rect width='24' height='24' "
                      "fill=\"") +
           Colour + "\"/></svg>";
}

// Buttons name their icons (ImageEnabledName, ImageDisabledName) and look them up in a collection: a name
// gives the index of the first icon added under it, whatever its case; anything else gives -1, which draws
// no icon.
TEST(SVGImagesRepositoryTest, NamesLeadToTheIconsAddedUnderThem)
{
    TSVGIconImageCollection collection;
    EXPECT_EQ(collection.Add(QStringLiteral("Spindle-CW"), Square("#ff0000")), 0);
    EXPECT_EQ(collection.Add(QStringLiteral("mist"), Square("#00ff00")), 1);
    EXPECT_EQ(collection.Add(QStringLiteral("mist"), Square("#0000ff")), 2);
    EXPECT_FALSE(collection.AddResource(QStringLiteral("no-such-icon")));
    EXPECT_EQ(collection.Count(), 3);

    const std::pair<const char*, int> cases[] = {{"Spindle-CW", 0}, {"spindle-cw", 0}, {"MIST", 1},
                                                 {"flood", -1},     {"", -1},          {"mist ", -1}};
    for (const auto& [name, index] : cases)
        EXPECT_EQ(collection.IndexOf(QString::fromLatin1(name)), index) << name;

    // The index found is the icon drawn: the first "mist" is the green one.
    const QImage mist = collection.Render(collection.IndexOf(QStringLiteral("mist")), QSize(8, 8));
    EXPECT_EQ(QColor(mist.pixel(4, 4)), QColor(0, 255, 0));
    EXPECT_TRUE(collection.Render(-1, QSize(8, 8)).isNull());
    EXPECT_TRUE(collection.Render(collection.Count(), QSize(8, 8)).isNull());
}

// Pages place pictures in their notices by number (<IMG src="idx:3">) from the 32-pixel list of the
// general repository; the number must keep meaning the same picture.
TEST(SVGImagesRepositoryTest, NoticePicturesKeepTheirNumbers)
{
    CreateSVGImagesRepository();
    const TSVGVirtualImageList& list = SVGImagesRepository->SVGWorkOrderVirtualImages;
    EXPECT_EQ(list.IndexOf(QStringLiteral("connection_dev")), 3);
    EXPECT_EQ(list.IndexOf(QStringLiteral("select_files_to_send")), 4);
    EXPECT_EQ(list.Image(3).size(), QSize(32, 32));
    EXPECT_EQ(list.Image(3, 2.0).size(), QSize(64, 64));
    EXPECT_TRUE(list.Image(list.Count()).isNull());
    EXPECT_TRUE(list.Icon(-1).isNull());

    // A second creation keeps the instance the windows already point at.
    const TSVGImagesRepository* first = SVGImagesRepository;
    CreateSVGImagesRepository();
    EXPECT_EQ(SVGImagesRepository, first);
}

// Every icon must draw, and take a forced colour completely (the buttons recolour them by attribute).
TEST(SVGImagesRepositoryTest, EveryIconDrawsAndRecoloursCompletely)
{
    CreateSVGImagesRepository();
    CreateSVGWorkOrderImagesRepository();
    const QList<const TSVGIconImageCollection*> Collections = {
        &SVGImagesRepository->SVGIconImages, &SVGImagesRepository->SVGWorkOrderImages,
        &SVGWorkOrderImagesRepository->SVGWorkOrderImages, &SVGWorkOrderImagesRepository->SVGViewWorkOrderImages};
    for (const TSVGIconImageCollection* Collection : Collections) {
        for (int I = 0; I < Collection->Count(); ++I) {
            const QString Name = Collection->Name(I);
            EXPECT_GT(Collection->Item(I).Width, 0) << Name.toStdString();
            EXPECT_GT(Collection->Item(I).Height, 0) << Name.toStdString();
            const QImage Image = Collection->Render(I, QSize(48, 48), QColor(255, 0, 0));
            int Opaque = 0;
            int OffColour = 0;
            for (int Y = 0; Y < Image.height(); ++Y)
                for (int X = 0; X < Image.width(); ++X) {
                    const QColor C = QColor::fromRgba(Image.pixel(X, Y));
                    if (C.alpha() < 255)
                        continue;
                    ++Opaque;
                    OffColour += C.rgb() != QColor(Qt::red).rgb();
                }
            EXPECT_GT(Opaque, 100) << Name.toStdString();
            EXPECT_EQ(OffColour, 0) << Name.toStdString();
        }
    }
}

} // namespace
