#include "controls/SVGImagesRepository.h"
#include "controls/AggButtons.h"
#include "controls/SVGWorkOrderImagesRepository.h"

#include <gtest/gtest.h>

namespace {

QStringList Names(const TSVGIconImageCollection& Collection)
{
    QStringList Result;
    for (int I = 0; I < Collection.Count(); ++I)
        Result << Collection.Name(I);
    return Result;
}

TEST(SVGImagesRepositoryTest, CollectionsHoldTheNamedIconsInOrder)
{
    CreateSVGImagesRepository();
    CreateSVGWorkOrderImagesRepository();
    ASSERT_NE(SVGImagesRepository, nullptr);
    ASSERT_NE(SVGWorkOrderImagesRepository, nullptr);

    EXPECT_EQ(Names(SVGImagesRepository->SVGIconImages),
              QStringList({"about", "alarms", "alarms-history", "connection", "flood", "mist", "plasma-torch",
                           "probing", "settings-b", "show-3d-view", "spindle-ccw", "spindle-cw", "work-order-archive",
                           "work-order-list", "work-order-reports", "ftp-files-transfer"}));
    // Pages refer to these by index: 3 is the connection notice picture, 4 the no-files one.
    EXPECT_EQ(Names(SVGImagesRepository->SVGWorkOrderImages),
              QStringList({"work-order-add", "work-order-delete", "work-order-edit", "connection_dev",
                           "select_files_to_send"}));
    EXPECT_EQ(
        Names(SVGWorkOrderImagesRepository->SVGWorkOrderImages),
        QStringList({"work-order-add", "work-order-delete", "work-order-edit", "work-order-confirm",
                     "work-order-activate", "work-order-deactivate", "work-order-base_dev", "work-order-archive_dev"}));
    EXPECT_EQ(Names(SVGWorkOrderImagesRepository->SVGViewWorkOrderImages),
              QStringList({"work-order-active", "work-order-list", "work-order-archive", "work-order-reports"}));

    const TSVGVirtualImageList& List = SVGImagesRepository->SVGWorkOrderVirtualImages;
    EXPECT_EQ(List.Count(), 5);
    EXPECT_EQ(List.IndexOf(QStringLiteral("select_files_to_send")), 4);
    EXPECT_EQ(List.Image(3).size(), QSize(32, 32));
    EXPECT_TRUE(List.Image(5).isNull());
    EXPECT_FALSE(SVGWorkOrderImagesRepository->SVGWorkOrderVirtualImages.Icon(7).isNull());

    CreateSVGImagesRepository(); // a second call keeps the instance
    EXPECT_EQ(SVGImagesRepository->SVGIconImages.Count(), 16);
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
