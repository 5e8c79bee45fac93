#include "controls/HTMLUtils.h"
#include "settings/GNUGetTextUtils.h"
#include "support/TestUtils.h"
#include "views/AlarmsFrame.h"
#include "views/WorkOrderReportsFrame.h"

#include <gtest/gtest.h>

namespace {
QString Notice(const QString& text)
{
    return QStringLiteral("<P align=\"center\"><FONT  size=\"12\" face=\"Roboto Black\"><B>") + text +
           QStringLiteral("</FONT></B></P>");
}
} // namespace

TEST(NoticeFrames, FollowTheLanguageOnBothPages)
{
    TWorkOrderReportsFrame reports(nullptr);
    TAlarmsFrame alarms(nullptr);
    EXPECT_EQ(reports.size(), QSize(1055, 552));
    EXPECT_EQ(alarms.size(), QSize(320, 240));

    struct Case
    {
        const char* language;
        QString text;
    } cases[] = {{"it", QStringLiteral("FUNZIONALITÀ NON ANCORA SUPPORTATA")},
                 {"de", QStringLiteral("FUNKTION WIRD NOCH NICHT UNTERSTÜTZT")},
                 {"xx", QStringLiteral("FUNCTIONALITY NOT YET SUPPORTED")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ChangeApplicationLanguage(QString::fromLatin1(c.language));
        GNURetranslateManager->Retranslate();
        for (TNoticeFrame* frame : {static_cast<TNoticeFrame*>(&reports), static_cast<TNoticeFrame*>(&alarms)}) {
            EXPECT_EQ(frame->ViewNoticeLabel->HTMLText(), Notice(c.text));
            // What Qt shows carries the text too, not the raw markup.
            EXPECT_TRUE(frame->ViewNoticeLabel->text().contains(c.text));
            EXPECT_FALSE(frame->ViewNoticeLabel->text().contains(QStringLiteral("FONT  size")));
        }
    }
    ChangeApplicationLanguage(QStringLiteral("en"));
}
