/*
 * Checks that a bare notice page shows its missing-function message in the current language, bold,
 * at 12 points and centred over the whole frame, at two page sizes. Shown loads the label's rich
 * text into a QTextDocument and reads the plain text and the first character's format, so the test
 * judges the laid-out result rather than the raw HTML. Each language is applied through
 * ChangeApplicationLanguage and a retranslate pass, and English is restored at the end for the
 * tests that follow.
 */
#include "views/NoticeFrame.h"
#include "controls/HTMLUtils.h"
#include "settings/GNUGetTextUtils.h"
#include "support/TestUtils.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {
// What the label puts on the screen: its rich text as Qt lays it out.
struct TShown
{
    QString Text;
    bool Bold = false;
    double PointSize = 0;
    Qt::Alignment Alignment;
};

TShown Shown(const QLabel* Label)
{
    QTextDocument document;
    document.setHtml(Label->text());
    TShown shown;
    shown.Text = document.toPlainText().trimmed();
    const QTextBlock block = document.firstBlock();
    QTextCursor cursor(block);
    // A cursor reports the format of the character before it, so it moves one step into the block
    // to read the first character's format.
    cursor.movePosition(QTextCursor::NextCharacter);
    shown.Bold = cursor.charFormat().fontWeight() >= QFont::Bold;
    shown.PointSize = cursor.charFormat().fontPointSize();
    shown.Alignment = block.blockFormat().alignment();
    return shown;
}

// A page that is only a notice, as a page without its function yet would be.
class TPlainNotice : public TNoticeFrame
{
public:
    // Registering puts the page in the retranslate pass that the test triggers after each language
    // change.
    explicit TPlainNotice(QSize Size) : TNoticeFrame(nullptr, Size) { RegisterForTranslation(); }
};
} // namespace

TEST(NoticeFrames, SayTheFunctionIsMissingInTheCurrentLanguage)
{
    TPlainNotice reports(QSize(1055, 552));
    TPlainNotice alarms(QSize(320, 240));
    EXPECT_EQ(reports.size(), QSize(1055, 552));

    struct Case
    {
        const char* language;
        QString text;
    } cases[] = {{"it", QStringLiteral("FUNZIONALITÀ NON ANCORA SUPPORTATA")},
                 {"de", QStringLiteral("FUNKTION WIRD NOCH NICHT UNTERSTÜTZT")},
                 // No catalogue: the English words.
                 {"xx", QStringLiteral("FUNCTIONALITY NOT YET SUPPORTED")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ChangeApplicationLanguage(QString::fromLatin1(c.language));
        GNURetranslateManager->Retranslate();
        for (TNoticeFrame* frame : {static_cast<TNoticeFrame*>(&reports), static_cast<TNoticeFrame*>(&alarms)}) {
            frame->show();
            // One bold line, large, centred on the whole page.
            const TShown shown = Shown(frame->ViewNoticeLabel);
            EXPECT_EQ(shown.Text, c.text);
            EXPECT_TRUE(shown.Bold);
            EXPECT_EQ(shown.PointSize, 12);
            EXPECT_EQ(shown.Alignment & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
            EXPECT_EQ(frame->ViewNoticeLabel->alignment(), Qt::AlignCenter);
            // The label covers the whole frame, so its centring centres the message on the page.
            EXPECT_EQ(frame->ViewNoticeLabel->geometry(), frame->rect());
            frame->hide();
        }
    }
    // Restores English so later tests in the same process see English text.
    ChangeApplicationLanguage(QStringLiteral("en"));
    GNURetranslateManager->Retranslate();
}
