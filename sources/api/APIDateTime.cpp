/*
 * Converts between three forms of a moment: a double counting days from 1899-12-30 with the time
 * of day as the fraction, a Qt date and time, and TAPIDateTime's AsInt64, which counts
 * 100-nanosecond ticks from 1601-01-01 UTC. EncodeDateTime and DecodeDateTime sit at the centre,
 * and most other conversions pass through them. The TAPIDateTime methods move between ticks and
 * day numbers using UTC and the system time zone. For display, a letter pattern using d, m, y, h,
 * n, s, z, t and c is rewritten into Qt's format tokens and formatted in the C locale.
 */
#include "api/APIDateTime.h"

#include <QLocale>
#include <QTimeZone>
#include <cmath>
#include <limits>

namespace {

constexpr int64_t MSecsPerDay = 86400000;
// Milliseconds from 1601-01-01 to 1970-01-01.
constexpr int64_t FileTimeEpochOffsetMSecs = 11644473600000LL;
// At 10000 ticks per millisecond, each tick is 100 ns.
constexpr int64_t FileTimeTicksPerMSec = 10000;

// Day 0 of the double form; 1.5 is 1899-12-31 12:00 and 2.0 is 1900-01-01.
const QDate& CalendarZeroDate()
{
    static const QDate Zero(1899, 12, 30);
    return Zero;
}

// Doubles any quote inside, so it's becomes 'it''s'. Empty text gives nothing, so no stray ''
// appears between adjacent tokens.
QString QuoteLiteral(const QString& Text)
{
    if (Text.isEmpty())
        return {};
    QString Escaped = Text;
    Escaped.replace(u'\'', QStringLiteral("''"));
    return u'\'' + Escaped + u'\'';
}

// Letter is passed uppercase and each character is uppercased before the compare, so "dDd" counts
// 3.
int CountRun(const QString& Pattern, qsizetype At, QChar Letter)
{
    int Count = 0;
    while (At + Count < Pattern.size() && Pattern.at(At + Count).toUpper() == Letter)
        ++Count;
    return Count;
}

void FlushLiteral(QString& Out, QString& PendingLiteral)
{
    Out += QuoteLiteral(PendingLiteral);
    PendingLiteral.clear();
}

// Walks the pattern once, collecting plain text in Literal and flushing it quoted before each Qt
// token. Depth allows t, c and five d's to expand only two levels deep, so a format setting that
// names itself ends. With ':' as separator, "hh:mm" gives "hh':'mm", because the m run follows an
// hour.
QString ConvertPattern(const QString& Pattern, const TFormatSettings& Settings, int Depth)
{
    QString Out;
    QString Literal;
    QChar LastLetter;
    qsizetype I = 0;
    auto Emit = [&](const QString& QtTokens) {
        FlushLiteral(Out, Literal);
        Out += QtTokens;
    };
    while (I < Pattern.size()) {
        const QChar C = Pattern.at(I);
        const QChar U = C.toUpper();
        // Text inside ' or " is kept as literal; without a closing quote, the rest of the pattern
        // is literal.
        if (C == u'\'' || C == u'"') {
            const qsizetype End = Pattern.indexOf(C, I + 1);
            const qsizetype Stop = End < 0 ? Pattern.size() : End;
            Literal += Pattern.mid(I + 1, Stop - I - 1);
            I = Stop + 1;
            continue;
        }
        // / and : stand for the configured separators and are added as literal text, not as Qt
        // tokens.
        if (C == u'/') {
            Literal += QString(Settings.DateSeparator);
            ++I;
            continue;
        }
        if (C == u':') {
            Literal += QString(Settings.TimeSeparator);
            ++I;
            continue;
        }
        // The case of the first a picks AP or ap for am/pm and a/p, while ampm always gives AP. An
        // a that matches none of these falls through and ends up copied as literal.
        if (U == u'A') {
            const QStringView Rest = QStringView(Pattern).mid(I);
            if (Rest.startsWith(u"am/pm", Qt::CaseInsensitive)) {
                Emit(Rest.at(0).isUpper() ? QStringLiteral("AP") : QStringLiteral("ap"));
                I += 5;
                continue;
            }
            if (Rest.startsWith(u"a/p", Qt::CaseInsensitive)) {
                Emit(Rest.at(0).isUpper() ? QStringLiteral("AP") : QStringLiteral("ap"));
                I += 3;
                continue;
            }
            if (Rest.startsWith(u"ampm", Qt::CaseInsensitive)) {
                Emit(QStringLiteral("AP"));
                I += 4;
                continue;
            }
        }
        // Anything other than A–Z is copied as literal, including letters whose uppercase lies
        // past Z.
        if (!U.isLetter() || U.unicode() > 'Z') {
            Literal += QString(C);
            ++I;
            continue;
        }
        QChar Token = U;
        // "m" right after an hour means minutes.
        if (Token == u'M' && LastLetter == u'H')
            Token = u'N';
        // Spaces and punctuation leave LastLetter unchanged, so in "h mm" the m run still means
        // minutes.
        const int Run = CountRun(Pattern, I, U);
        LastLetter = Token;
        switch (Token.unicode()) {
        case 'D':
            // Six or more d's expand to the long date wording, five to the short date setting, and
            // one to four map straight to d through dddd.
            if (Run >= 6)
                Emit(ConvertPattern(QStringLiteral("dddd, d mmmm yyyy"), Settings, Depth + 1));
            else if (Run == 5)
                Emit(Depth < 2 ? ConvertPattern(Settings.ShortDateFormat, Settings, Depth + 1) : QString());
            else
                Emit(QString(Run, u'd'));
            break;
        case 'M':
            Emit(QString(std::min(Run, 4), u'M'));
            break;
        case 'Y':
            // One or two y's give a two-digit year and three or more a four-digit year.
            Emit(Run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy"));
            break;
        case 'H':
            Emit(Run == 1 ? QStringLiteral("h") : QStringLiteral("hh"));
            break;
        case 'N':
            Emit(Run == 1 ? QStringLiteral("m") : QStringLiteral("mm"));
            break;
        case 'S':
            Emit(Run == 1 ? QStringLiteral("s") : QStringLiteral("ss"));
            break;
        case 'Z':
            Emit(Run < 3 ? QStringLiteral("z") : QStringLiteral("zzz"));
            break;
        case 'T':
            Emit(Depth < 2 ? ConvertPattern(Settings.LongTimeFormat, Settings, Depth + 1) : QString());
            break;
        case 'C':
            // c is the short date, a quoted space and the long time; at depth 2 it emits nothing.
            if (Depth < 2)
                Emit(ConvertPattern(Settings.ShortDateFormat, Settings, Depth + 1) + QStringLiteral("' '") +
                     ConvertPattern(Settings.LongTimeFormat, Settings, Depth + 1));
            break;
        default:
            Literal += Pattern.mid(I, Run);
            break;
        }
        I += Run;
    }
    FlushLiteral(Out, Literal);
    return Out;
}

} // namespace

TDateTime EncodeDateTime(const QDate& Date, const QTime& Time)
{
    const double Days = double(CalendarZeroDate().daysTo(Date));
    const double Fraction = double(Time.isValid() ? Time.msecsSinceStartOfDay() : 0) / double(MSecsPerDay);
    // Times before day zero move further from it: 1899-12-29 06:00 is -1 - 0.25 = -1.25, not
    // -0.75. An invalid time counts as midnight.
    return Days < 0 ? Days - Fraction : Days + Fraction;
}

bool DecodeDateTime(TDateTime Value, QDate& Date, QTime& Time)
{
    // Qt's calendar reaches far beyond this; the bound keeps the arithmetic exact.
    if (!std::isfinite(Value) || std::fabs(Value) > 1.0e9)
        return false;
    double IntPart = 0;
    // Taking the fraction as a magnitude mirrors the sign rule above: -1.25 gives day -1 and
    // 06:00.
    const double Fraction = std::fabs(std::modf(Value, &IntPart));
    int64_t Days = int64_t(IntPart);
    int64_t MSecs = std::llround(Fraction * double(MSecsPerDay));
    // Rounding to milliseconds can reach a whole day, for example from a fraction of 0.9999999999.
    // The day then carries away from zero and the time becomes 00:00.
    if (MSecs >= MSecsPerDay) {
        MSecs -= MSecsPerDay;
        Days += Value < 0 ? -1 : 1;
    }
    const QDate D = CalendarZeroDate().addDays(Days);
    if (!D.isValid())
        return false;
    Date = D;
    Time = QTime::fromMSecsSinceStartOfDay(int(MSecs));
    return true;
}

TDateTime QDateTimeToDateTime(const QDateTime& Value)
{
    return EncodeDateTime(Value.date(), Value.time());
}

QDateTime DateTimeToQDateTime(TDateTime Value, bool AsUTC)
{
    QDate Date;
    QTime Time;
    if (!DecodeDateTime(Value, Date, Time))
        return {};
    return QDateTime(Date, Time, AsUTC ? QTimeZone::utc() : QTimeZone::systemTimeZone());
}

TDateTime NowAsDateTime()
{
    return QDateTimeToDateTime(QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone::systemTimeZone()));
}

