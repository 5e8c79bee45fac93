/*
 * Exercises TAggButton and the free helpers behind its drawing. The pure helpers (AggRecolorSVG,
 * AggCaptionText, AggChooseCaptionFont, AggPlaceIcon, AggChooseIcon) are checked against tables of
 * inputs and exact results. The widget itself is rendered off screen with grab and judged by
 * counting or sampling pixels. Those checks compare exact RGB values, so body, background, border,
 * icon and caption colours are kept distinct. Event tests send enter, leave and mouse events to
 * check hot, pressed, click and long-press state, and the click tests paint once first. The
 * remaining tests cover property defaults, the BeginUpdate/EndUpdate repaint bracket, and how
 * TAggButtonAction keeps linked buttons in step and unlinks when either side is destroyed.
 */
#include "controls/AggButtons.h"
#include "controls/SVGImagesRepository.h"

#include <QEnterEvent>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <thread>

namespace {

// Face is set as the body colour and Background as the widget colour that shows outside the body;
// pixel checks identify regions by these exact values.
const QColor Face(51, 51, 51);
const QColor Background(10, 20, 30);

// One square icon drawn in a colour given by attributes, so recolouring shows.
TSVGIconImageCollection MakeCollection()
{
    // The rect is pure green, so green in a render means the icon was drawn without being
    // recoloured.
    TSVGIconImageCollection Collection;
    Collection.Add(QStringLiteral("square"),
                   QByteArrayLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" )"
                                     R"(viewBox="0 0 24 24"><rect x="0" y="0" width="24" height="24" )"
                                     R"(fill="#00FF00"/></svg>)"));
    return Collection;
}

// A 64 x 64 command-bar style button.
struct ButtonFixture : ::testing::Test
{
    // Declared before Parent, so it is destroyed after Parent has deleted the child button that
    // points to it.
    TSVGIconImageCollection Collection = MakeCollection();
    QWidget Parent;
    // Owned by Parent through Qt parenting, which deletes it; the fixture never deletes it itself.
    TAggButton* Button = new TAggButton(&Parent);

    ButtonFixture()
    {
        Parent.resize(200, 200);
        // With this 64 x 64 geometry and the inner offset of 4, the content area is 56 x 56 at (4,
        // 4); the pixel coordinates and counts below are worked from these figures.
        Button->setGeometry(0, 0, 64, 64);
        Button->SetColor(Background);
        Button->SetButtonColor(Face);
        Button->SetButtonInnerOffset(4);
        Button->SetImageCollection(&Collection);
        Button->SetImageEnabledName(QStringLiteral("square"));
    }

    // grab paints the widget into a pixmap without showing a window, so each call is a fresh
    // paint.
    QImage Render() { return Button->grab().toImage(); }
};

// Counts exact matches of rgb(), which reports alpha as opaque; anti-aliased pixels blended with a
// neighbouring colour do not count.
int CountColour(const QImage& Image, const QColor& Colour)
{
    int Count = 0;
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X)
            Count += Image.pixelColor(X, Y).rgb() == Colour.rgb();
    return Count;
}

// Rows holding at least one pixel that matches.
template <typename Predicate> QList<int> RowsWhere(const QImage& Image, Predicate Matches)
{
    // Rows come out ascending and each appears once, because the inner loop stops at the first
    // matching pixel; the band counting in CaptionWithBackslashNIsDrawnOnTwoLines depends on that
    // order.
    QList<int> Rows;
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X)
            if (Matches(Image.pixelColor(X, Y))) {
                Rows.append(Y);
                break;
            }
    return Rows;
}

struct TRecolorCase
{
    const char* Input;
    const char* Expected;
};

class AggRecolorTest : public ::testing::TestWithParam<TRecolorCase>
{
};

TEST_P(AggRecolorTest, ReplacesHashColourAttributesOnly)
{
    // The target colour is written back as lower-case hex, #12ab0f.
    EXPECT_EQ(AggRecolorSVG(QByteArray(GetParam().Input), QColor(0x12, 0xAB, 0x0F)), QByteArray(GetParam().Expected));
}

