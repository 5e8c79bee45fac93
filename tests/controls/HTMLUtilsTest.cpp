/*
 * Checks the helpers that turn colours into hex digits and the uppercase HTML dialect into Qt rich
 * text, and the label widget that shows that dialect. Parameterized suites feed tables of cases
 * through ColorToHTMLHex and HTMLToQtRichText. The label tests render the widget off screen and
 * count pixels to check where a picture lands. They also compare the stored source and shown text
 * to check that updates differing only in blanks are skipped. The fitting test checks that
 * SetHTMLLabelTextFit picks a point size by measuring widths.
 */
#include "controls/HTMLUtils.h"
#include "controls/SVGImagesRepository.h"

#include <gtest/gtest.h>

namespace {

struct THexCase
{
    QColor Color;
    const char* Expected;
};

class ColorToHTMLHexTest : public ::testing::TestWithParam<THexCase>
{
};

TEST_P(ColorToHTMLHexTest, SixUpperCaseDigitsRedFirst)
{
    // Each channel becomes two zero-padded uppercase hex digits, red first, so QColor(1, 2, 3)
    // gives "010203".
    EXPECT_EQ(ColorToHTMLHex(GetParam().Color), QString::fromLatin1(GetParam().Expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, ColorToHTMLHexTest,
                         ::testing::Values(THexCase{QColor(255, 0, 0), "FF0000"}, THexCase{QColor(1, 2, 3), "010203"},
                                           THexCase{QColor(0xAB, 0xCD, 0xEF), "ABCDEF"},
                                           THexCase{QColor(0, 0, 0), "000000"}));

struct TConvertCase
{
    const char* HTML;
    const char* Expected;
};

class HTMLToQtRichTextTest : public ::testing::TestWithParam<TConvertCase>
{
};

TEST_P(HTMLToQtRichTextTest, Converts)
{
    // No image list is given, which is why the IMG case below converts to nothing between its
    // letters.
    EXPECT_EQ(HTMLToQtRichText(QString::fromUtf8(GetParam().HTML), nullptr), QString::fromUtf8(GetParam().Expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HTMLToQtRichTextTest,
    ::testing::Values(
        TConvertCase{
            R"(<P align="center"><FONT size="12" face="Roboto Black"><B>A</B></FONT><BR>b</P>)",
            R"(<p align="center"><span style="font-size:12pt;font-family:'Roboto Black'"><b>A</b></span><br>b</p>)"},
        // Crossed closing tags are re-nested; the stray bold is closed again at once.
        TConvertCase{
            R"(<P align="center"><FONT  size="12" face="Roboto Black"><B>X</FONT></B></P>)",
            R"(<p align="center"><span style="font-size:12pt;font-family:'Roboto Black'"><b>X</b></span><b></b></p>)"},
        TConvertCase{R"(<P align="right"><FONT color="#FF8000">T1 - <B>X:2</B></FONT></P>)",
                     R"(<p align="right"><span style="color:#ff8000">T1 - <b>X:2</b></span></p>)"},
        // Unclosed tags are closed at the end; a closing tag that was never opened is dropped.
        TConvertCase{R"(<B>open</I>)", R"(<b>open</b>)"},
        TConvertCase{R"(<I>&lt; x < Unnamed > 2</I>)", R"(<i>&lt; x &lt; Unnamed &gt; 2</i>)"},
        // Without an image list the picture is left out.
        TConvertCase{R"(a<IMG src="idx:3">b)", R"(ab)"}));

TEST(HTMLLabelTest, KeepsTextAndDrawsPicturesAndIndents)
{
    TSVGIconImageCollection Collection;
    Collection.Add(QStringLiteral("red"),
                   QByteArrayLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8">)"
                                     R"(<rect width="8" height="8" fill="#FF0000"/></svg>)"));
    // The list draws every icon at 32 by 32, so the 8 by 8 red square becomes 1024 red pixels.
    const TSVGVirtualImageList Images(Collection, 32, 32);

    THTMLLabel Label;
    Label.resize(200, 60);
    Label.SetImages(&Images);
    // The IND tag moves what follows 40 pixels right; the trailing blank is part of the source and
    // must come back unchanged.
    const QString Text = QStringLiteral(R"(<IND x="40"><IMG src="idx:0"> )");
    Label.SetHTMLText(Text);
    // HTMLText returns the source as given, not the converted rich text.
    EXPECT_EQ(Label.HTMLText(), Text);

    const QImage Image = Label.grab().toImage();
    int Left = -1;
    int Count = 0;
    // Every pixel is scanned; Left ends as the smallest column holding pure red.
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X)
            if (Image.pixelColor(X, Y).rgb() == QColor(Qt::red).rgb()) {
                ++Count;
                Left = Left < 0 ? X : std::min(Left, X);
            }
    // Exactly 1024 red pixels means the picture is drawn at full list size, neither clipped nor
    // scaled.
    EXPECT_EQ(Count, 32 * 32);
    EXPECT_EQ(Left, 40) << "the indent moves the picture 40 pixels right";
}

TEST(SetHTMLLabelTextTest, BlanksOnlyDifferenceLeavesLabelUntouched)
{
    THTMLLabel Label;
    SetHTMLLabelText(QStringLiteral(" <B>Notice</B>"), &Label, false);
    EXPECT_EQ(Label.HTMLText(), QStringLiteral(" <B>Notice</B>"));
    // The converted text is kept so the next call can be shown to leave the label as it was.
    const QString Shown = Label.text();

    // This text differs from the first only in leading and trailing blanks and the newline, so
    // both the stored source and the shown text stay the same.
    SetHTMLLabelText(QStringLiteral("<B>Notice</B>  \n"), &Label, true);
    EXPECT_EQ(Label.HTMLText(), QStringLiteral(" <B>Notice</B>"));
    EXPECT_EQ(Label.text(), Shown);

    // A real change in content replaces the stored source.
    SetHTMLLabelText(QStringLiteral("<B>Other</B>"), &Label, false);
    EXPECT_EQ(Label.HTMLText(), QStringLiteral("<B>Other</B>"));
}

TEST(SetHTMLLabelTextFitTest, TakesLargestPointSizeThatFits)
{
    THTMLLabel Label;
    Label.resize(220, 30);
    const QString Long = QStringLiteral("T12 Slot:4 - <B>X:12.500</B> <B>Y:-3.250</B>");

    // Point sizes from 30 down to 6 are the range tried.
    SetHTMLLabelTextFit(Long, &Label, 30, 6, false);
    const int Chosen = Label.font().pointSize();
    EXPECT_LT(Chosen, 30);
    EXPECT_GE(Chosen, 6);
    // At the chosen size the measured width must fit the 220-pixel label.
    EXPECT_LE(Label.MeasureHTMLWidth(1920), 220);
    QFont Larger = Label.font();
    Larger.setPointSize(Chosen + 1);
    Label.setFont(Larger);
    // One point more must overflow, which proves the largest fitting size was taken and not just
    // any fitting size.
    EXPECT_GT(Label.MeasureHTMLWidth(1920), 220) << "one point more would not fit";

    // Nothing fits: the smallest size stays.
    Label.resize(20, 30);
    SetHTMLLabelTextFit(QStringLiteral("a much longer text than twenty pixels"), &Label, 12, 10, false);
    EXPECT_EQ(Label.font().pointSize(), 10);

    // Unchanged text: the font is not touched.
    Label.resize(800, 30);
    // This text differs from the last only in blanks, so even though 800 pixels would fit 12
    // points, the size stays 10.
    SetHTMLLabelTextFit(QStringLiteral(" a much longer text than twenty pixels "), &Label, 12, 10, false);
    EXPECT_EQ(Label.font().pointSize(), 10);
}

} // namespace
