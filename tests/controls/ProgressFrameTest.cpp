/*
 * Checks the painting of TProgressFrame, a bordered bar that fills solidly up to position 100 and,
 * when Max exceeds 100, draws a colour run past that point. It also checks TGradientArea's two-
 * and three-colour gradients. The fixture fixes palette, size and hidden text so pixel colours can
 * be compared exactly. Tests set Min, Max and Position and grab the widget into an image. Mix
 * computes an expected blend, and Near compares within a per-channel tolerance because blended
 * pixels are rounded.
 */
#include "controls/ProgressFrame.h"
#include "controls/GradientArea.h"

#include <gtest/gtest.h>

namespace {

const QColor Back(255, 255, 255);
const QColor Shadow(128, 128, 128);
// ZoneA fills the bar up to position 100 and starts the run beyond it; ZoneB is the colour the run
// blends towards.
const QColor ZoneA(246, 220, 198);
const QColor ZoneB(244, 110, 0);

QColor Mix(const QColor& From, const QColor& To, double T)
{
    // Linear blend per channel in floating point: T = 0 gives From and T = 1 gives To.
    return QColor::fromRgbF(From.redF() + (To.redF() - From.redF()) * T,
                            From.greenF() + (To.greenF() - From.greenF()) * T,
                            From.blueF() + (To.blueF() - From.blueF()) * T);
}

::testing::AssertionResult Near(const QColor& Actual, const QColor& Expected, int Tolerance = 3)
{
    // Every channel must be within Tolerance, inclusive, for a match.
    if (std::abs(Actual.red() - Expected.red()) <= Tolerance &&
        std::abs(Actual.green() - Expected.green()) <= Tolerance &&
        std::abs(Actual.blue() - Expected.blue()) <= Tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Actual.name().toStdString() << " is not near "
                                         << Expected.name().toStdString();
}

// 121 x 17 with a border of 1: the inner area is x 1..119, y 1..15.
struct ProgressFixture : ::testing::Test
{
    TProgressFrame Frame;

    ProgressFixture()
    {
        // Window is the background, Dark the border and WindowText black, so text shows up as dark
        // pixels that Ink can count.
        QPalette Palette = Frame.palette();
        Palette.setColor(QPalette::Window, Back);
        Palette.setColor(QPalette::Dark, Shadow);
        Palette.setColor(QPalette::WindowText, Qt::black);
        Frame.setPalette(Palette);
        Frame.resize(121, 17);
        // Hidden text keeps glyphs out of the exact colour checks.
        Frame.SetTextVisible(false);
    }

    void Set(int Max, int Position)
    {
        // Min and Max are set before Position because SetPosition clamps to the current range.
        Frame.SetMin(0);
        Frame.SetMax(Max);
        Frame.SetPosition(Position);
    }

    QImage Render() { return Frame.grab().toImage(); }
};

struct TBarCase
{
    int Max;
    int Position;
    int SolidEnd;    // first column after the solid zone-A part (1 when there is none)
    int GradientEnd; // first column after the run beyond 100 per cent
};

class ProgressBarTest : public ProgressFixture, public ::testing::WithParamInterface<TBarCase>
{
};

TEST_P(ProgressBarTest, ZoneEdges)
{
    const TBarCase& Case = GetParam();
    Set(Case.Max, Case.Position);
    const QImage Image = Render();
    // The border is one pixel of the Dark colour on the left, right and top edges.
    EXPECT_EQ(Image.pixelColor(0, 8), Shadow);
    EXPECT_EQ(Image.pixelColor(120, 8), Shadow);
    EXPECT_EQ(Image.pixelColor(60, 0), Shadow);
    for (const int Y : {1, 8, 15}) {
        // SolidEnd 1 means no solid part, so column 1 is not checked for ZoneA.
        if (Case.SolidEnd > 1) {
            EXPECT_EQ(Image.pixelColor(1, Y), ZoneA);
            EXPECT_EQ(Image.pixelColor(Case.SolidEnd - 1, Y), ZoneA) << "row " << Y;
        }
        if (Case.GradientEnd > Case.SolidEnd) {
            // The run starts close to ZoneA, within 6 per channel, and its last column has moved
            // away from it.
            EXPECT_TRUE(Near(Image.pixelColor(Case.SolidEnd, Y), ZoneA, 6));
            EXPECT_NE(Image.pixelColor(Case.GradientEnd - 1, Y), ZoneA);
        }
        const int End = std::max(Case.SolidEnd, Case.GradientEnd);
        // Column 120 is border, so the background check applies only when the fill ends inside.
        if (End < 120) {
            EXPECT_EQ(Image.pixelColor(End, Y), Back) << "column " << End << " row " << Y;
        }
    }
}

// The inner area is 119 columns starting at column 1. With Max 200, the solid part covers 100/200
// of 119, truncated to 59 columns, so SolidEnd is 60. Position 150 carries the run to 150/200 of
// 119, or 89 columns, so GradientEnd is 90.
INSTANTIATE_TEST_SUITE_P(Cases, ProgressBarTest,
                         ::testing::Values(TBarCase{100, 50, 60, 0},    // half of the inner width
                                           TBarCase{100, 100, 120, 0},  // full
                                           TBarCase{200, 150, 60, 90},  // solid to the middle, run to 3/4
                                           TBarCase{200, 100, 60, 0},   // exactly 100: no run
                                           TBarCase{200, 250, 60, 120}, // limited to 200: run to the end
                                           TBarCase{100, 0, 1, 0},      // nothing
                                           TBarCase{0, 0, 1, 0}));

TEST_F(ProgressFixture, RunBeyondHundredShowsFirstHalfOfColourRun)
{
    Set(200, 150);
    // The run bitmap has the inner height of 15 rows.
    EXPECT_EQ(Frame.ZoneBGradientBitmap().size(), QSize(62, 15));
    const QImage Image = Render();
    // Column 89 shows bitmap column 30 of a 62 column run.
    EXPECT_TRUE(Near(Image.pixelColor(89, 8), Mix(ZoneA, ZoneB, 30.0 / 61)));

    Frame.SetPosition(250);
    // SetPosition clamps 250 to Max 200.
    EXPECT_EQ(Frame.Position(), 200);
    EXPECT_TRUE(Near(Render().pixelColor(119, 8), Mix(ZoneA, ZoneB, 60.0 / 61)));

    Set(100, 100);
    EXPECT_TRUE(Frame.ZoneBGradientBitmap().isNull()) << "the run exists only while Max is above 100";
}

TEST_F(ProgressFixture, PositionBeyondLoweredMaxShowsFullBar)
{
    Set(200, 150);
    Frame.SetMax(100); // the position is not moved by a new limit
    // A position above the lowered Max is drawn as a full solid bar, without going past the inner
    // area.
    ASSERT_EQ(Frame.Position(), 150);
    QImage Image = Render();
    for (const int X : {1, 60, 119})
        EXPECT_EQ(Image.pixelColor(X, 8), ZoneA) << "column " << X;

    Set(300, 300);
    // With Position 300 above Max 200, the solid part still ends at column 59 and the run stops at
    // column 119, leaving the border at 120 intact.
    Frame.SetMax(200);
    ASSERT_EQ(Frame.Position(), 300);
    Image = Render();
    EXPECT_EQ(Image.pixelColor(59, 8), ZoneA);
    EXPECT_TRUE(Near(Image.pixelColor(119, 8), Mix(ZoneA, ZoneB, 60.0 / 61))) << "run shown to its end only";
    EXPECT_EQ(Image.pixelColor(120, 8), Shadow);
}

TEST_F(ProgressFixture, PositionIsLimitedToMinAndMax)
{
    Set(100, 50);
    // Raising Min to 20 makes SetPosition(5) give 20, and 500 gives Max 100.
    Frame.SetMin(20);
    Frame.SetPosition(5);
    EXPECT_EQ(Frame.Position(), 20);
    Frame.SetPosition(500);
    EXPECT_EQ(Frame.Position(), 100);
    // A border size below 1 is raised to 1.
    Frame.SetBorderSize(-1);
    EXPECT_EQ(Frame.BorderSize(), 1);
}

// Dark pixels, i.e. the black text on the light bar.
int Ink(const QImage& Image)
{
    // Dark means grey below 100; the outer rows and columns are skipped so only the inner area
    // counts.
    int Count = 0;
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 1; X < Image.width() - 1; ++X)
            Count += qGray(Image.pixel(X, Y)) < 100 && Y > 0 && Y < Image.height() - 1;
    return Count;
}

TEST_F(ProgressFixture, TextIsBoldAboveHundredAndHiddenOnRequest)
{
    // Position 100 under Max 200 draws regular text, and 101 draws bold, which must give at least
    // 15 per cent more dark pixels in integer arithmetic.
    Set(200, 100);
    const QImage Plain = Render();
    EXPECT_EQ(Ink(Plain), 0) << "no text while hidden";
    Frame.SetTextVisible(true);
    const QImage Regular = Render();
    Frame.SetPosition(101);
    const QImage Bold = Render();
    EXPECT_GT(Ink(Regular), 20);
    EXPECT_GT(Ink(Bold), Ink(Regular) * 115 / 100);

    // Zero still shows its text.
    Set(100, 0);
    // Position 0 draws no fill but still draws its text.
    EXPECT_GT(Ink(Render()), 10);
}

// With 21 rows and a middle colour, rows 9 and 10 are both Shadow, and the upper half blends over
// 9 steps, so row 5 is 5/9 of the way from Face to Shadow.
TEST(GradientAreaTest, VerticalSeparatorFadesToBothEnds)
{
    const QColor Face(240, 240, 240);
    TGradientArea Area;
    Area.resize(2, 21);
    Area.SetDirection(gdVertical);
    Area.SetColor(Face);
    Area.SetColorTo(Face);
    Area.SetColorMiddle(Shadow);
    const QImage Image = Area.grab().toImage();
    for (const int X : {0, 1}) {
        EXPECT_EQ(Image.pixelColor(X, 0), Face);
        EXPECT_EQ(Image.pixelColor(X, 9), Shadow);
        EXPECT_EQ(Image.pixelColor(X, 10), Shadow);
        EXPECT_EQ(Image.pixelColor(X, 20), Face);
        EXPECT_TRUE(Near(Image.pixelColor(X, 5), Mix(Face, Shadow, 5.0 / 9)));
    }
}

TEST(GradientAreaTest, HorizontalWithAndWithoutMiddle)
{
    TGradientArea Area;
    Area.resize(21, 3);
    // A new area is horizontal and uses its middle colour by default.
    EXPECT_EQ(Area.Direction(), gdHorizontal);
    EXPECT_TRUE(Area.ColorMiddleEnabled());
    Area.SetColor(Qt::red);
    Area.SetColorMiddle(Qt::green);
    Area.SetColorTo(Qt::blue);
    QImage Image = Area.grab().toImage();
    EXPECT_EQ(Image.pixelColor(0, 1), QColor(Qt::red));
    EXPECT_EQ(Image.pixelColor(9, 1), QColor(Qt::green));
    EXPECT_EQ(Image.pixelColor(20, 1), QColor(Qt::blue));

    Area.SetColorMiddleEnabled(false);
    Image = Area.grab().toImage();
    EXPECT_EQ(Image.pixelColor(0, 1), QColor(Qt::red));
    // Without the middle colour, column 10 of 21 is halfway from red to blue.
    EXPECT_TRUE(Near(Image.pixelColor(10, 1), Mix(Qt::red, Qt::blue, 0.5)));
    EXPECT_EQ(Image.pixelColor(20, 1), QColor(Qt::blue));
}

} // namespace