// Only fill and stroke attributes whose value starts with # are rewritten; the keywords none and
// red, a colour inside a style property and a value with no closing quote come back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, AggRecolorTest,
    ::testing::Values(
        TRecolorCase{R"(<path fill="#FF0000" stroke="#00ff00"/>)", R"(<path fill="#12ab0f" stroke="#12ab0f"/>)"},
        // Attribute name in another case: the written prefix is the lower-case one.
        TRecolorCase{R"(<path FILL="#ABC"/>)", R"(<path fill="#12ab0f"/>)"},
        // Every occurrence of a found attribute text is replaced, whatever its case.
        TRecolorCase{R"(<a fill="#fff"/><b fill="#FFF"/>)", R"(<a fill="#12ab0f"/><b fill="#12ab0f"/>)"},
        TRecolorCase{R"(<a fill="none" stroke="red" style="fill:#ff0000"/>)",
                     R"(<a fill="none" stroke="red" style="fill:#ff0000"/>)"},
        TRecolorCase{R"(<a fill="#ff0000)", R"(<a fill="#ff0000)"}));

TEST(AggCaptionTest, BackslashNSplitsAndWideTextShrinks)
{
    // The caption text holds a backslash followed by n, two characters, which AggCaptionText turns
    // into a real line break.
    EXPECT_EQ(AggCaptionText(QStringLiteral("FTP\\nSend")), QStringLiteral("FTP\nSend"));

    QFont Font(QStringLiteral("Roboto"));
    Font.setPixelSize(11);
    // List fits in 56 pixels at 11 px, so the font is returned unchanged.
    const TAggCaptionLayout Fits = AggChooseCaptionFont(Font, QStringLiteral("List"), 56);
    EXPECT_EQ(Fits.Font, Font);

    const QString Wide = QStringLiteral("Work Order Archive");
    // The case needs text wider than 56 - 6 = 50 at 11 px; otherwise no shrinking would happen.
    ASSERT_GT(AggMeasureText(Font, Wide).width(), 50);
    const TAggCaptionLayout Shrunk = AggChooseCaptionFont(Font, Wide, 56);
    EXPECT_LT(Shrunk.Font.pixelSize(), 11);
    EXPECT_LE(Shrunk.TextSize.width(), 50);
    // TextSize is the measurement of the chosen font, not of the original one.
    EXPECT_EQ(Shrunk.TextSize, AggMeasureText(Shrunk.Font, Wide));
    // The largest size that fits was taken: one pixel more would not leave 6 pixels free.
    QFont Larger(Shrunk.Font);
    Larger.setPixelSize(Shrunk.Font.pixelSize() + 1);
    EXPECT_GT(AggMeasureText(Larger, Wide).width(), 50);

    // Nothing fits: the original font and its measurement stay.
    const TAggCaptionLayout Hopeless = AggChooseCaptionFont(Font, Wide, 5);
    EXPECT_EQ(Hopeless.Font, Font);
    EXPECT_EQ(Hopeless.TextSize, AggMeasureText(Font, Wide));
}

struct TPlaceCase
{
    TAggTextPosition Position;
    bool HasCaption;
    // The measured caption size; not used when HasCaption is false.
    QSize Caption;
    // The icon's natural size; in these cases it is scaled to fill the free area, so only its
    // aspect ratio shows in the result.
    QSizeF Icon;
    // When false, AggPlaceIcon found no area, and Size and TopLeft are not compared.
    bool Valid;
    QSize Size;
    QPoint TopLeft;
};

class AggPlaceIconTest : public ::testing::TestWithParam<TPlaceCase>
{
};

TEST_P(AggPlaceIconTest, FitsIconBesideCaption)
{
    const TPlaceCase& Case = GetParam();
    // Body 64 x 64 at the origin, inner offset 4: content 56 x 56 at (4, 4).
    const TAggIconPlacement Place =
        AggPlaceIcon(QRectF(0, 0, 64, 64), 4, Case.Icon, Case.HasCaption, Case.Caption, Case.Position);
    ASSERT_EQ(Place.Valid, Case.Valid);
    if (Case.Valid) {
        EXPECT_EQ(Place.Size, Case.Size);
        EXPECT_EQ(Place.TopLeft, Case.TopLeft);
    }
}

// Expected figures follow from the 56 x 56 content and a 6 pixel gap to the caption. A 13 high
// caption at the bottom leaves 56 - 13 - 6 = 37, and the 37 x 37 icon starts at x = 4 + 9.5, kept
// as 13. On top, it starts at y = 4 + 13 + 6 = 23. A 20 wide caption on the left leaves 30, with
// the icon at x = 4 + 20 + 6 = 30 and y = 4 + 13 = 17. A centred caption leaves the whole area, so
// a 2:1 icon becomes 56 x 28 at y = 18. A 50 high caption leaves no room, and a 0 x 0 icon is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, AggPlaceIconTest,
    ::testing::Values(TPlaceCase{tatpBottom, false, QSize(), QSizeF(24, 24), true, QSize(56, 56), QPoint(4, 4)},
                      // 56 x 37 area: 37 x 37 icon, centred horizontally (dx 9.5).
                      TPlaceCase{tatpBottom, true, QSize(20, 13), QSizeF(24, 24), true, QSize(37, 37), QPoint(13, 4)},
                      TPlaceCase{tatpTop, true, QSize(20, 13), QSizeF(24, 24), true, QSize(37, 37), QPoint(13, 23)},
                      // 30 x 56 area beside a 20 wide caption.
                      TPlaceCase{tatpLeft, true, QSize(20, 13), QSizeF(24, 24), true, QSize(30, 30), QPoint(30, 17)},
                      TPlaceCase{tatpRight, true, QSize(20, 13), QSizeF(24, 24), true, QSize(30, 30), QPoint(4, 17)},
                      TPlaceCase{tatpCenter, true, QSize(20, 13), QSizeF(48, 24), true, QSize(56, 28), QPoint(4, 18)},
                      TPlaceCase{tatpBottom, true, QSize(20, 50), QSizeF(24, 24), false, QSize(), QPoint()},
                      TPlaceCase{tatpBottom, false, QSize(), QSizeF(0, 0), false, QSize(), QPoint()}));

TEST(AggChooseIconTest, DisabledFallsBackOnlyWithDisabledColour)
{
    TSVGIconImageCollection Collection = MakeCollection();
    // A copy of the square under a second name, so index 1 can serve as the disabled icon.
    Collection.Add(QStringLiteral("grey"), Collection.Item(0).SVGText);
    const QString Square = QStringLiteral("square");
    EXPECT_EQ(AggChooseIcon(Collection, true, Square, QString(), QColor()), 0);
    EXPECT_EQ(AggChooseIcon(Collection, true, QStringLiteral("missing"), QString(), QColor()), -1);
    EXPECT_EQ(AggChooseIcon(Collection, false, Square, QStringLiteral("grey"), QColor()), 1);
    // Disabled with no disabled name but a valid disabled colour: the enabled icon, index 0, is
    // chosen to be drawn in that colour.
    EXPECT_EQ(AggChooseIcon(Collection, false, Square, QString(), Qt::red), 0);
    // With neither a disabled name nor a valid disabled colour there is no icon, -1.
    EXPECT_EQ(AggChooseIcon(Collection, false, Square, QString(), QColor()), -1);
}

TEST_F(ButtonFixture, DrawsBodyIconAndCaption)
{
    Button->SetImageEnabledColor(Qt::white);
    Button->SetCaption(QStringLiteral("List"));
    Button->SetFontColor(Qt::red);
    const QImage Image = Render();
    // (2, 2) lies in the inner offset, which shows the body colour because no border offset is
    // set.
    EXPECT_EQ(Image.pixelColor(2, 2).rgb(), Face.rgb());
    EXPECT_EQ(Image.pixelColor(32, 20).rgb(), QColor(Qt::white).rgb()) << "icon recoloured to white";
    EXPECT_EQ(CountColour(Image, QColor(0, 255, 0)), 0) << "original icon colour must not show";
    // Matches strongly red pixels, text edges included, while the grey face and the white icon
    // fail it.
    const QList<int> CaptionRows = RowsWhere(Image, [](QColor C) { return C.red() > 150 && C.green() < 100; });
    ASSERT_FALSE(CaptionRows.isEmpty());
    EXPECT_GE(CaptionRows.first(), 42) << "caption sits below the icon";
    EXPECT_LE(CaptionRows.last(), 64 - 6);
}

TEST_F(ButtonFixture, HideContentsDrawsOnlyBackgroundRingAndBody)
{
    Button->SetCaption(QStringLiteral("List"));
    Button->SetButtonDecoratorType(tadtRightTopTriangle);
    Button->SetButtonDecoratorEnabledColor(Qt::blue);
    Button->SetButtonBorderOffset(2);
    Button->SetButtonBorderSize(2);
    Button->SetButtonBorderColor(Qt::yellow);
    // Despite the caption, decorator and border, only three regions remain, and their counts add
    // up to all 64 x 64 pixels. The 2 pixel border offset is the 64² - 60² background band. The 2
    // pixel border is the 60² - 56² yellow band. The body fills the remaining 56 x 56.
    Button->SetHideContents(true);
    const QImage Image = Render();
    EXPECT_EQ(CountColour(Image, Background), 64 * 64 - 60 * 60);
    EXPECT_EQ(CountColour(Image, QColor(Qt::yellow)), 60 * 60 - 56 * 56);
    EXPECT_EQ(CountColour(Image, Face), 56 * 56);
}

TEST_F(ButtonFixture, CaptionWithBackslashNIsDrawnOnTwoLines)
{
    // Without images the caption is the only content, centred in a 120 x 120 button.
    Button->resize(120, 120);
    Button->SetImageCollection(nullptr);
    Button->SetCaptionPosition(tatpCenter);
    Button->SetCaptionEnabledColor(Qt::red);
    Button->SetCaption(QStringLiteral("AAAA\\nBBBB"));
    // Any pixel not in the face colour counts as ink, so these are the rows the text covers.
    const QList<int> Rows = RowsWhere(Render(), [](QColor C) { return C.rgb() != Face.rgb(); });
    ASSERT_FALSE(Rows.isEmpty());
    // A new band starts at each row that does not directly follow the previous one; two bands mean
    // the text was split into two lines.
    int Bands = 1;
    for (int I = 1; I < Rows.size(); ++I)
        Bands += Rows.at(I) != Rows.at(I - 1) + 1;
    EXPECT_EQ(Bands, 2);
}

TEST_F(ButtonFixture, DisabledIconFallback)
{
    Button->setEnabled(false);
    Button->SetImageDisabledColor(Qt::red);
    EXPECT_GT(CountColour(Render(), Qt::red), 30 * 30) << "enabled icon in the disabled colour";

    // An invalid QColor counts as no disabled colour.
    Button->SetImageDisabledColor(QColor());
    const QImage Image = Render();
    EXPECT_EQ(CountColour(Image, Face), 64 * 64) << "no disabled name and no colour: no icon";
}

TEST_F(ButtonFixture, StateColoursAndGradient)
{
    Button->SetButtonHotColor(QColor(255, 151, 47));
    Button->SetButtonDownColor(Qt::gray);
    // No icon, so the centre pixel (32, 32) shows the body colour of each state.
    Button->SetImageCollection(nullptr);

    // QEnterEvent takes local, scene and global positions; sending it directly sets the hot state
    // without moving a real pointer.
    QEnterEvent Enter(QPointF(30, 30), QPointF(30, 30), QPointF(30, 30));
    QCoreApplication::sendEvent(Button, &Enter);
    EXPECT_TRUE(Button->IsHot());
    EXPECT_EQ(Render().pixelColor(32, 32).rgb(), QColor(255, 151, 47).rgb());

    QTest::mousePress(Button, Qt::LeftButton, {}, QPoint(32, 32));
    EXPECT_EQ(Render().pixelColor(32, 32).rgb(), QColor(Qt::gray).rgb());
    QTest::mouseRelease(Button, Qt::LeftButton, {}, QPoint(32, 32));

    Button->setEnabled(false);
    EXPECT_EQ(Render().pixelColor(32, 32).rgb(), Face.rgb()) << "disabled always uses the normal colour";

    Button->setEnabled(true);
    // Clears the hot state so the hot colour does not cover the gradient checked below.
    QEvent Leave(QEvent::Leave);
    QCoreApplication::sendEvent(Button, &Leave);
    Button->SetButtonColor(QColor(0, 0, 0));
    // The gradient runs top to bottom from blue 0 to 252: near 0 in row 0, about 126 in the middle
    // and at least 244 in row 63.
    Button->SetButtonColorTo(QColor(0, 0, 252));
    const QImage Image = Render();
    EXPECT_LE(Image.pixelColor(32, 0).blue(), 4);
    EXPECT_NEAR(Image.pixelColor(32, 32).blue(), 126, 6);
    EXPECT_GE(Image.pixelColor(32, 63).blue(), 244);
}

TEST_F(ButtonFixture, PressOutsideRoundedCornerIsIgnored)
{
    // A 20 pixel radius cuts the corner, so (1, 1) falls outside the rounded outline.
    Button->SetButtonBorderRadius(20);
    Render(); // the outline of the last paint is the hit area
    ASSERT_FALSE(Button->ClickablePath().isEmpty());
    QSignalSpy Clicks(Button, &TAggButton::clicked);

    // A press outside the outline is not taken: no pressed state, and no click on release.
    QTest::mousePress(Button, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_FALSE(Button->IsPressed());
    QTest::mouseRelease(Button, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(Clicks.count(), 0);

    QTest::mousePress(Button, Qt::LeftButton, {}, QPoint(32, 32));
    EXPECT_TRUE(Button->IsPressed());
    QTest::mouseRelease(Button, Qt::LeftButton, {}, QPoint(32, 32));
    EXPECT_FALSE(Button->IsPressed());
    EXPECT_EQ(Clicks.count(), 1);

    // Square corners: the corner pixel belongs to the button.
    Button->SetButtonBorderRadius(0);
    Render();
    QTest::mouseClick(Button, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(Clicks.count(), 2);
}

TEST_F(ButtonFixture, LongPressIsMeasuredForTheClickHandler)
{
    Render();
    bool Reached = false;
    // The flag is read inside the clicked handler, before the release has finished and the
    // measurement is cleared.
    QObject::connect(Button, &TAggButton::clicked, [&] { Reached = Button->LongPressTimeReached(); });

    // A 5 ms threshold, well under the 30 ms the button is held down.
    Button->SetLongPressTime(5);
    QTest::mousePress(Button, Qt::LeftButton, {}, QPoint(32, 32));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    QTest::mouseRelease(Button, Qt::LeftButton, {}, QPoint(32, 32));
    EXPECT_TRUE(Reached);
    EXPECT_FALSE(Button->LongPressTimeReached()) << "cleared after the release";

    // The same 30 ms hold with the time set to 0; this click's handler rewrites Reached.
    Button->SetLongPressTime(0);
    QTest::mousePress(Button, Qt::LeftButton, {}, QPoint(32, 32));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    QTest::mouseRelease(Button, Qt::LeftButton, {}, QPoint(32, 32));
    EXPECT_FALSE(Reached) << "0 disables the measurement";
}

TEST_F(ButtonFixture, CornerMarkerHugsRoundedBody)
{
    // No icon, so only the body and triangle colours are sampled.
    Button->SetImageCollection(nullptr);
    Button->SetButtonDecoratorType(tadtRightTopTriangle);
    Button->SetButtonDecoratorEnabledColor(Qt::blue);
    Button->SetButtonDecoratorDisabledColor(Qt::red);
    QImage Image = Render();
    // (62, 1) lies in the top-right triangle, while (52, 10) is under its diagonal and shows the
    // face.
    EXPECT_EQ(Image.pixelColor(62, 1).rgb(), QColor(Qt::blue).rgb());
    EXPECT_EQ(Image.pixelColor(52, 10).rgb(), Face.rgb()) << "below the triangle's diagonal";

    Button->setEnabled(false);
    EXPECT_EQ(Render().pixelColor(62, 1).rgb(), QColor(Qt::red).rgb());

    // With a 12 pixel radius the corner pixel (63, 0) is cut off, yet (58, 3) inside the curve
    // still carries the triangle, so the marker follows the rounded edge.
    Button->SetButtonBorderRadius(12);
    Image = Render();
    EXPECT_EQ(Image.pixelColor(63, 0).rgb(), Background.rgb()) << "outside the rounded body";
    EXPECT_EQ(Image.pixelColor(58, 3).rgb(), QColor(Qt::red).rgb());
}

TEST(AggButtonPropertiesTest, InitialValuesAndSetterRules)
{
    TAggButton Button;
    // The body and down colours start as mid grey, and the hot and border colours start invalid.
    EXPECT_EQ(Button.ButtonColor(), QColor(128, 128, 128));
    EXPECT_EQ(Button.ButtonDownColor(), QColor(128, 128, 128));
    EXPECT_FALSE(Button.ButtonHotColor().isValid());
    EXPECT_FALSE(Button.ButtonBorderColor().isValid());
    EXPECT_EQ(Button.CaptionPosition(), tatpBottom);
    EXPECT_EQ(Button.ButtonDecoratorType(), tadtNone);
    EXPECT_TRUE(Button.ShowCaption());
    EXPECT_FALSE(Button.HideContents());
    EXPECT_EQ(Button.LongPressTime(), 0u);
    EXPECT_EQ(Button.ImageCollection(), nullptr);

    // Negative sizes are ignored by all four double-valued setters.
    Button.SetButtonBorderRadius(5);
    Button.SetButtonBorderRadius(-1);
    Button.SetButtonBorderOffset(-1);
    Button.SetButtonBorderSize(-0.5);
    Button.SetButtonInnerOffset(-3);
    // The radius keeps its earlier 5, and the other three keep their initial 0.
    EXPECT_EQ(Button.ButtonBorderRadius(), 5);
    EXPECT_EQ(Button.ButtonBorderOffset(), 0);
    EXPECT_EQ(Button.ButtonBorderSize(), 0);
    EXPECT_EQ(Button.ButtonInnerOffset(), 0);
}

// Counts paint events of a widget.
struct PaintCounter : QObject
{
    // Only counts; returning false lets each paint event still reach the button.
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* Event) override
    {
        Paints += Event->type() == QEvent::Paint;
        return false;
    }
};

TEST(AggButtonUpdateTest, EndUpdateWithoutBeginDoesNothingAndBracketRepaintsOnce)
{
    TAggButton Button;
    Button.resize(64, 64);
    Button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Button));
    // Flushes the paints caused by showing the window before the filter is installed, so only
    // paints caused by the test are counted.
    QCoreApplication::processEvents();
    PaintCounter Counter;
    Button.installEventFilter(&Counter);

    Button.EndUpdate(); // unbalanced: must not leave the counter below zero
    // Had the unbalanced EndUpdate pushed the counter below zero, this BeginUpdate would not hold
    // back repaints, and the check inside the bracket would fail.
    Button.BeginUpdate();
    Button.SetButtonColor(Qt::red);
    Button.SetCaption(QStringLiteral("X"));
    QCoreApplication::processEvents();
    EXPECT_EQ(Counter.Paints, 0) << "no repaint inside the bracket";
    // Two changes inside the bracket produce exactly one repaint once it closes.
    Button.EndUpdate();
    QCoreApplication::processEvents();
    EXPECT_EQ(Counter.Paints, 1);
}

TEST(AggButtonActionTest, LinkPassesChangesOnlyToAgreeingButtons)
{
    QWidget Parent;
    TAggButtonAction Action(QStringLiteral("Connect"));
    TAggButton* Agrees = new TAggButton(&Parent);
    TAggButton* Differs = new TAggButton(&Parent);
    Agrees->SetShowCaption(false); // equals the action's initial false
    Agrees->SetAction(&Action);
    Differs->SetAction(&Action); // keeps its own true
    // True for a linked button, false for a widget that has no link.
    EXPECT_TRUE(Action.HandlesTarget(Agrees));
    EXPECT_FALSE(Action.HandlesTarget(&Parent));
    // A property is linked only when the button's value equals the action's at SetAction time.
    EXPECT_TRUE(Agrees->ActionLink()->IsShowCaptionLinked());
    EXPECT_FALSE(Differs->ActionLink()->IsShowCaptionLinked());

    // A change passes the new value to each button whose value equals the action's previous value.
    // Here both end up true, and the next change moves both to false.
    Action.SetShowCaption(true);
    EXPECT_TRUE(Agrees->ShowCaption());
    EXPECT_TRUE(Differs->ShowCaption());
    Action.SetShowCaption(false); // now both agree with the old value true
    EXPECT_FALSE(Agrees->ShowCaption());
    EXPECT_FALSE(Differs->ShowCaption());

    // Differs no longer agrees with the action's false. Raising the action to true makes both
    // true, and lowering it brings both back to false.
    Differs->SetHideContents(true);
    Action.SetHideContents(true);
    Action.SetHideContents(false);
    EXPECT_FALSE(Agrees->HideContents());
    EXPECT_FALSE(Differs->HideContents()) << "linked again once it agreed with the action";
}

TEST(AggButtonActionTest, ButtonFollowsActionAndClickTriggersIt)
{
    QWidget Parent;
    TAggButtonAction Action(QStringLiteral("Machine"));
    TAggButton* Button = new TAggButton(&Parent);
    Button->resize(64, 64);
    Button->SetAction(&Action);
    // SetAction copies the action's text into the caption.
    EXPECT_EQ(Button->Caption(), QStringLiteral("Machine"));

    // Later text, enabled and visible changes on the action are passed on to the button.
    Action.setText(QStringLiteral("Macchina"));
    Action.setEnabled(false);
    Action.setVisible(false);
    EXPECT_EQ(Button->Caption(), QStringLiteral("Macchina"));
    EXPECT_FALSE(Button->isEnabled());
    EXPECT_TRUE(Button->isHidden());

    Action.setEnabled(true);
    Action.setVisible(true);
    EXPECT_TRUE(Button->isEnabled());
    EXPECT_FALSE(Button->isHidden());

    QSignalSpy Triggered(&Action, &QAction::triggered);
    // Paints once, so the click has an outline to hit.
    Button->grab();
    // A click on the button triggers the action exactly once.
    QTest::mouseClick(Button, Qt::LeftButton, {}, QPoint(32, 32));
    EXPECT_EQ(Triggered.count(), 1);
}

TEST(AggButtonActionTest, EitherSideMayBeDestroyedFirst)
{
    auto* Action = new TAggButtonAction();
    auto* Button = new TAggButton();
    Button->SetAction(Action);
    // Deleting the action first clears the button's action and link pointers.
    delete Action;
    EXPECT_EQ(Button->Action(), nullptr);
    EXPECT_EQ(Button->ActionLink(), nullptr);
    delete Button;

    TAggButtonAction Kept;
    {
        // Deleting the button first removes its link from the action's list.
        TAggButton Gone;
        Gone.SetAction(&Kept);
        EXPECT_EQ(Kept.Links().size(), 1);
    }
    EXPECT_TRUE(Kept.Links().isEmpty());
    Kept.SetShowCaption(true); // must not reach the destroyed button
}

} // namespace