const TFormatSettings& DefaultFormatSettings()
{
    static const TFormatSettings Settings;
    return Settings;
}

QString ConvertDateTimePattern(const QString& Pattern, const TFormatSettings& Settings)
{
    return ConvertPattern(Pattern, Settings, 0);
}

QString FormatDateTime(const QString& Pattern, TDateTime Value, const TFormatSettings& Settings)
{
    QDate Date;
    QTime Time;
    if (!DecodeDateTime(Value, Date, Time))
        return {};
    // The C locale keeps month and day names the same whatever the system locale is.
    return QLocale::c().toString(QDateTime(Date, Time), ConvertDateTimePattern(Pattern, Settings));
}

void TAPIDateTime::SetFromDateTime(TDateTime Value, bool UseLocalTimeZone)
{
    // Cleared first, so a value DecodeDateTime rejects leaves 0.
    AsInt64 = 0;
    QDate Date;
    QTime Time;
    if (!DecodeDateTime(Value, Date, Time))
        return;
    if (!UseLocalTimeZone) {
        SetFromQDateTime(QDateTime(Date, Time, QTimeZone::utc()));
        return;
    }
    const QTimeZone Zone = QTimeZone::systemTimeZone();
    const QDateTime Local(Date, Time, Zone);
    if (Local.isValid()) {
        SetFromQDateTime(Local);
        return;
    }
    // A clock time skipped when the clocks go forward: read it with the offset in force before the
    // change, as if the clock had not been put forward yet.
    const QDateTime AsUTC(Date, Time, QTimeZone::utc());
    SetFromQDateTime(AsUTC.addSecs(-Zone.offsetFromUtc(AsUTC.addDays(-1))));
}

