/*
 * Validates numbers typed into edit boxes and turns them into stored integers, showing the
 * standard error dialog on failure. ValidateEditValue parses the text in the C locale and takes
 * integer bounds from the caller or from the type letter. It brings the bounds down to display
 * units by dividing by the scale and, where converting, by 25.4. It then compares with a tolerance
 * and reverses the same steps on the value before rounding half to even. Message texts go through
 * gettext, with their %s markers filled by FormatText.
 */
#include "controls/EditUtils.h"

#include "controls/DialogUtils.h"
#include "settings/GNUGetTextUtils.h"

#include <QLocale>
#include <cmath>
#include <limits>
#include <optional>

namespace {
constexpr double InchToMillimetre = 25.4;

// Scaling uses single-precision powers of ten, exact up to 10^10.
double PowerOfTen(int Decimals)
{
    // Bounds are divided and the value multiplied by this same number, so the two scalings mirror
    // each other.
    return double(static_cast<float>(std::pow(10.0, Decimals)));
}

// Equal when the difference is within 1E-12 of the smaller magnitude, and never finer than 1E-12.
bool SameValue(double A, double B)
{
    constexpr double Fuzz = 1E-12;
    // For example, A = 1E6 and B = 1E6 + 1E-7 give an epsilon of 1E-6, so they count as equal.
    // Near zero the 1E-12 floor applies.
    const double epsilon = std::max(std::min(std::abs(A), std::abs(B)) * Fuzz, Fuzz);
    return std::abs(A - B) <= epsilon;
}

// Nearest integer, halves to the even neighbour; nothing when it does not fit 64 bits.
std::optional<int64_t> RoundHalfEven(double Value)
{
    // For example, 2.5 floors to 2 and stays 2 because 2 is even, while 3.5 becomes 4. -2.5 floors
    // to -3, which is odd, so it becomes -2.
    double result = std::floor(Value);
    const double fraction = Value - result;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(result, 2.0) != 0.0))
        result += 1.0;
    // 2^63 is the first double outside the range.
    constexpr double Limit = 9223372036854775808.0;
    // The negated test also rejects NaN, since every comparison with NaN is false.
    if (!(result >= -Limit && result < Limit))
        return std::nullopt;
    return static_cast<int64_t>(result);
}

// Replaces each "%s" of a translated pattern, in order, by the next argument.
QString FormatText(const QString& Pattern, std::initializer_list<QString> Arguments)
{
    QString result;
    auto argument = Arguments.begin();
    for (qsizetype i = 0; i < Pattern.size(); ++i) {
        // A '%' not followed by 's', or a %s with no argument left, is copied as it stands.
        if (Pattern[i] == u'%' && i + 1 < Pattern.size() && Pattern[i + 1] == u's' && argument != Arguments.end()) {
            result += *argument++;
            ++i;
        } else {
            result += Pattern[i];
        }
    }
    return result;
}

