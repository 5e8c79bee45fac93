#include "api/APIDateTime.h"

#include <QTimeZone>
#include <ctime>
#include <gtest/gtest.h>

namespace {

// The expectations below are written for Rome; set it here too, so a runner that drops the test
// environment does not change what is being tested.
const bool InRome = [] {
    qputenv("TZ", "Europe/Rome");
    tzset();
    return true;
}();

constexpr int64_t UnixEpochAsFileTime = 116444736000000000LL;
constexpr int64_t TicksPerHour = 36000000000LL;

TDateTime At(int Y, int M, int D, int H = 0, int N = 0, int S = 0, int MS = 0)
{
    return EncodeDateTime(QDate(Y, M, D), QTime(H, N, S, MS));
}

TEST(APIDateTimeTest, RunsInRomeTime)
{
    ASSERT_TRUE(InRome);
    ASSERT_EQ(QTimeZone::systemTimeZoneId(), QByteArray("Europe/Rome"));
}

TEST(APIDateTimeTest, UnixTimeZeroIsTheEpochAndNotNull)
{
    TAPIDateTime Value;
    EXPECT_TRUE(Value.IsNull());
    Value.SetFromMKTimeUTC(0);
    EXPECT_EQ(Value.AsInt64, UnixEpochAsFileTime);
    EXPECT_FALSE(Value.IsNull());
    // The halves are the two 32-bit words of the same value, low part first.
    EXPECT_EQ(Value.AsFileTime.dwLowDateTime, 0xD53E8000u);
    EXPECT_EQ(Value.AsFileTime.dwHighDateTime, 0x019DB1DEu);
    Value.SetToNull();
    EXPECT_TRUE(Value.IsNull());

    TAPIDateTime OnlyHigh;
    OnlyHigh.AsFileTime.dwHighDateTime = 1;
    EXPECT_FALSE(OnlyHigh.IsNull());
    EXPECT_FALSE(OnlyHigh.IsEqualTo(TAPIDateTime()));
}

TEST(APIDateTimeTest, UTCConversionIsExactToTheMillisecond)
{
    TAPIDateTime Value;
    Value.SetFromDateTime(At(1970, 1, 2, 3, 4, 5, 678), false);
    EXPECT_EQ(Value.AsInt64, UnixEpochAsFileTime + ((27 * 3600 + 4 * 60 + 5) * 1000LL + 678) * 10000);
    TAPIDateTime FromUnix;
    FromUnix.SetFromMKTimeUTC(1700000000);
    EXPECT_EQ(FromUnix.AsInt64, UnixEpochAsFileTime + 1700000000LL * 10000000);
}

TEST(APIDateTimeTest, LocalTimeUsesTheRulesInForceOnThatDate)
{
    // Rome is UTC+1 in winter and UTC+2 in summer.
    struct Case
    {
        TDateTime Local;
        int64_t OffsetHours;
    };
    for (const Case& C : {Case{At(2026, 1, 15, 12), 1}, Case{At(2026, 7, 15, 12), 2}, Case{At(1995, 8, 1, 0, 30), 2}}) {
        TAPIDateTime AsLocal;
        TAPIDateTime AsUTC;
        AsLocal.SetFromDateTime(C.Local, true);
        AsUTC.SetFromDateTime(C.Local, false);
        EXPECT_EQ(AsUTC.AsInt64 - AsLocal.AsInt64, C.OffsetHours * TicksPerHour);
        // And back to the same local calendar value.
        EXPECT_DOUBLE_EQ(AsLocal.GetAsDateTime(), C.Local);
    }
}

TEST(APIDateTimeTest, ClockChangeNights)
{
    // 02:30 does not exist on the spring night: it is read as winter time, which is 03:30 summer time.
    TAPIDateTime Skipped;
    Skipped.SetFromDateTime(At(2026, 3, 29, 2, 30), true);
    TAPIDateTime Expected;
    Expected.SetFromDateTime(At(2026, 3, 29, 1, 30), false);
    EXPECT_TRUE(Skipped.IsEqualTo(Expected));
    EXPECT_EQ(Skipped.GetAsString(QStringLiteral("dd/mm/yyyy"), QStringLiteral(" hh:nn")),
              QStringLiteral("29/03/2026 03:30"));
    // 02:30 happens twice on the autumn night; either reading shows the same clock time.
    TAPIDateTime Repeated;
    Repeated.SetFromDateTime(At(2026, 10, 25, 2, 30), true);
    EXPECT_FALSE(Repeated.IsNull());
    EXPECT_DOUBLE_EQ(Repeated.GetAsDateTime(), At(2026, 10, 25, 2, 30));
}

TEST(APIDateTimeTest, NullAndUnconvertibleValues)
{
    TAPIDateTime Null;
    EXPECT_EQ(Null.GetAsDateTime(), 0.0);
    EXPECT_EQ(Null.GetAsString(QStringLiteral("dd/mm/yyyy"), QStringLiteral(" hh:nn")), QString());
    // The zero date, shown like any other date.
    EXPECT_EQ(Null.GetAsString(), QStringLiteral("30/12/1899"));

    // A value that is no file time reads as "now".
    TAPIDateTime Negative;
    Negative.AsInt64 = -5;
    EXPECT_NEAR(Negative.GetAsDateTime(), NowAsDateTime(), 1.0 / 24 / 60);

    TAPIDateTime Before1601;
    Before1601.SetFromDateTime(At(1600, 12, 31, 23, 59), false);
    EXPECT_TRUE(Before1601.IsNull());
}

TEST(APIDateTimeTest, TextsInLocalTime)
{
    TAPIDateTime Value;
    Value.SetFromDateTime(At(2026, 7, 5, 6, 7, 8), false); // 08:07:08 in Rome
    EXPECT_EQ(Value.GetAsString(QStringLiteral("dd/mm/yyyy"), QStringLiteral(" hh:nn")),
              QStringLiteral("05/07/2026 08:07"));
    EXPECT_EQ(Value.GetAsString(), QStringLiteral("05/07/2026 08:07:08"));
    TFormatSettings Settings;
    Settings.ShortDateFormat = QStringLiteral("yyyy/mm/dd");
    Settings.DateSeparator = u'-';
    Settings.LongTimeFormat = QStringLiteral("hh:nn");
    EXPECT_EQ(Value.GetAsString(Settings), QStringLiteral("2026-07-05 08:07"));
}

TEST(APIDateTimeTest, NowAsUnixTime)
{
    const int64_t Now = TAPIDateTime::GetNowAsMKTimeUTC();
    EXPECT_LE(std::abs(Now - QDateTime::currentSecsSinceEpoch()), 1);
}

TEST(APIDateTimeTest, CalendarValuesBeforeTheZeroDateRunForwardWithinTheDay)
{
    QDate Date;
    QTime Time;
    ASSERT_TRUE(DecodeDateTime(-1.25, Date, Time));
    EXPECT_EQ(Date, QDate(1899, 12, 29));
    EXPECT_EQ(Time, QTime(6, 0));
    EXPECT_DOUBLE_EQ(EncodeDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25);
    EXPECT_DOUBLE_EQ(At(2000, 1, 1, 18), 36526.75);
    // Rounding to the millisecond can carry into the next day.
    ASSERT_TRUE(DecodeDateTime(1.0 - 1e-10, Date, Time));
    EXPECT_EQ(Date, QDate(1899, 12, 31));
    EXPECT_EQ(Time, QTime(0, 0));
    EXPECT_FALSE(DecodeDateTime(std::nan(""), Date, Time));
}

struct PatternCase
{
    const char* Pattern;
    const char* Expected;
};

class DateTimePatternTest : public ::testing::TestWithParam<PatternCase>
{
};

TEST_P(DateTimePatternTest, Formats)
{
    const TDateTime Value = At(2026, 3, 4, 15, 6, 7, 89);
    EXPECT_EQ(FormatDateTime(QString::fromUtf8(GetParam().Pattern), Value), QString::fromUtf8(GetParam().Expected));
}

INSTANTIATE_TEST_SUITE_P(Patterns, DateTimePatternTest,
                         ::testing::Values(PatternCase{"dd/mm/yyyy", "04/03/2026"}, PatternCase{" hh:nn", " 15:06"},
                                           PatternCase{"d/m/yy", "4/3/26"},
                                           // "m" after an hour is minutes.
                                           PatternCase{"hh:mm:ss.zzz", "15:06:07.089"}, PatternCase{"h:m", "15:6"},
                                           PatternCase{"ddd dddd mmm mmmm", "Wed Wednesday Mar March"},
                                           PatternCase{"yyyy-mm-dd 'at' hh", "2026-03-04 at 15"},
                                           PatternCase{"\"it's\" hh", "it's 15"}, PatternCase{"h:nn am/pm", "3:06 pm"},
                                           PatternCase{"ddddd t", "04/03/2026 15:06:07"},
                                           PatternCase{"c", "04/03/2026 15:06:07"}));

} // namespace