void TAPIDateTime::SetFromMKTimeUTC(int64_t MKTime)
{
    // Passes through the day-number form, so precision is to the millisecond, and the result is
    // taken as UTC rather than local time.
    SetFromDateTime(QDateTimeToDateTime(QDateTime::fromSecsSinceEpoch(MKTime, QTimeZone::utc())), false);
}

void TAPIDateTime::SetToNow()
{
    // Milliseconds since 1970 are shifted to the 1601 epoch and scaled to ticks; no time zone
    // applies here.
    AsInt64 = (QDateTime::currentMSecsSinceEpoch() + FileTimeEpochOffsetMSecs) * FileTimeTicksPerMSec;
}

void TAPIDateTime::SetFromQDateTime(const QDateTime& Value)
{
    AsInt64 = 0;
    if (!Value.isValid())
        return;
    const int64_t MSecs = Value.toMSecsSinceEpoch() + FileTimeEpochOffsetMSecs;
    // A moment before 1601, which gives a negative sum, or one whose tick count would overflow
    // int64 leaves 0.
    if (MSecs >= 0 && MSecs <= std::numeric_limits<int64_t>::max() / FileTimeTicksPerMSec)
        AsInt64 = MSecs * FileTimeTicksPerMSec;
}

TDateTime TAPIDateTime::GetAsDateTime() const
{
    // Positive ticks become local time. Any other non-null value, or one the local zone cannot
    // represent, gives the current time instead.
    if (IsNull())
        return 0;
    if (AsInt64 > 0) {
        const QDateTime Utc =
            QDateTime::fromMSecsSinceEpoch(AsInt64 / FileTimeTicksPerMSec - FileTimeEpochOffsetMSecs, QTimeZone::utc());
        const QDateTime Local = Utc.toTimeZone(QTimeZone::systemTimeZone());
        if (Local.isValid())
            return QDateTimeToDateTime(Local);
    }
    return NowAsDateTime();
}

QString TAPIDateTime::GetAsString() const
{
    return GetAsString(DefaultFormatSettings());
}

QString TAPIDateTime::GetAsString(const TFormatSettings& FormatSettings) const
{
    // A null value reaches here as day 0, so this overload formats the zero date rather than
    // returning an empty string.
    const TDateTime Value = GetAsDateTime();
    QString Text = FormatDateTime(FormatSettings.ShortDateFormat, Value, FormatSettings);
    // Midnight shows the date alone.
    QDate Date;
    QTime Time;
    if (DecodeDateTime(Value, Date, Time) && Time.msecsSinceStartOfDay() != 0)
        Text += u' ' + FormatDateTime(FormatSettings.LongTimeFormat, Value, FormatSettings);
    return Text;
}

QString TAPIDateTime::GetAsString(const QString& DateFormat, const QString& TimeFormat) const
{
    // The two formatted parts are joined with nothing between them, so any separator must be part
    // of the patterns.
    if (IsNull())
        return {};
    const TDateTime Value = GetAsDateTime();
    return FormatDateTime(DateFormat, Value) + FormatDateTime(TimeFormat, Value);
}

int64_t TAPIDateTime::GetNowAsMKTimeUTC()
{
    // Whole seconds since 1970 UTC, the same scale that SetFromMKTimeUTC takes.
    return QDateTime::currentSecsSinceEpoch();
}