std::optional<double> ParseNumber(const QString& Text)
{
    // In the C locale the decimal separator is always '.'. RejectGroupSeparator makes "1,000"
    // fail, and isfinite rejects infinities and NaN.
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = locale.toDouble(Text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> RawBound(const QString& BoundText, int64_t TypeBound)
{
    // A bound that is not an integer, such as "1.5", fails and makes the whole input invalid.
    if (BoundText.isEmpty())
        return double(TypeBound);
    bool ok = false;
    const qlonglong value = BoundText.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return double(value);
}

void ShowInvalidFormat(const QString& Text)
{
    ShowErrorMessage(
        gettext(QStringLiteral("Invalid data format")), gettext(QStringLiteral("Press OK button to continue")),
        FormatText(gettext(QStringLiteral("The entered value ' %s ' is not in a valid data format !")), {Text}),
        QString(), false);
}
} // namespace

bool ValidateEditValue(uint8_t UnitsMode, const QString& Text, QChar TypeLetter, const QString& MinText,
                       const QString& MaxText, int Decimals, uint8_t ConversionMode, int64_t& Value)
{
    const auto value = ParseNumber(Text);
    auto minimum = RawBound(MinText, TypeLetterMinValue(TypeLetter));
    auto maximum = RawBound(MaxText, TypeLetterMaxValue(TypeLetter));
    // Any mode above 3 is rejected just below.
    const bool unitConversion = ConversionMode == 0 || ConversionMode == 2;
    if (!value || !minimum || !maximum || ConversionMode > 3) {
        ShowInvalidFormat(Text);
        return false;
    }
    // For example, MaxText "5000" with Decimals 2 in inch mode under mode 0 gives 5000 / 100 = 50,
    // then / 25.4 ≈ 1.9685 as the largest value accepted.
    const double scale = Decimals >= 1 ? PowerOfTen(Decimals) : 1.0;
    if (Decimals >= 1) {
        *minimum /= scale;
        *maximum /= scale;
    }
    if (unitConversion && UnitsMode == UnitsModeInch) {
        *minimum /= InchToMillimetre;
        *maximum /= InchToMillimetre;
    }

    // A value past a bound only by rounding noise, such as a displayed bound typed back in, still
    // passes.
    const bool below = *value < *minimum && !SameValue(*value, *minimum);
    const bool above = *value > *maximum && !SameValue(*value, *maximum);
    if (below || above) {
        const int decimals = UnitDisplayDecimals(UnitsMode);
        ShowErrorMessage(gettext(QStringLiteral("Entered value out of bounds")),
                         gettext(QStringLiteral("Press OK button to continue")),
                         FormatText(gettext(QStringLiteral("The entered value ' %s ' is out of bounds !")), {Text}),
                         FormatText(gettext(QStringLiteral("Valid data range is from %s to %s.")),
                                    {FloatToTextTrimmed(*minimum, decimals), FloatToTextTrimmed(*maximum, decimals)}),
                         false);
        return false;
    }

    // Reverses the scaling of the bounds: 1.5 in inch mode with Decimals 2 becomes 1.5 × 25.4 ×
    // 100 = 3810.
    double stored = *value;
    if (unitConversion && UnitsMode == UnitsModeInch)
        stored *= InchToMillimetre;
    if (Decimals >= 1)
        stored *= scale;
    const auto rounded = RoundHalfEven(stored);
    // Leaving the 64-bit range is reported as an invalid format, not as out of bounds.
    if (!rounded) {
        ShowInvalidFormat(Text);
        return false;
    }
    // Value is written only on this path.
    Value = *rounded;
    return true;
}

// Negative Decimals count as 0. Only zeros after the point are removed: 1.5 with 3 decimals goes
// "1.500" → "1.5", 2 goes "2.000" → "2", and 100 with 0 decimals stays "100".
QString FloatToTextTrimmed(double Value, int Decimals)
{
    const int decimals = std::max(Decimals, 0);
    QString text = QString::number(Value, 'f', decimals);
    int removed = 0;
    while (removed < decimals && text.endsWith(u'0')) {
        text.chop(1);
        ++removed;
    }
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

int64_t TypeLetterMinValue(QChar TypeLetter)
{
    // The match is case-sensitive, so a lower-case letter gets the signed 32-bit range.
    switch (TypeLetter.unicode()) {
    case u'B':
        return -128;
    case u'W':
        return -32768;
    case u'F':
        return 0;
    default:
        return std::numeric_limits<int32_t>::min();
    }
}

int64_t TypeLetterMaxValue(QChar TypeLetter)
{
    switch (TypeLetter.unicode()) {
    case u'B':
        return 127;
    case u'W':
        return 32767;
    case u'F':
        return 1;
    default:
        return std::numeric_limits<int32_t>::max();
    }
}

int UnitDisplayDecimals(uint8_t UnitsMode)
{
    return UnitsMode == UnitsModeInch ? 4 : 3;
}
