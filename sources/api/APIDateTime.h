#pragma once

// The API's date-time type; the other API records live in APITypes.h.

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <bit>
#include <cstdint>

// Days since 30 December 1899; the fraction is the time of day.
using TDateTime = double;

// Calendar date-time <-> Qt. A TDateTime has no zone: the caller says which zone its fields belong to.
// Before 1899-12-30 the integral part counts days back while the fraction still runs forward from
// midnight (-1.25 is 1899-12-29 06:00), which is how the calendar type has always worked.
TDateTime EncodeDateTime(const QDate& Date, const QTime& Time);
// False for values outside the calendar Qt can represent; milliseconds are rounded.
bool DecodeDateTime(TDateTime Value, QDate& Date, QTime& Time);
// Convenience forms: the fields as local time (system time zone) or as UTC.
TDateTime QDateTimeToDateTime(const QDateTime& Value);
QDateTime DateTimeToQDateTime(TDateTime Value, bool AsUTC = false);
// The current local time.
TDateTime NowAsDateTime();

// Date and time texts in the program's pattern letters: d dd ddd dddd, m mm mmm mmmm (minutes when
// right after an hour), yy yyyy, h hh, n nn (minutes), s ss, z zzz, am/pm, a/p, "/" and ":" for the
// separators, quoted literals.
struct TFormatSettings
{
    QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    QChar DateSeparator = u'/';
    QChar TimeSeparator = u':';
};

// The format the program uses when none is given.
const TFormatSettings& DefaultFormatSettings();

// The same pattern in Qt's QDateTime::toString letters.
QString ConvertDateTimePattern(const QString& Pattern, const TFormatSettings& Settings = DefaultFormatSettings());
// Pattern applied to a local date-time, locale-independent (English month and day names).
QString FormatDateTime(const QString& Pattern, TDateTime Value,
                       const TFormatSettings& Settings = DefaultFormatSettings());

// The two 32-bit halves of a system file time, low part first.
struct TFileTime
{
    uint32_t dwLowDateTime;
    uint32_t dwHighDateTime;
};

static_assert(std::endian::native == std::endian::little, "TAPIDateTime overlays its halves on a little-endian value");

// A UTC instant as a file time: 100 ns units since 1601-01-01 00:00 UTC; 0 means "not set".
struct TAPIDateTime
{
    union {
        int64_t AsInt64 = 0;
        TFileTime AsFileTime;
    };

    void SetToNull() { AsInt64 = 0; }
    bool IsNull() const { return AsFileTime.dwLowDateTime == 0 && AsFileTime.dwHighDateTime == 0; }
    bool IsEqualTo(const TAPIDateTime& Value) const { return AsInt64 == Value.AsInt64; }

    // Null when the date-time cannot be represented (or, in local time, does not exist).
    void SetFromDateTime(TDateTime Value, bool UseLocalTimeZone);
    // Unix time in seconds, UTC.
    void SetFromMKTimeUTC(int64_t MKTime);
    // The current instant.
    void SetToNow();
    // Null for an invalid or pre-1601 value.
    void SetFromQDateTime(const QDateTime& Value);

    // Local calendar date-time; 0 when null; the current local time when it cannot be converted.
    TDateTime GetAsDateTime() const;
    QString GetAsString() const;
    QString GetAsString(const TFormatSettings& FormatSettings) const;
    // DateFormat then TimeFormat, both in the program's pattern letters; empty when null.
    QString GetAsString(const QString& DateFormat, const QString& TimeFormat) const;

    static int64_t GetNowAsMKTimeUTC();
};

static_assert(sizeof(TAPIDateTime) == 8);
